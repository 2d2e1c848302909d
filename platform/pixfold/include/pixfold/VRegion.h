// A region: a union of rectangles, kept as the rectangles that were added (they may overlap).
// Enough for pending update areas: whether anything is pending, whether an area touches it, and
// the rectangle that bounds it.
#pragma once

#include <vector>

#include "nuxo/VObject.h"
#include "pixfold/VRect.h"

namespace nuxo {

class VRegion : public VObject {
public:
    VRegion() = default;
    explicit VRegion(const VRect& rect) { Union(rect); }

    // True when no rectangle of positive area is in the region.
    bool IsEmpty() const { return fRects.empty(); }
    void Clear() { fRects.clear(); }
    // Adds a rectangle; one without area adds nothing.
    void Union(const VRect& rect);
    void Union(const VRegion& region);
    // Whether some part of the region of positive area lies inside the rectangle.
    bool Intersects(const VRect& rect) const;
    bool Contains(double x, double y) const;
    // The smallest rectangle holding the region (empty for an empty region).
    VRect GetBounds() const;
    const std::vector<VRect>& GetRects() const { return fRects; }

private:
    std::vector<VRect> fRects;
};

}  // namespace nuxo
