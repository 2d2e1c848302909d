#include "pixfold/VRegion.h"

#include <algorithm>

namespace nuxo {

namespace {

bool HasArea(const VRect& rect) { return rect.GetWidth() > 0 && rect.GetHeight() > 0; }

}  // namespace

void VRegion::Union(const VRect& rect) {
    if (HasArea(rect)) fRects.push_back(rect);
}

void VRegion::Union(const VRegion& region) {
    if (&region == this) return;
    fRects.insert(fRects.end(), region.fRects.begin(), region.fRects.end());
}

bool VRegion::Intersects(const VRect& rect) const {
    if (!HasArea(rect)) return false;
    for (const VRect& own : fRects) {
        const double left = std::max(own.GetLeft(), rect.GetLeft());
        const double right = std::min(own.GetLeft() + own.GetWidth(), rect.GetLeft() + rect.GetWidth());
        const double top = std::max(own.GetTop(), rect.GetTop());
        const double bottom = std::min(own.GetTop() + own.GetHeight(), rect.GetTop() + rect.GetHeight());
        if (right > left && bottom > top) return true;
    }
    return false;
}

bool VRegion::Contains(double x, double y) const {
    for (const VRect& own : fRects)
        if (x >= own.GetLeft() && x < own.GetLeft() + own.GetWidth() && y >= own.GetTop() &&
            y < own.GetTop() + own.GetHeight())
            return true;
    return false;
}

VRect VRegion::GetBounds() const {
    if (fRects.empty()) return VRect();
    double left = fRects.front().GetLeft(), top = fRects.front().GetTop();
    double right = left + fRects.front().GetWidth(), bottom = top + fRects.front().GetHeight();
    for (const VRect& own : fRects) {
        left = std::min(left, own.GetLeft());
        top = std::min(top, own.GetTop());
        right = std::max(right, own.GetLeft() + own.GetWidth());
        bottom = std::max(bottom, own.GetTop() + own.GetHeight());
    }
    return VRect(left, top, right - left, bottom - top);
}

}  // namespace nuxo
