// The command-line parser: programs declare options bound to their own variables, a list for
// positional arguments and help paragraphs, then parse; errors and help go to the standard streams.
// A variable is written only when its option is given, so callers set defaults before declaring.
// The parser keeps a reference to the caller's argument list, which must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "nuxo/VFilePath.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class VCommandLineParser;
class VFile;
class VFolder;
class VJSONValue;

namespace Extension::CommandLineParser {

// Value parsers, one per bound type: true when the value was taken.
template <class T>
struct Argument;

template <>
struct Argument<bool> {
    // "1" or "true" (any case and accents), "0" or "false".
    static bool Append(VCommandLineParser& parser, bool& ioValue, const VString& value);
};
// Integers: blanks trimmed at both ends, then 1 to 30 digits and signs, read in base 0 (a leading
// 0 means octal), all consumed; values outside the bound type's range are refused.
template <>
struct Argument<int32_t> {
    static bool Append(VCommandLineParser& parser, int32_t& ioValue, const VString& value);
};
template <>
struct Argument<uint32_t> {
    static bool Append(VCommandLineParser& parser, uint32_t& ioValue, const VString& value);
};
template <>
struct Argument<int64_t> {
    static bool Append(VCommandLineParser& parser, int64_t& ioValue, const VString& value);
};
template <>
struct Argument<uint64_t> {
    static bool Append(VCommandLineParser& parser, uint64_t& ioValue, const VString& value);
};
template <>
struct Argument<std::vector<VString>> {
    static bool Append(VCommandLineParser& parser, std::vector<VString>& ioList, const VString& value);
};
// Resolved through realpath when something exists there (folders get a final '/'); always taken,
// so a path may name a file still to be made. An empty value clears the path.
template <>
struct Argument<VFilePath> {
    static bool Append(VFilePath& ioPath, const VString& value);
};
template <>
struct Argument<std::vector<VFilePath>> {
    static bool Append(std::vector<VFilePath>& ioList, const VString& value);
};
// An existing file (aliases resolved); the variable owns one reference and is null when refused.
template <>
struct Argument<VFile*> {
    static bool Append(VFile*& ioFile, const VString& value);
};
// An existing folder; the variable owns one reference and is null when refused.
template <>
struct Argument<VFolder*> {
    static bool Append(VCommandLineParser& parser, VFolder*& ioFolder, const VString& value);
};
// Read by the type the variable already holds: booleans take 1/true/on and 0/false/off, strings
// any text, objects and undefined values JSON text; other types refuse every value.
template <>
struct Argument<VJSONValue> {
    static bool Append(VCommandLineParser& parser, VJSONValue& ioValue, const VString& value);
};

}  // namespace Extension::CommandLineParser

namespace Private::CommandLineParser {

// One declared entry: an option, or a paragraph of help (no names, the text as description).
class VOptionBase {
public:
    VOptionBase(UniChar shortName, const VString& longName, const VString& description, bool requiresValue)
        : fShortName(shortName), fLongName(longName), fDescription(description), fRequiresValue(requiresValue) {}
    virtual ~VOptionBase() = default;
    VOptionBase(const VOptionBase&) = delete;
    VOptionBase& operator=(const VOptionBase&) = delete;

    // 0 when the value was taken; the base refuses every value.
    virtual int32_t AppendArgument(VCommandLineParser& parser, const VString& value);
    // Called when an option that takes no value is given.
    virtual void SetFlag() {}
    // Whether an option that takes no value accepts one given with '=' (flags: 1, true, 0, false).
    virtual bool TakesExplicitValue() const { return false; }

    // "-x, --long", "-x" or "--long"; false, nothing appended, without either name.
    bool AppendFullName(VString& ioText) const;
    void PrintErrorWhenAppendingInvalidValue(const VString& expectation, const VString& value) const;

    bool HasShortName() const { return fShortName != u' ' && fShortName != 0; }
    bool IsOption() const { return HasShortName() || !fLongName.IsEmpty(); }

    UniChar fShortName;
    VString fLongName;
    VString fDescription;
    bool fRequiresValue;
    bool fHidden = false;
};

// What an option stores when it is given without a value, per bound type.
inline void StoreGiven(bool& v) { v = true; }
inline void StoreGiven(int32_t& v) { v = 1; }
inline void StoreGiven(uint32_t& v) { v = 1; }
inline void StoreGiven(int64_t& v) { v = 1; }
inline void StoreGiven(uint64_t& v) { v = 1; }
inline void StoreGiven(VString& v) { v = VString("1"); }
inline void StoreGiven(std::vector<VString>& v) { v.assign(1, VString()); }
inline void StoreGiven(VFilePath& v) { v.Clear(); }
inline void StoreGiven(std::vector<VFilePath>& v) { v.assign(1, VFilePath()); }

// The text shown when a value of the type is refused; empty for types that take any value.
template <class T>
const char* ExpectationOf() {
    if constexpr (std::is_same_v<T, bool>)
        return "expected 0, 1, true or false";
    else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>)
        return "expected a signed integral";
    else if constexpr (std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>)
        return "expected an unsigned integral";
    else
        return "";
}

template <class T>
class VArgOption : public VOptionBase {
public:
    VArgOption(UniChar shortName, const VString& longName, const VString& description, T& variable)
        : VOptionBase(shortName, longName, description, !std::is_same_v<T, bool>), fVariable(&variable) {}

    int32_t AppendArgument(VCommandLineParser& parser, const VString& value) override {
        bool taken;
        if constexpr (std::is_same_v<T, VString>) {
            *fVariable = value;
            taken = true;
        } else if constexpr (requires { Extension::CommandLineParser::Argument<T>::Append(*fVariable, value); }) {
            taken = Extension::CommandLineParser::Argument<T>::Append(*fVariable, value);
        } else {
            taken = Extension::CommandLineParser::Argument<T>::Append(parser, *fVariable, value);
        }
        if (taken) return 0;
        PrintErrorWhenAppendingInvalidValue(VString(ExpectationOf<T>()), value);
        return 1;
    }
    void SetFlag() override { StoreGiven(*fVariable); }
    bool TakesExplicitValue() const override { return std::is_same_v<T, bool>; }

private:
    T* fVariable;
};

struct VStringHash {
    size_t operator()(const VString& s) const noexcept {
        // FNV-1a over every unit: long names often share their first characters.
        uint64_t h = 1469598103934665603ULL;
        for (int32_t i = 0; i < s.GetLength(); ++i) h = (h ^ s.GetCPointer()[i]) * 1099511628211ULL;
        return size_t(h);
    }
};
struct VStringRawEqual {
    bool operator()(const VString& a, const VString& b) const { return a.EqualToStringRaw(b); }
};

// The table of declared entries; it owns every option it holds.
class StOptionsInfos {
public:
    explicit StOptionsInfos(const std::vector<VString>& arguments)
        : fArguments(arguments), fOptionsWanted(arguments.size() >= 2) {}
    ~StOptionsInfos() { Clear(); }
    StOptionsInfos(const StOptionsInfos&) = delete;
    StOptionsInfos& operator=(const StOptionsInfos&) = delete;

    // Later names replace earlier ones in the maps; every option stays in the entries.
    void RegisterOption(bool requiresValue, VOptionBase* option);
    // Writes the usage text to the standard output (no flush).
    void HelpUsage(const VString& programName) const;
    void BuildHelpUsage(const VString& programName, bool colored, VString& outText) const;
    void Clear();

    struct Named {
        VOptionBase* fOption;
        bool fRequiresValue;
    };
    std::unordered_map<UniChar, Named> fShortNames;
    std::unordered_map<VString, Named, VStringHash, VStringRawEqual> fLongNames;
    VOptionBase* fPositional = nullptr;
    std::vector<VOptionBase*> fEntries;
    const std::vector<VString>& fArguments;
    bool fOptionsWanted;
    bool fValuesFromStandardInput = false;
};

}  // namespace Private::CommandLineParser

class VCommandLineParser : public VObject {
public:
    explicit VCommandLineParser(const std::vector<VString>& arguments) : fInfos(arguments) {}
    ~VCommandLineParser() override = default;
    VCommandLineParser(const VCommandLineParser&) = delete;
    VCommandLineParser& operator=(const VCommandLineParser&) = delete;

    // Does nothing when the program was started without arguments: the variable keeps its value.
    template <class T>
    void AddOption(UniChar shortName, const VString& longName, const VString& description, T& variable) {
        if (!fInfos.fOptionsWanted) return;
        auto* option = new Private::CommandLineParser::VArgOption<T>(shortName, longName, description, variable);
        fInfos.RegisterOption(option->fRequiresValue, option);
    }
    template <class T>
    void AddOption(UniChar shortName, const char* longName, const char* description, T& variable) {
        AddOption(shortName, VString(longName), VString(description), variable);
    }
    void SetPositionalArguments(std::vector<VString>& list) { _SetPositional(list); }
    void SetPositionalArguments(std::vector<VFilePath>& list) { _SetPositional(list); }
    void HideOption(const VString& longName);
    void AddParagraph(const VString& text);
    // A value given as a single hyphen then stands for the whole standard input.
    void AllowValuesFromStandardInput(bool allow) { fInfos.fValuesFromStandardInput = allow; }

    // 0: every argument taken; 1: an error was printed on the standard error; 2: the usage text
    // was printed.
    int32_t Parse();
    // Parse for a program's own command line, with the conventions users expect: after an error
    // the standard error also points at the help; a help that could not be written to the
    // standard output (a full disk, a closed pipe) is an error, 1.
    int32_t ParseProgramArguments();
    // The program's name as it was started, without its folder ("Zq").
    VString GetProgramName() const;
    // "Try `Zq --help` for more information." on the standard error.
    void PrintHelpPointer() const;
    // Writes the text and an end of line on the standard output and flushes it: false, with the
    // reason on the standard error, when it could not be written.
    bool PrintToStandardOutput(const VString& text) const;
    void Clear() { fInfos.Clear(); }

    // UTF-8, followed by an end of line and a flush.
    static void Print(const VString& text);
    static bool PrintArgumentError(const VString& text);
    static bool ValidateLongOptionName(const VString& name);
    static bool ValidateShortOptionName(UniChar name);

    void ExportAsJSON(VString& outText) const;
    void ExportAsManPage(VString& ioText) const;
    void PrintAllArguments(bool toStandardError) const;

    const Private::CommandLineParser::StOptionsInfos& GetInfos() const { return fInfos; }

private:
    template <class T>
    void _SetPositional(T& list) {
        if (!fInfos.fOptionsWanted) return;
        auto* option = new Private::CommandLineParser::VArgOption<T>(u' ', VString(), VString(), list);
        option->fRequiresValue = false;
        delete fInfos.fPositional;
        fInfos.fPositional = option;
    }
    bool _FindValue(size_t& ioNext, bool& ioOptionsEnded, VString& outValue) const;
    // 0 when the value may go on, 1 when standard input could not be read.
    int32_t _ApplyStandardInput(const VString& name, VString& ioValue, bool& ioRead, VString& ioKept) const;

    Private::CommandLineParser::StOptionsInfos fInfos;
};

}  // namespace nuxo
