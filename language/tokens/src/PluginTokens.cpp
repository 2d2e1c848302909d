#include "PluginTokens.h"

#include "LanguageDatabase.h"
#include "TokenStrings.h"
#include "VLegacyLanguage.h"
#include "VZqFormulaBuilder.h"
#include "nuxo/VString.h"

namespace {

constexpr int32_t kFirstBinaryPlugin = 10000;
constexpr int32_t kLastBinaryPlugin = 14999;
constexpr int32_t kNameFormCapacity = 32;  // 31 bytes of name
constexpr nuxo::UniChar kPluginQuote = 0x2018;

// The loaded command a plug-in number and index designate, 0 when there is none.
int32_t LoadedCommand(int32_t pluginNumber, int32_t index) {
    const ILanguagePlugins* list = GetLanguagePlugins();
    int32_t plugin = list != nullptr ? list->FindPlugin(pluginNumber) : 0;
    if (plugin <= 0) return 0;
    int32_t command = list->GetNthPluginFirstCommand(plugin) + index;
    if (command < 1 || command > list->GetPluginCommandCount()) return 0;
    return list->GetPluginCommandPluginIndex(command) == plugin ? command : 0;
}

// Reads a decimal number, ignoring what is not a digit (as the string class does).
int32_t NumberOf(const nuxo::VString& text, int32_t from, int32_t count) {
    nuxo::VString part;
    if (count > 0) text.GetSubString(from, count, part);
    return part.GetLong();
}

}  // namespace

void calcexterntoken(uint8_t* out, int32_t command) { calcexterntoken(out, command, GetLanguagePlugins()); }

void calcexterntoken(uint8_t* out, int32_t command, const ILanguagePlugins* list) {
    out[0] = 0;
    if (list == nullptr) return;
    int32_t plugin = list->GetPluginCommandPluginIndex(command);
    int32_t number = plugin > 0 ? list->GetNthPluginNumber(plugin) : 0;
    if (number >= kFirstBinaryPlugin && number <= kLastBinaryPlugin) {
        out[0] = kBinaryTokenStringLength;
        out[1] = kBinaryTokenStringMarker;
        WriteTokenInt16(out + 2, number);
        WriteTokenInt16(out + 4, list->GetPluginCommandSubIndex(command));
        return;
    }
    nuxo::VString name;
    list->GetPluginCommandName(command, name);
    VStringToTokenString(name, out, kNameFormCapacity);
}

void calcexternname(nuxo::VString& outText, const uint8_t* tokenString) {
    outText.Clear();
    if (!IsBinaryTokenString(tokenString)) {
        TokenStringToVString(tokenString, outText);
        return;
    }
    int32_t number = ReadTokenInt16(tokenString + 2);
    int32_t index = ReadTokenInt16(tokenString + 4);
    int32_t command = LoadedCommand(number, index);
    if (command != 0) {
        GetLanguagePlugins()->GetPluginCommandName(command, outText);
        return;
    }
    outText.AppendUniChar(kPluginQuote);
    outText.AppendLong(number);
    outText.AppendString(VLegacyLanguage::stseparateur);
    outText.AppendLong(index);
    outText.AppendUniChar(kPluginQuote);
}

int32_t FindPluginCommandByTokenString(const uint8_t* tokenString) {
    if (IsBinaryTokenString(tokenString))
        return LoadedCommand(ReadTokenInt16(tokenString + 2), ReadTokenInt16(tokenString + 4));
    const ILanguagePlugins* list = GetLanguagePlugins();
    if (list == nullptr) return 0;
    nuxo::VString name;
    TokenStringToVString(tokenString, name);
    return list->FindPluginCommandByName(name);
}

bool calctoeknextname(uint8_t* out, const nuxo::VString& text) {
    int32_t separator = text.FindUniChar(u';');
    int32_t number = 0;
    int32_t index = 0;
    bool withK = false;
    if (separator <= 0) {
        number = text.GetLong();
    } else {
        int32_t from = 1;
        if (text.GetLength() > 0 && text.GetUniChar(1) == u'k') {
            withK = true;
            from = 2;
        }
        number = NumberOf(text, from, separator - from);
        index = NumberOf(text, separator + 1, text.GetLength() - separator);
    }
    out[0] = kBinaryTokenStringLength;
    out[1] = kBinaryTokenStringMarker;
    WriteTokenInt16(out + 2, number);
    WriteTokenInt16(out + 4, index);
    return withK;
}

calcrec** ExtractFirstFunctionCallParameterFormula(calcrec** formula, int16_t position) {
    VZqFormulaBuilder builder;
    champoper token;
    int32_t depth = 0;
    for (;;) {
        getchampWithComment(formula, &token, &position);
        if (token.type == plusrien) break;
        if (token.type == pareng) {
            if (depth++ == 0) continue;
        } else if (token.type == parend) {
            if (depth == 1) break;
            if (depth > 1) --depth;
        } else if (token.type == virgule && depth == 1) {
            break;
        }
        if (depth > 0 && !builder.Put(&token)) return nullptr;
    }
    return builder.GetLength() > 0 ? builder.Create() : nullptr;
}
