// A rectangle in real coordinates, and its form in a value bag: the attributes "left", "top",
// "right" and "bottom".
#pragma once

#include "nuxo/VObject.h"

namespace nuxo {

class VValueBag;

class VRect : public VObject {
public:
    VRect() = default;
    VRect(double left, double top, double width, double height)
        : fX(left), fY(top), fWidth(width), fHeight(height) {}

    double GetLeft() const { return fX; }
    double GetTop() const { return fY; }
    double GetWidth() const { return fWidth; }
    double GetHeight() const { return fHeight; }
    bool operator==(const VRect& other) const {
        return fX == other.fX && fY == other.fY && fWidth == other.fWidth && fHeight == other.fHeight;
    }

    // Missing coordinates are an error (VE_INVALID_PARAMETER); the rectangle is then unchanged.
    VError LoadFromBag(const VValueBag& bag);
    VError SaveToBag(VValueBag& bag) const;

private:
    double fX = 0;
    double fY = 0;
    double fWidth = 0;
    double fHeight = 0;
};

}  // namespace nuxo
