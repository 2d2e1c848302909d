// Raising language errors on an execution block: each routine builds one error object, hands it
// to the current task's error stack and, for the routines that set Error, stores the code as the
// process's error number.
#include "LanguageErrors.h"

#include <string>

#include "LanguageDatabase.h"
#include "LegacyServices.h"
#include "VDBLanguageContext.h"
#include "VErrorZq.h"
#include "calcblock.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VTask.h"
#include "nuxo/VValueBag.h"

int16_t GetLanguageErrorCode(nuxo::VError error) {
    if (static_cast<nuxo::OsType>(static_cast<uint64_t>(error) >> 32) != kLanguageErrorSignature) return 0;
    return static_cast<int16_t>(static_cast<uint64_t>(error) & 0xFFFF);
}

nuxo::VError ThrowErrorAndReleaseNoDisplay(nuxo::VErrorBase* error) {
    if (error == nullptr) return 0;
    nuxo::VError code = error->GetError();
    nuxo::VTask::PushError(error);
    error->Release();
    return code;
}

nuxo::VError ThrowErrorAndRelease(calcblock* block, nuxo::VErrorBase* error, bool displayNow) {
    nuxo::VError code = ThrowErrorAndReleaseNoDisplay(error);
    if (error == nullptr) return 0;
    if (block == nullptr)
        DisplayErrorDialog(nullptr);
    else if (displayNow && block->context != nullptr)
        DisplayErrorDialog(block->context);
    return code;
}

namespace {

nuxo::VString Plain(int32_t list, int32_t item) {
    nuxo::VString text;
    VZqStringLocalization::LocalizeStrSharpCode(list, item, text);
    return text;
}

nuxo::VString Localized(int32_t list, int32_t item) {
    nuxo::VString text;
    LocalizeZqString(list, item, text);
    return text;
}

nuxo::VError Generic(calcblock* block, int16_t code, const nuxo::VString& action, const nuxo::VString& detail) {
    return ThrowErrorAndRelease(block, new VErrorZq_generic(code, action, detail), false);
}

void SetErrorOf(calcblock* block, int16_t code) {
    if (block != nullptr && block->context != nullptr) block->context->SetError(code);
}

nuxo::VString PathOf(const nuxo::VFile* file) {
    nuxo::VString path;
    if (file != nullptr) file->GetPathRef().GetPosixPath(path);
    return path;
}

nuxo::VString PathOf(const nuxo::VFolder* folder) {
    nuxo::VString path;
    if (folder != nullptr) folder->GetPathRef().GetPosixPath(path);
    return path;
}

}  // namespace

nuxo::VError ThrowErrorZq(calcblock* block, int16_t code) { return Generic(block, code, nuxo::VString(), nuxo::VString()); }

nuxo::VError ThrowErrorZq(calcblock* block, int16_t code, const nuxo::VString& action) {
    return Generic(block, code, action, nuxo::VString());
}

nuxo::VError ThrowErrorZq(calcblock* block, int16_t code, int32_t list, int32_t item, const nuxo::VString* detail) {
    return Generic(block, code, Localized(list, item), detail != nullptr ? *detail : nuxo::VString());
}

nuxo::VError ThrowErrorZq(calcblock* block, int16_t code, const nuxo::VValueBag& parameters) {
    auto* error = new VErrorZq_generic(code, nuxo::VString(), nuxo::VString());
    error->GetBag()->RemoveAttribute("action_description");
    error->GetBag()->UnionClone(&parameters);
    return ThrowErrorAndRelease(block, error, false);
}

nuxo::VError ThrowErrorZqWithPath(calcblock* block, int16_t code, const nuxo::VString& path) {
    auto* error = new VErrorZq_generic(code, nuxo::VString(), nuxo::VString());
    error->GetBag()->RemoveAttribute("action_description");
    error->GetBag()->SetAttribute("path", path);
    return ThrowErrorAndRelease(block, error, false);
}

nuxo::VError procerr(calcblock* block, int32_t item, int16_t code) {
    return Generic(block, code, Localized(kListCommandActions, item), nuxo::VString());
}

void procerr7(calcblock* block, int32_t item, int16_t code) {
    procerr(block, item, code);
    SetErrorOf(block, code);
}

void procerr8(calcblock* block, int32_t item, int16_t code) { procerr7(block, item, code); }

void procerr10(calcblock* block, int32_t item, int16_t code, const nuxo::VString& detail) {
    Generic(block, code, Localized(kListCommandActions, item), detail);
    SetErrorOf(block, code);
}

void procerr3(calcblock* block, int32_t item, int16_t code, int32_t number) {
    nuxo::VString detail = Plain(kListDetailPrefixes, 6);
    detail.AppendLong(number);
    Generic(block, code, Plain(kListCommandActions, item), detail);
}

void procerr4(calcblock* block, int32_t item, int16_t code, int16_t tableNo, int32_t number) {
    nuxo::VString detail = Plain(kListDetailPrefixes, 7);
    nuxo::VString name;
    if (ILanguageTable* table = GetLanguageTable(tableNo); table != nullptr) table->GetName(name);
    detail.AppendString(name);
    if (number >= 0) detail.AppendString(Plain(kListDetailPrefixes, 8)).AppendLong(number);
    Generic(block, code, Plain(kListCommandActions, item), detail);
    SetErrorOf(block, code);
}

void procerr5(calcblock* block, int32_t item, int16_t code, const nuxo::VString& text) {
    nuxo::VString detail = Plain(kListDetailPrefixes, 1);
    detail.AppendString(text);
    Generic(block, code, Plain(kListCommandActions, item), detail);
    SetErrorOf(block, code);
}

void procerr5(calcblock* block, int32_t item, int16_t code, const nuxo::VFile* file) {
    procerr5(block, item, code, PathOf(file));
}

void procerr5(calcblock* block, int32_t item, int16_t code, const nuxo::VFolder* folder) {
    procerr5(block, item, code, PathOf(folder));
}

nuxo::VError procerrSQL(calcblock* block, int32_t item, int16_t code, const nuxo::VString& text) {
    return Generic(block, code, Localized(kListSQLActions, item), text);
}

nuxo::VError procerrXML(calcblock* block, int32_t item, int16_t code, const nuxo::VString& text) {
    return Generic(block, code, Localized(kListSQLActions, item), text);
}

void ThrowFileErrorZqIfNecessary(calcblock* block, int32_t item, nuxo::VError baseCode, const nuxo::VString& path) {
    int16_t code = CurrentTaskErrorToErrorZq(baseCode);
    if (code == 0) return;
    nuxo::VString detail = Plain(kListDetailPrefixes, 1);
    detail.AppendString(path);
    Generic(block, code, Plain(kListCommandActions, item), detail);
    SetErrorOf(block, code);
}

void ThrowFileErrorZqIfNecessary(calcblock* block, int32_t item, nuxo::VError baseCode, const nuxo::VFile* file) {
    ThrowFileErrorZqIfNecessary(block, item, baseCode, PathOf(file));
}

void ThrowFileErrorZqIfNecessary(calcblock* block, int32_t item, nuxo::VError baseCode, const nuxo::VFolder* folder) {
    ThrowFileErrorZqIfNecessary(block, item, baseCode, PathOf(folder));
}

int16_t SyntaxError(calcblock* block, int16_t code, int16_t tableNo) {
    ILanguageTable* table = block != nullptr ? GetLanguageTable(block->tableNo) : nullptr;
    calcrec** formula = block != nullptr ? block->formula : nullptr;
    ThrowErrorAndRelease(block, new VSyntaxErrorZq(code, tableNo, table, formula, -1), false);
    return code;
}

void procerrBeginEndSQL(calcblock* block, nuxo::VError code, const nuxo::VString& message,
                        const nuxo::VString* statement, int32_t begin, int32_t end, bool displayNow) {
    nuxo::VString copy(message);
    if (!copy.IsEmpty()) copy.ExchangeRawString(nuxo::VString("%"), nuxo::VString("%%"));
    nuxo::VErrorBase* error = statement != nullptr ? new VErrorZq_SQL(code, copy, *statement, begin, end)
                                                   : new VErrorZq_SQL(code, copy);
    ThrowErrorAndRelease(block, error, displayNow);
}

void procerrQueryBySQL(calcblock* block, nuxo::VError code, const nuxo::VString& message) {
    procerrBeginEndSQL(block, code, message, nullptr, 0, 0, false);
}

nuxo::VError procerrSQLODBCCmdLang(calcblock* block, int32_t nativeError, const nuxo::VString& message,
                                   nuxo::VError code, const nuxo::VString& action) {
    return ThrowErrorAndRelease(block, new VErrorZq_odbc(code, nativeError, message, action), false);
}

void procerrSOAP(calcblock* block, int32_t item, int16_t code, const void* bytes, size_t length,
                 nuxo::VString& outText) {
    nuxo::VString action = Plain(kListSOAPActions, item);
    nuxo::VString decoded;
    if (bytes != nullptr && length > 0) decoded.FromBlock(bytes, nuxo::VSize(length), nuxo::VTC_UTF_8);
    outText = action;
    outText.AppendCString(" : ").AppendString(decoded);
    Generic(block, code, action, outText);
}
