// The execution block: the setting in which code runs (language context, default table, form
// event, parameters, the formula being evaluated). Commands reach their process through it, and
// errors raised on a block take their position from its formula. Blocks live on the stack of
// whoever runs the code and own nothing they point to.
#pragma once

#include <cstdint>

#include "nuxo/VObject.h"

template <int N>
struct champvar_template;
using champvar = champvar_template<256>;

class VDBLanguageContext;
class VDBZqTableProxy;
class VFormContext;
struct calcrec;

class calcblock : public nuxo::VObject {
public:
    calcblock() = default;
    ~calcblock() override = default;

    VDBZqTableProxy* tableProxy = nullptr;
    int16_t tableNo = 0;
    int32_t formEvent = 0;
    calcrec** formula = nullptr;
    int32_t paramCount = -1;
    champvar** params = nullptr;
    uint8_t editRequested = 0;
    uint8_t allowMissingParams = 0;
    VDBLanguageContext* context = nullptr;
    VFormContext* executingForm = nullptr;
};
