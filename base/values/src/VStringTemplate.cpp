// Placeholder filling from a JSON object: "{{path}}" takes the text of the value at a property
// path of the object. The template is cut at every "{{", then each piece at every "}}", with the
// current collator (diacritics significant), keeping empty pieces: a piece without "}}" is text.
#include "nuxo/VString.h"

#include <vector>

#include "nuxo/VJSONObject.h"

namespace nuxo {

void VString::FormatWithTemplate(const VJSONObject* inObject, VString& outText) const {
    static const VString kOpen("{{");
    static const VString kClose("}}");
    // Cut before the output is cleared: it may be this very string.
    std::vector<VString> pieces;
    GetSubStrings(kOpen, pieces, true, false, true);
    outText.Clear();
    std::vector<VString> parts;
    VString text;
    for (const VString& piece : pieces) {
        piece.GetSubStrings(kClose, parts, true, false, true);
        if (parts.size() < 2) {
            outText.AppendString(piece);
            continue;
        }
        if (inObject != nullptr) {
            VJSONValue value = inObject->GetPropertyWithPath(parts[0]);
            if (!value.IsNullOrUndefined()) {
                value.GetString(text);
                outText.AppendString(text);
            }
        }
        for (size_t i = 1; i < parts.size(); ++i) outText.AppendString(parts[i]);
    }
}

}  // namespace nuxo
