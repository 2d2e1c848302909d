// Raising language errors: 64-bit codes with the signature 'ZqRT' in the high half and the signed
// 16-bit language code in the low half, pushed on the current task's error stack. Most errors stay
// on the stack for the process's error check after the line; an error raised with no execution
// block (nothing runs) is reported at once. The routines that "set Error" also store the code as
// the process's error number, which the language reads after the failing command.
#pragma once

#include <cstdint>

#include "nuxo/Kernel.h"

class calcblock;
namespace nuxo {
class VErrorBase;
class VFile;
class VFolder;
class VString;
class VValueBag;
}  // namespace nuxo

constexpr nuxo::OsType kLanguageErrorSignature = nuxo::MakeOsType("ZqRT");

constexpr nuxo::VError MakeLanguageError(int16_t code) {
    return nuxo::MakeVError(kLanguageErrorSignature, static_cast<int32_t>(code));
}

// The language code of a language error (its low 16 bits), 0 for any other signature.
int16_t GetLanguageErrorCode(nuxo::VError error);

// Pushes the error (taking the caller's reference) and answers its code, 0 for a null error. With a
// null block the task's errors are reported at once (no language context); with a block and
// displayNow, through the block's context.
nuxo::VError ThrowErrorAndRelease(calcblock* block, nuxo::VErrorBase* error, bool displayNow);
nuxo::VError ThrowErrorAndReleaseNoDisplay(nuxo::VErrorBase* error);

// Generic errors: the code with an action text and a detail text.
nuxo::VError ThrowErrorZq(calcblock* block, int16_t code);
nuxo::VError ThrowErrorZq(calcblock* block, int16_t code, const nuxo::VString& action);
// The action is list item `item` (a placeholder when missing); the detail the text, when given.
nuxo::VError ThrowErrorZq(calcblock* block, int16_t code, int32_t list, int32_t item,
                          const nuxo::VString* detail = nullptr);
// The bag's values (an "action_description" among them) fill the error's parameters.
nuxo::VError ThrowErrorZq(calcblock* block, int16_t code, const nuxo::VValueBag& parameters);
nuxo::VError ThrowErrorZqWithPath(calcblock* block, int16_t code, const nuxo::VString& path);

// Command errors: the action is item `item` of the command actions list.
nuxo::VError procerr(calcblock* block, int32_t item, int16_t code);
void procerr7(calcblock* block, int32_t item, int16_t code);
void procerr8(calcblock* block, int32_t item, int16_t code);
void procerr10(calcblock* block, int32_t item, int16_t code, const nuxo::VString& detail);
// Detail: the number prefix then the number.
void procerr3(calcblock* block, int32_t item, int16_t code, int32_t number);
// Detail: the table prefix, the table's name, then, for a number of 0 or more, its prefix and it.
void procerr4(calcblock* block, int32_t item, int16_t code, int16_t tableNo, int32_t number);
// Detail: the path prefix then the text (or the full path of the file or folder).
void procerr5(calcblock* block, int32_t item, int16_t code, const nuxo::VString& text);
void procerr5(calcblock* block, int32_t item, int16_t code, const nuxo::VFile* file);
void procerr5(calcblock* block, int32_t item, int16_t code, const nuxo::VFolder* folder);
nuxo::VError procerrSQL(calcblock* block, int32_t item, int16_t code, const nuxo::VString& text);
nuxo::VError procerrXML(calcblock* block, int32_t item, int16_t code, const nuxo::VString& text);

// A base-library file error as a language error (the system error pushed with it decides first);
// nothing for code 0, -1 for a code that maps to nothing. Sets Error.
void ThrowFileErrorZqIfNecessary(calcblock* block, int32_t item, nuxo::VError baseCode, const nuxo::VString& path);
void ThrowFileErrorZqIfNecessary(calcblock* block, int32_t item, nuxo::VError baseCode, const nuxo::VFile* file);
void ThrowFileErrorZqIfNecessary(calcblock* block, int32_t item, nuxo::VError baseCode, const nuxo::VFolder* folder);

// Pushes syntax error `code` (of table `tableNo`) on the current task's error stack, carrying the
// text of the formula the block is evaluating; answers the code.
int16_t SyntaxError(calcblock* block, int16_t code, int16_t tableNo);

// SQL, ODBC and SOAP errors. The SQL message's "%" are doubled, since descriptions are formatted.
void procerrBeginEndSQL(calcblock* block, nuxo::VError code, const nuxo::VString& message,
                        const nuxo::VString* statement, int32_t begin, int32_t end, bool displayNow);
void procerrQueryBySQL(calcblock* block, nuxo::VError code, const nuxo::VString& message);
nuxo::VError procerrSQLODBCCmdLang(calcblock* block, int32_t nativeError, const nuxo::VString& message,
                                   nuxo::VError code, const nuxo::VString& action);
// outText becomes the action, " : " and the bytes read as UTF-8; it is also the detail.
void procerrSOAP(calcblock* block, int32_t item, int16_t code, const void* bytes, size_t length,
                 nuxo::VString& outText);

// Reports and removes the current task's pending errors: headless, one entry in the program's log
// and an abort of the context. Answers true when there was nothing to report.
bool DisplayErrorDialog(class VDBLanguageContext* context);
