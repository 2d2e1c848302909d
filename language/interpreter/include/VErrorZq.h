// The language's error objects. A language error is a 'ZqRT' code whose low half holds the
// signed 16-bit language code; its text comes from the localized message lists by the code's
// range (29 syntax and run-time errors, 35 further language errors, 90 system and file errors
// through errorStringLookup, 159 errors of compiled code, ":xliff:Error%d" keys beyond 9000).
// A missing text never fails: it falls back to a placeholder.
#pragma once

#include <cstdint>
#include <vector>

#include "LanguageErrors.h"
#include "nuxo/ILocalizer.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VString.h"
#include "vzqtokens.h"

class ILanguageTable;
namespace nuxo {
class VErrorContext;
}

// Message lists of the language's error texts.
enum : int32_t {
    kListSyntaxErrors = 29,
    kListLanguageErrors = 35,
    kListSystemErrors = 90,
    kListCommandActions = 91,
    kListDetailPrefixes = 92,
    kListSQLActions = 93,
    kListSOAPActions = 94,
    kListNotifications = 100,
    kListExpectedTypes = 142,
    kListTypeNames = 143,
    kListCompiledErrors = 159,
};

// A generic language error: the code's text with the bag's placeholders filled, then " (detail)".
class VErrorZq_generic : public nuxo::VErrorBase {
public:
    VErrorZq_generic(int16_t code, const nuxo::VString& action, const nuxo::VString& detail);
    void GetErrorDescription(nuxo::VString& outText) const override;
    const nuxo::VString& GetDetail() const { return fDetail; }

private:
    nuxo::VString fDetail;
};

// An error in a formula: the formula written back as text and the span of the faulty token in it
// (UTF-16 units). Without tokens the formula is null and the span 0, 0; with tokens and no position
// the span is -1, -1.
class VErrorZq_formula : public nuxo::VErrorBase {
public:
    VErrorZq_formula(nuxo::VError code, ILanguageTable* table, calcrec** formula, int16_t position);

    const nuxo::VString& GetFormula() const { return fFormula; }
    int32_t GetErrorBegin() const { return fErrorBegin; }
    int32_t GetErrorEnd() const { return fErrorEnd; }

protected:
    // For the SQL and web errors, which carry a text of their own.
    VErrorZq_formula(nuxo::VError code, const nuxo::VString& formula, int32_t begin, int32_t end);

    nuxo::VString fFormula;
    int32_t fErrorBegin = 0;
    int32_t fErrorEnd = 0;
};

class VSyntaxErrorZq : public VErrorZq_formula {
public:
    VSyntaxErrorZq(int16_t code, int16_t tableNo, ILanguageTable* table, calcrec** formula, int16_t position);
    VSyntaxErrorZq(int16_t code, ILanguageTable* table, calcrec** formula, int16_t position,
                   const std::vector<uint8_t>& expectedTypes);
    void GetErrorDescription(nuxo::VString& outText) const override;
    int16_t GetTableNo() const { return fTableNo; }
    // The argument types tried where no prototype entry matched (error 59).
    const std::vector<uint8_t>& GetExpectedTypes() const { return fExpectedTypes; }

private:
    int16_t fTableNo = 0;
    std::vector<uint8_t> fExpectedTypes;
};

class VErrorZq_SQL : public VErrorZq_formula {
public:
    VErrorZq_SQL(nuxo::VError code, const nuxo::VString& message, const nuxo::VString& statement, int32_t begin,
                 int32_t end);
    VErrorZq_SQL(nuxo::VError code, const nuxo::VString& message);
    void GetErrorDescription(nuxo::VString& outText) const override { outText = fSQLMessage; }

private:
    nuxo::VString fSQLMessage;
};

class VErrorZq_Web : public VErrorZq_formula {
public:
    // The template's first "^0" takes the first argument, then its first "^1" the second.
    VErrorZq_Web(nuxo::VError code, const nuxo::VString& formula, const nuxo::VString& messageTemplate,
                 const nuxo::VString& argument1, const nuxo::VString* argument2 = nullptr);
    void GetErrorDescription(nuxo::VString& outText) const override { outText = fWebMessage; }

private:
    nuxo::VString fWebMessage;
};

class VErrorZq_odbc : public nuxo::VErrorBase {
public:
    VErrorZq_odbc(nuxo::VError code, int32_t nativeError, const nuxo::VString& message, const nuxo::VString& action);
    // "SQL error " for the native number 9918, else "ODBC error ", the number, ". ", the message.
    void GetErrorDescription(nuxo::VString& outText) const override;

private:
    int32_t fNativeError;
    nuxo::VString fODBCMessage;
};

class VErrorZq_compiler_runtime : public nuxo::VErrorBase {
public:
    explicit VErrorZq_compiler_runtime(int16_t code) : nuxo::VErrorBase(MakeLanguageError(code)) {}
    void GetErrorDescription(nuxo::VString& outText) const override;
};

// The localizer of 'ZqRT' codes, registered by the application at start-up.
class VErrorLocalizer : public nuxo::VObject, public nuxo::ILocalizer {
public:
    nuxo::DialectCode GetLocalizationLanguage() override { return 0; }
    bool LocalizeErrorMessage(nuxo::VError code, nuxo::VString& outText) override;
    bool LocalizeStringWithKey(const nuxo::VString&, nuxo::VString&) override { return false; }
    bool LocalizeStringWithDotStringsKey(const nuxo::VString&, nuxo::VString&) override { return false; }
    const nuxo::VValueBag* RetainGroupBag(const nuxo::VString&) override { return nullptr; }
};

// An item of the application's message lists, or "STR# list,item" when it is found nowhere.
void LocalizeZqString(int32_t list, int32_t item, nuxo::VString& outText);
// The application's text of an XLIFF key; when it has none, ":xliff:" followed by the key.
void LocalizeZqString(const nuxo::VString& key, nuxo::VString& outText);
void LocalizeZqString(const char* key, nuxo::VString& outText);
// The text of a system, file or XLIFF-keyed language code; whether a localized text was found.
bool errorStringLookup(int16_t code, nuxo::VString& outText);
// The language code of a base-library file error; 0 for any other code.
int16_t GenericVFileErrorToMacErr(nuxo::VError code);
// The language code that best tells a base-library error the current task just pushed: the system
// error pushed with it when there is one, else the file-error table; 0 for code 0, -1 otherwise.
int16_t CurrentTaskErrorToErrorZq(nuxo::VError code);
// The language code of the context's newest error when it is a language error, else of its oldest
// when that one is; -1 when neither is, 0 for a null or empty context.
int16_t GetErrorZqFromErrorContext(const nuxo::VErrorContext* context);
