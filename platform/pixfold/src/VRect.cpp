// Rectangles in bags.
#include "pixfold/VRect.h"

#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

namespace {

const StPackedDictionaryKey kLeft("left");
const StPackedDictionaryKey kTop("top");
const StPackedDictionaryKey kRight("right");
const StPackedDictionaryKey kBottom("bottom");

VReal Real(double value) {
    VReal real;
    real.FromReal(value);
    return real;
}

}  // namespace

VError VRect::LoadFromBag(const VValueBag& bag) {
    VReal left, top, right, bottom;
    if (!bag.GetAttribute(kLeft, left) || !bag.GetAttribute(kTop, top) || !bag.GetAttribute(kRight, right) ||
        !bag.GetAttribute(kBottom, bottom))
        return VE_INVALID_PARAMETER;
    fX = left.GetReal();
    fY = top.GetReal();
    fWidth = right.GetReal() - fX;
    fHeight = bottom.GetReal() - fY;
    return VE_OK;
}

VError VRect::SaveToBag(VValueBag& bag) const {
    bag.SetAttribute(kLeft, Real(fX));
    bag.SetAttribute(kTop, Real(fY));
    bag.SetAttribute(kRight, Real(fX + fWidth));
    bag.SetAttribute(kBottom, Real(fY + fHeight));
    return VE_OK;
}

}  // namespace nuxo
