// Objects that save themselves into a value bag and load themselves from one. The kind name that
// SaveToBag gives is the element name under which the saved bag is filed.
#pragma once

#include "nuxo/Kernel.h"

namespace nuxo {

class VBagLoader;
class VString;
class VValueBag;

class IBaggable {
public:
    virtual ~IBaggable() = default;
    // The default ignores the loader and the context.
    virtual VError LoadFromBagWithLoader(const VValueBag& bag, VBagLoader* loader, void* context = nullptr);
    // The default loads nothing.
    virtual VError LoadFromBag(const VValueBag& bag);
    virtual VError SaveToBag(VValueBag& ioBag, VString& outKind) const = 0;
};

}  // namespace nuxo
