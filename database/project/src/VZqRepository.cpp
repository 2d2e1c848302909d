// What both storage modes of the code repository share: the method file repository and the
// naming rules of the trash.
#include "VZqRepository.h"

#include "VFileMethodRepository.h"

using namespace nuxo;

VZqRepository::VZqRepository(VZqDatabase* inDatabase)
    : fMethodFiles(new VFileMethodRepository(inDatabase)), fDatabase(inDatabase) {}

VZqRepository::~VZqRepository() { fMethodFiles->Release(); }

int16_t VZqRepository::CreateClass(const VString&, VClassDesc** outDesc) {
    if (outDesc != nullptr) *outDesc = nullptr;
    return kRepositoryFailed;
}

void VZqRepository::GetTrashedName(const VString& inName, VString& outName, int32_t inNumber) {
    VString name("(");
    name.AppendString(inName);
    outName = name;
    if (inNumber != 0) {
        outName.AppendUniChar(u'_');
        outName.AppendLong(inNumber);
    }
    outName.AppendUniChar(u')');
}

void VZqRepository::GetUntrashedName(const VString& inOriginal, VString& outName, bool inParenthesised) {
    const VString inName(inOriginal);  // the output may be the input
    const int32_t length = inName.GetLength();
    if (inParenthesised && (length < 2 || inName.GetUniChar(1) != u'(' || inName.GetUniChar(length) != u')')) {
        outName = inName;
        return;
    }
    // The digits run from after the last "_" to the end (before the closing parenthesis).
    const int32_t end = inParenthesised ? length - 1 : length;
    const int32_t underscore = inName.FindUniChar(u'_', length, true);
    bool suffix = underscore > 0 && underscore < end;
    for (int32_t i = underscore + 1; suffix && i <= end; ++i) {
        const UniChar c = inName.GetUniChar(i);
        suffix = c >= u'0' && c <= u'9';
    }
    if (inParenthesised) {
        if (suffix && underscore > 2)
            inName.GetSubString(2, underscore - 2, outName);
        else
            inName.GetSubString(2, length - 2, outName);
    } else if (suffix && underscore > 1) {
        inName.GetSubString(1, underscore - 1, outName);
    } else {
        outName = inName;
    }
}
