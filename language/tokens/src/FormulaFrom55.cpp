// Formulas of the oldest token format: the same header and token stream, but names in fixed
// slots (6 or 12 bytes for variables, 16 for method and plug-in calls), field paths of at most 5
// fields, constants of unknown kinds in 12 bytes, and Mac Roman strings. Each token is copied out
// and handed to the builder, which writes it in the current format. A token that cannot belong to
// that format, or that claims more than its slot, ends the conversion.
#include <algorithm>
#include <cstring>

#include "ExtendedReals.h"
#include "TokenSizes.h"
#include "TokenStrings.h"
#include "VZqFormulaBuilder.h"
#include "calculs.h"

namespace {

constexpr int32_t kMaxOldFieldPath = 5;

bool ExistsIn55(uint8_t type) {
    if (type == ordre || type == xconstant || type == 48 || type > tokenDeclarationMethod) return false;
    return !(type >= 40 && type <= 45) && !(type >= 51 && type <= 54);
}

// Copies the old token at `token` into `copy` in the form the builder takes; the old size, or 0
// when the conversion stops here.
int32_t CopyOldToken(const uint8_t* token, int32_t available, champoper* copy) {
    std::memset(copy, 0, sizeof *copy);  // the pads of names copied out of fixed slots
    uint8_t type = token[0];
    int32_t size = 0;
    switch (type) {
        case variab:
        case localvar:
        case globglobvar:
        case xproc:
        case externzq: {
            if (available < 3) return 0;
            int32_t n = token[2];
            bool variable = type != xproc && type != externzq;
            if (n > (variable ? 11 : 15)) return 0;
            size = variable ? (n <= 5 ? 8 : 14) : 18;
            if (size > available) return 0;
            std::memcpy(copy, token, size_t(3 + n));
            return size;
        }
        case xcritere: {
            if (available < 8) return 0;
            int32_t depth = ReadTokenInt16(token + 6);
            if (depth < 0) return 0;
            depth = std::min(depth, kMaxOldFieldPath);
            size = 8 + 2 * depth;
            if (size > available) return 0;
            std::memcpy(copy, token, size_t(size));
            WriteTokenInt16(copy->payload + 4, depth);
            return size;
        }
        case constante: {
            if (available < 3) return 0;
            uint8_t kind = token[2];
            if (kind == typkind_real) {
                if (available < 14) return 0;
                std::memcpy(copy, token, 4);
                double real;
                Convert10To8(token + 4, &real);
                std::memcpy(copy->payload + 2, &real, sizeof real);
                return 14;
            }
            bool current = kind == typkind_alpha || kind == typkind_date || kind == typkind_longint ||
                           kind == typkind_hour;
            size = current ? tokens_internal::StoredConstantSize(token, available) : 12;
            if (size <= 0 || size > available) return 0;
            std::memcpy(copy, token, size_t(size));
            return size;
        }
        default:
            size = tokens_internal::StoredTokenSize(token, available);
            if (size <= 0 || size > available) return 0;
            std::memcpy(copy, token, size_t(size));
            return size;
    }
}

}  // namespace

calcrec** ConvertFormulaFrom55(calcrec** formula) {
    if (formula == nullptr) return nullptr;
    VZqFormulaBuilder builder;
    int32_t limit = GetFormulaTokenLength(formula);
    const uint8_t* tokens = limit > 0 ? FormulaTokens(formula) : nullptr;
    champoper copy;
    for (int32_t position = 0; position < limit;) {
        const uint8_t* token = tokens + position;
        if (limit - position < 2 || token[0] == plusrien || !ExistsIn55(token[0])) break;
        int32_t size = CopyOldToken(token, limit - position, &copy);
        if (size == 0 || !builder.Put(&copy)) break;
        position += size;
    }
    calcrec** converted = builder.Create();
    if (converted != nullptr) ConvertTokenStrings(converted, MacPStringToUTF8);
    return converted;
}
