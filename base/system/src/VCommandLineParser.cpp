// Parsing of command lines against the declared options, and the value parsers of each bound type.
// "next index" is the first argument not yet taken as some option's value: positional arguments
// below it were consumed as values and are skipped when the loop reaches them.
#include "nuxo/VCommandLineParser.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <sys/stat.h>

#include "nuxo/StStringConverter.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONValue.h"

namespace nuxo {

using Private::CommandLineParser::StOptionsInfos;
using Private::CommandLineParser::VOptionBase;

namespace {

constexpr UniChar kGrave = u'`';

void WriteLine(FILE* stream, const VString& text) {
    StStringConverter<char> utf8(text, VTC_UTF_8, eCRM_NONE);
    if (utf8.GetSize() > 0) fwrite(utf8.GetCPointer(), 1, utf8.GetSize(), stream);
    fputc('\n', stream);
    fflush(stream);
}

VString Quoted(const char* prefix, const VString& name, const char* suffix = "") {
    VString text(prefix);
    text.AppendUniChar(kGrave).AppendString(name).AppendUniChar(kGrave).AppendCString(suffix);
    return text;
}

bool IsWide(const VString& s, int32_t index, UniChar unit) { return s.GetCPointer()[index] == unit; }

bool StartsWithHyphen(const VString& s) { return !s.IsEmpty() && IsWide(s, 0, u'-'); }

}  // namespace

// ----------------------------------------------------------------------------------------------
// Entries and the table
// ----------------------------------------------------------------------------------------------

namespace Private::CommandLineParser {

int32_t VOptionBase::AppendArgument(VCommandLineParser&, const VString&) { return 1; }

bool VOptionBase::AppendFullName(VString& ioText) const {
    if (HasShortName()) {
        ioText.AppendUniChar(u'-').AppendUniChar(fShortName);
        if (!fLongName.IsEmpty()) ioText.AppendCString(", --").AppendString(fLongName);
        return true;
    }
    if (!fLongName.IsEmpty()) {
        ioText.AppendCString("--").AppendString(fLongName);
        return true;
    }
    return false;
}

void VOptionBase::PrintErrorWhenAppendingInvalidValue(const VString& expectation, const VString& value) const {
    VString text("invalid value for argument '");
    if (!AppendFullName(text)) text.AppendCString("<anonymous>");
    text.AppendCString("' got ");
    if (value.IsEmpty()) {
        text.AppendCString("empty value ");
    } else {
        text.AppendUniChar(u'"');
        if (value.GetLength() > 80) {
            text.AppendUniChars(value.GetCPointer(), 80).AppendCString("...");
        } else {
            text.AppendString(value);
        }
        text.AppendCString("\" ");
    }
    text.AppendString(expectation);
    VCommandLineParser::PrintArgumentError(text);
}

void StOptionsInfos::RegisterOption(bool requiresValue, VOptionBase* option) {
    if (option->HasShortName()) fShortNames[option->fShortName] = Named{option, requiresValue};
    if (!option->fLongName.IsEmpty()) fLongNames[option->fLongName] = Named{option, requiresValue};
    fEntries.push_back(option);
}

void StOptionsInfos::Clear() {
    for (VOptionBase* entry : fEntries) delete entry;
    fEntries.clear();
    delete fPositional;
    fPositional = nullptr;
    fShortNames.clear();
    fLongNames.clear();
}

}  // namespace Private::CommandLineParser

// ----------------------------------------------------------------------------------------------
// Declarations
// ----------------------------------------------------------------------------------------------

void VCommandLineParser::HideOption(const VString& longName) {
    if (!fInfos.fOptionsWanted) return;
    auto found = fInfos.fLongNames.find(longName);
    if (found != fInfos.fLongNames.end()) found->second.fOption->fHidden = true;
}

void VCommandLineParser::AddParagraph(const VString& text) {
    fInfos.fEntries.push_back(new VOptionBase(u' ', VString(), text, false));
}

void VCommandLineParser::Print(const VString& text) { WriteLine(stdout, text); }

bool VCommandLineParser::PrintArgumentError(const VString& text) {
    WriteLine(stderr, text);
    return true;
}

bool VCommandLineParser::ValidateLongOptionName(const VString& name) {
    int32_t length = name.GetLength();
    if (length == 0) return true;
    if (length < 2) return false;
    const UniChar* p = name.GetCPointer();
    if (p[0] == u'-' || p[length - 1] == u'-') return false;
    for (int32_t i = 0; i < length; ++i) {
        UniChar c = p[i];
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')) return false;
    }
    return true;
}

bool VCommandLineParser::ValidateShortOptionName(UniChar c) {
    return c == u' ' || c == 0 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// ----------------------------------------------------------------------------------------------
// Parsing
// ----------------------------------------------------------------------------------------------

bool VCommandLineParser::_FindValue(size_t& ioNext, bool& ioOptionsEnded, VString& outValue) const {
    const std::vector<VString>& args = fInfos.fArguments;
    for (size_t j = ioNext; j < args.size(); ++j) {
        const VString& a = args[j];
        if (!ioOptionsEnded && StartsWithHyphen(a)) {
            // The argument after "--" is a value whatever it holds.
            if (a.EqualToUSASCIICString("--")) ioOptionsEnded = true;
            continue;
        }
        outValue = a;
        ioNext = j + 1;
        return true;
    }
    return false;
}

int32_t VCommandLineParser::_ApplyStandardInput(const VString& name, VString& ioValue, bool& ioRead,
                                                VString& ioKept) const {
    if (!fInfos.fValuesFromStandardInput || !ioValue.EqualToUSASCIICString("-")) return 0;
    if (!ioRead) {
        ioValue.Clear();
        std::vector<char> bytes;
        bool failed = stdin == nullptr;
        char chunk[1024];
        while (!failed) {
            size_t got = fread(chunk, 1, sizeof(chunk), stdin);
            bytes.insert(bytes.end(), chunk, chunk + got);
            if (got < sizeof(chunk)) {
                failed = ferror(stdin) != 0;
                break;
            }
        }
        if (failed) {
            PrintArgumentError(Quoted("error: failed to read from stdin for option ", name));
            return 1;
        }
        ioKept.FromBlock(bytes.data(), bytes.size(), VTC_UTF_8);
        ioRead = true;
    }
    ioValue = ioKept;
    return 0;
}

int32_t VCommandLineParser::Parse() {
    const std::vector<VString>& args = fInfos.fArguments;
    if (args.size() < 2) return 0;

    size_t next = 1;
    bool optionsEnded = false;
    bool stdinRead = false;
    VString kept;
    bool help = false;

    // Hands a value to an option after the standard-input rule; false when the parse must end.
    auto give = [&](VOptionBase* option, const VString& name, VString value) {
        if (_ApplyStandardInput(name, value, stdinRead, kept) != 0) return false;
        return option->AppendArgument(*this, value) == 0;
    };
    auto missingValue = [](VOptionBase* option) {
        VString text("error: missing value for option ");
        option->AppendFullName(text);
        PrintArgumentError(text);
    };

    for (size_t i = 1; i < args.size() && !help; ++i) {
        const VString& a = args[i];
        if (a.IsEmpty() || optionsEnded || !IsWide(a, 0, u'-')) {
            if (i < next) continue;
            next = i;
            if (fInfos.fPositional == nullptr) {
                PrintArgumentError(Quoted("error: unknown option ", a));
                return 1;
            }
            if (!give(fInfos.fPositional, VString(), a)) return 1;
            continue;
        }
        if (a.EqualToUSASCIICString("--")) {
            optionsEnded = true;
            continue;
        }
        if (next <= i) next = i + 1;
        if (a.GetLength() >= 2 && IsWide(a, 1, u'-')) {
            VString body = a.After(2);
            int32_t equal = body.FindUniChar(u'=');
            if (equal > 0) {
                VString name = body.Before(equal);
                auto found = fInfos.fLongNames.find(name);
                if (found == fInfos.fLongNames.end()) {
                    if (name.EqualToUSASCIICString("help"))
                        PrintArgumentError(Quoted("error: invalid value for option  ", name));
                    else
                        PrintArgumentError(Quoted("error: unknown option ", name));
                    return 1;
                }
                // A flag may be given its value explicitly ("--flag=false"); other options that take
                // none refuse one.
                if (!found->second.fRequiresValue && !found->second.fOption->TakesExplicitValue()) {
                    PrintArgumentError(Quoted("error: a value for option ", name, " is not required"));
                    return 1;
                }
                if (!give(found->second.fOption, body, body.After(equal))) return 1;
            } else {
                auto found = fInfos.fLongNames.find(body);
                if (found == fInfos.fLongNames.end()) {
                    if (body.EqualToUSASCIICString("help")) {
                        help = true;
                        continue;
                    }
                    PrintArgumentError(Quoted("error: unknown option ", body));
                    return 1;
                }
                VOptionBase* option = found->second.fOption;
                if (!found->second.fRequiresValue) {
                    option->SetFlag();
                    continue;
                }
                VString value;
                if (!_FindValue(next, optionsEnded, value)) {
                    missingValue(option);
                    return 1;
                }
                if (!give(option, body, value)) return 1;
            }
            continue;
        }
        // A single hyphen: a cluster of short names.
        if (a.EqualToUSASCIICString("-ApplePersistenceIgnoreState") ||
            a.EqualToUSASCIICString("-NSDocumentRevisionsDebugMode")) {
            // Added by development tools: their value is passed over.
            VString ignored;
            if (!_FindValue(next, optionsEnded, ignored)) next = args.size();
            continue;
        }
        if (a.GetLength() == 1) {
            PrintArgumentError(Quoted("error: missing short option ", VString("-")));
            return 1;
        }
        for (int32_t k = 1; k < a.GetLength(); ++k) {
            UniChar c = a.GetCPointer()[k];
            auto found = fInfos.fShortNames.find(c);
            if (found == fInfos.fShortNames.end()) {
                if (c == u'?' || c == u'h') {
                    help = true;
                    break;
                }
                PrintArgumentError(Quoted("error: unknown option ", VString(c)));
                return 1;
            }
            VOptionBase* option = found->second.fOption;
            if (!found->second.fRequiresValue) {
                option->SetFlag();
                continue;
            }
            VString value;
            if (!_FindValue(next, optionsEnded, value)) {
                missingValue(option);
                return 1;
            }
            if (!give(option, VString(c), value)) return 1;
        }
    }
    if (!help) return 0;
    if (!args.empty()) fInfos.HelpUsage(args[0]);
    return 2;
}

// ----------------------------------------------------------------------------------------------
// Programs
// ----------------------------------------------------------------------------------------------

int32_t VCommandLineParser::ParseProgramArguments() {
    int32_t result = Parse();
    if (result == 1) {
        PrintHelpPointer();
    } else if (result == 2 && !PrintToStandardOutput(VString())) {
        result = 1;
    }
    return result;
}

VString VCommandLineParser::GetProgramName() const {
    if (fInfos.fArguments.empty()) return VString();
    const VString& path = fInfos.fArguments.front();
    int32_t slash = path.GetLength();
    while (slash > 0 && path.GetCPointer()[slash - 1] != u'/') --slash;
    return path.After(slash);
}

void VCommandLineParser::PrintHelpPointer() const {
    PrintArgumentError(VString("Try `").AppendString(GetProgramName()).AppendCString(" --help` for more information."));
}

bool VCommandLineParser::PrintToStandardOutput(const VString& text) const {
    // An empty text only flushes what earlier writes left in the buffer (the usage text).
    bool written = true;
    if (!text.IsEmpty()) {
        StStringConverter<char> utf8(text, VTC_UTF_8, eCRM_NONE);
        written = fwrite(utf8.GetCPointer(), 1, utf8.GetSize(), stdout) == size_t(utf8.GetSize()) &&
                  fputc('\n', stdout) != EOF;
    }
    written = fflush(stdout) == 0 && written && ferror(stdout) == 0;
    if (!written) {
        int error = errno;
        VString message(GetProgramName());
        message.AppendCString(": cannot write to the standard output: ").AppendCString(strerror(error));
        PrintArgumentError(message);
        clearerr(stdout);
    }
    return written;
}

// ----------------------------------------------------------------------------------------------
// Value parsers
// ----------------------------------------------------------------------------------------------

namespace Extension::CommandLineParser {

namespace {

bool IsTrueWord(const VString& value, bool withOn) {
    return value.EqualToString(VString("true"), false) || (withOn && value.EqualToString(VString("on"), false));
}
bool IsFalseWord(const VString& value, bool withOff) {
    return value.EqualToString(VString("false"), false) || (withOff && value.EqualToString(VString("off"), false));
}

// The number text after trimming, as ASCII; false when it is not 1 to 30 digits and signs.
bool NumberText(const VString& value, std::string& outText) {
    const UniChar* p = value.GetCPointer();
    int32_t start = 0, end = value.GetLength();
    while (start < end && iswspace(wint_t(p[start]))) ++start;
    while (end > start && iswspace(wint_t(p[end - 1]))) --end;
    int32_t length = end - start;
    if (length < 1 || length > 30) return false;
    outText.clear();
    for (int32_t i = start; i < end; ++i) {
        UniChar c = p[i];
        if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')) return false;
        outText.push_back(char(c));
    }
    return true;
}

template <class Convert>
bool Convert64(const VString& value, Convert convert) {
    std::string text;
    if (!NumberText(value, text)) return false;
    char* end = nullptr;
    errno = 0;
    convert(text.c_str(), &end);
    return errno != ERANGE && end == text.c_str() + text.size();
}

// How the value would be read as a path: resolved when something exists there.
struct Resolved {
    bool fResolved = false;
    VFilePath fPath;
};

Resolved ResolvePath(const VString& value) {
    Resolved result;
    StStringConverter<char> utf8(value, VTC_UTF_8, eCRM_NONE);
    char* real = utf8.IsOK() ? realpath(utf8.GetCPointer(), nullptr) : nullptr;
    if (real != nullptr) {
        VString text(real);
        struct stat info;
        if (stat(real, &info) == 0 && S_ISDIR(info.st_mode) && !text.EndsWithRawString(VString("/")))
            text.AppendUniChar(u'/');
        free(real);
        result.fResolved = result.fPath.FromFullPath(text, FPS_POSIX);
    } else {
        result.fPath.FromFullPath(value, FPS_POSIX);
    }
    return result;
}

}  // namespace

bool Argument<bool>::Append(VCommandLineParser&, bool& ioValue, const VString& value) {
    if (value.EqualToUSASCIICString("1") || IsTrueWord(value, false)) {
        ioValue = true;
        return true;
    }
    if (value.EqualToUSASCIICString("0") || IsFalseWord(value, false)) {
        ioValue = false;
        return true;
    }
    return false;
}

bool Argument<int32_t>::Append(VCommandLineParser&, int32_t& ioValue, const VString& value) {
    long long number = 0;
    if (!Convert64(value, [&](const char* t, char** e) { number = strtoll(t, e, 0); })) return false;
    if (number < INT32_MIN || number > INT32_MAX) return false;
    ioValue = int32_t(number);
    return true;
}

bool Argument<uint32_t>::Append(VCommandLineParser&, uint32_t& ioValue, const VString& value) {
    // A minus sign wraps around as a 32-bit strtoul would; the magnitude must fit 32 bits.
    unsigned long long magnitude = 0;
    bool negative = false;
    bool ok = Convert64(value, [&](const char* t, char** e) {
        negative = *t == '-';
        magnitude = strtoull(negative ? t + 1 : t, e, 0);
        // "--5" or "-+5" would be read by strtoull after the sign we skipped: refuse them.
        if (negative && (t[1] == '-' || t[1] == '+')) *e = const_cast<char*>(t);
    });
    if (!ok || magnitude > UINT32_MAX) return false;
    ioValue = negative ? uint32_t(0u - uint32_t(magnitude)) : uint32_t(magnitude);
    return true;
}

bool Argument<int64_t>::Append(VCommandLineParser&, int64_t& ioValue, const VString& value) {
    long long number = 0;
    if (!Convert64(value, [&](const char* t, char** e) { number = strtoll(t, e, 0); })) return false;
    ioValue = int64_t(number);
    return true;
}

bool Argument<uint64_t>::Append(VCommandLineParser&, uint64_t& ioValue, const VString& value) {
    unsigned long long number = 0;
    if (!Convert64(value, [&](const char* t, char** e) { number = strtoull(t, e, 0); })) return false;
    ioValue = uint64_t(number);
    return true;
}

bool Argument<std::vector<VString>>::Append(VCommandLineParser&, std::vector<VString>& ioList,
                                            const VString& value) {
    ioList.push_back(value);
    return true;
}

bool Argument<VFilePath>::Append(VFilePath& ioPath, const VString& value) {
    if (value.IsEmpty()) {
        ioPath.Clear();
        return true;
    }
    ioPath = ResolvePath(value).fPath;
    return true;
}

bool Argument<std::vector<VFilePath>>::Append(std::vector<VFilePath>& ioList, const VString& value) {
    ioList.emplace_back();
    return Argument<VFilePath>::Append(ioList.back(), value);
}

bool Argument<VFile*>::Append(VFile*& ioFile, const VString& value) {
    Resolved resolved;
    if (!value.IsEmpty()) resolved = ResolvePath(value);
    if (!resolved.fResolved || !resolved.fPath.IsFile()) {
        if (ioFile != nullptr) ioFile->Release();
        ioFile = nullptr;
        return false;
    }
    VFile* file = new VFile(resolved.fPath);
    if (file->IsAliasFile() && VFile::ResolveAliasFile(&file, false) != VE_OK) {
        if (file != nullptr) file->Release();
        file = new VFile(resolved.fPath);
    }
    if (ioFile != nullptr) ioFile->Release();
    ioFile = file;
    return true;
}

bool Argument<VFolder*>::Append(VCommandLineParser&, VFolder*& ioFolder, const VString& value) {
    Resolved resolved;
    if (!value.IsEmpty()) resolved = ResolvePath(value);
    if (ioFolder != nullptr) ioFolder->Release();
    ioFolder = nullptr;
    if (!resolved.fResolved || !resolved.fPath.IsFolder()) return false;
    ioFolder = new VFolder(resolved.fPath);
    return true;
}

bool Argument<VJSONValue>::Append(VCommandLineParser&, VJSONValue& ioValue, const VString& value) {
    switch (ioValue.GetType()) {
        case kJSONFalse:
        case kJSONTrue:
            if (value.EqualToUSASCIICString("1") || IsTrueWord(value, true)) {
                ioValue.SetBool(true);
                return true;
            }
            if (value.EqualToUSASCIICString("0") || IsFalseWord(value, true)) {
                ioValue.SetBool(false);
                return true;
            }
            return false;
        case kJSONString:
            ioValue.SetString(value);
            return true;
        case kJSONObject:
        case kJSONUndefined: {
            VJSONValue parsed;
            if (parsed.ParseFromString(value) != VE_OK) return false;
            ioValue = parsed;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace Extension::CommandLineParser

}  // namespace nuxo
