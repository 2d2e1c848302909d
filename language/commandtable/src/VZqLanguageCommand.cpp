// Command records made from one prototype line. The placeholder is a static object: releasing it
// never frees it, since every slot without a prototype holds a reference to it.
#include "VZqLanguageCommand.h"

#include <cstring>

#include "VListSyntaxAnalyser.h"

VZqLanguageCommand& VZqLanguageCommand::sUndefined = *new VZqLanguageCommand(0, kCommandFlag_Undefined);

VZqLanguageCommand::VZqLanguageCommand(int32_t number, uint32_t flags) : fNumber(number), fFlags(flags) {}

VZqLanguageCommand::~VZqLanguageCommand() = default;

void VZqLanguageCommand::DoOnRefCountZero() {
    if (this != &sUndefined) delete this;
}

bool VZqLanguageCommand::IsHidden() const {
    return (fFlags & kCommandFlag_Private) != 0 || fName.IsEmpty() || fName.GetUniChar(1) == u'_';
}

VZqLanguageCommand* VZqLanguageCommand::Create(int32_t number, const nuxo::VString& prototype, uint32_t flags,
                                               CommandFunction function,
                                               const std::vector<nuxo::VString>* localizedNames) {
    VZqLanguageCommand* record = new VZqLanguageCommand(number, flags);
    uint64_t theme = 0;
    VMakeSYNT().CompilePrototype(prototype, record->fSyntax, record->fName, theme);
    int16_t header[2] = {0, 0};
    if (record->fSyntax.GetDataSize() >= sizeof header)
        std::memcpy(header, record->fSyntax.GetDataPtr(), sizeof header);
    if (header[0] == 0 && header[1] == 0 && record->fName.IsEmpty()) {
        record->Release();
        sUndefined.Retain();
        return &sUndefined;
    }
    VMakeGRAM().CompilePrototype(prototype, record->fGrammar);
    record->fTheme = static_cast<int64_t>(theme);
    record->fFunction = function;
    if (localizedNames != nullptr && !record->fName.IsEmpty() && number >= 1 &&
        localizedNames->size() >= static_cast<size_t>(number) && !(*localizedNames)[number - 1].IsEmpty())
        record->fName = (*localizedNames)[number - 1];
    return record;
}
