// The declared command-line entries shown to people and tools: the usage text, the JSON export and
// the OPTIONS section of a manual page. Column widths of the usage text are fixed: names fill 29
// columns and descriptions start in column 30, wrapped at 49 characters.
#include <unistd.h>

#include <cstdio>

#include "nuxo/StStringConverter.h"
#include "nuxo/VCommandLineParser.h"

namespace nuxo {

using Private::CommandLineParser::StOptionsInfos;
using Private::CommandLineParser::VOptionBase;

namespace {

const char* const kGreen = "\x1b[0;32m";
const char* const kYellow = "\x1b[0;33m";
const char* const kReset = "\x1b[0m";

void AppendSpaces(VString& ioText, int32_t count) {
    for (int32_t i = 0; i < count; ++i) ioText.AppendUniChar(u' ');
}

VString Without(const VString& text, bool lineFeeds) {
    VString result;
    for (int32_t i = 0; i < text.GetLength(); ++i) {
        UniChar c = text.GetCPointer()[i];
        if (c == u'\t' || (lineFeeds && c == u'\n')) continue;
        result.AppendUniChar(c);
    }
    return result;
}

bool IsDelimiter(UniChar c) { return c == u' ' || c == u'.' || c == u'\r' || c == u'\n' || c == u'\t'; }

// Breaks at the last delimiter that keeps a line within the limit; the delimiter at a break is
// dropped, and a word longer than the limit stays whole.
void Wrap(const VString& text, int32_t limit, int32_t indentation, VString& ioOut) {
    const UniChar* t = text.GetCPointer();
    int32_t length = text.GetLength();
    int32_t start = 0;
    int32_t candidate = -1;
    auto breakAt = [&](int32_t at) {
        ioOut.AppendUniChars(t + start, at - start).AppendUniChar(u'\n');
        AppendSpaces(ioOut, indentation);
        start = at + 1;
    };
    for (int32_t k = 0; k < length; ++k) {
        if (!IsDelimiter(t[k])) continue;
        if (k - start <= limit) {
            if (t[k] == u'\n') {
                breakAt(k);
                candidate = -1;
            } else {
                candidate = k;
            }
        } else if (candidate >= 0) {
            breakAt(candidate);
            candidate = k;
        } else {
            breakAt(k);
        }
    }
    if (start < length) ioOut.AppendUniChars(t + start, length - start);
}

void AppendOptionLine(VString& out, bool colored, UniChar shortName, const VString& longName,
                      const VString& description, bool requiresValue) {
    if (colored) out.AppendCString(kGreen);
    bool hasShort = shortName != u' ' && shortName != 0;
    if (hasShort) {
        out.AppendCString("  -").AppendUniChar(shortName);
        if (!longName.IsEmpty()) out.AppendCString(", ");
    } else {
        AppendSpaces(out, 6);
    }
    if (!longName.IsEmpty()) {
        out.AppendCString("--").AppendString(longName);
        if (requiresValue) out.AppendCString("=VALUE");
        int32_t n = longName.GetLength() + (requiresValue ? 15 : 9);
        if (n > 29) {
            out.AppendUniChar(u'\n');
            AppendSpaces(out, 29);
        } else {
            AppendSpaces(out, 30 - n);
        }
    } else if (hasShort && requiresValue) {
        out.AppendCString(" VALUE");
        AppendSpaces(out, 14);
    } else {
        AppendSpaces(out, requiresValue ? 14 : 20);
    }
    if (colored) out.AppendCString(kReset);
    if (description.GetLength() <= 50)
        out.AppendString(description);
    else
        Wrap(description, 49, 29, out);
    out.AppendUniChar(u'\n');
}

VString JSONBody(const VString& text) {
    VString body;
    text.GetJSONString(body);
    return body;
}

void Indent(VString& out, int32_t depth) {
    for (int32_t i = 0; i < depth; ++i) out.AppendUniChar(u'\t');
}

}  // namespace

void StOptionsInfos::BuildHelpUsage(const VString& programName, bool colored, VString& out) const {
    out.AppendCString("Usage: ").AppendString(programName).AppendCString(" [OPTION]...");
    if (fPositional != nullptr) out.AppendCString(" [FILE]...");
    out.AppendUniChar(u'\n');

    if (!fEntries.empty() && fEntries.front()->IsOption()) {
        const VOptionBase* firstShown = nullptr;
        for (const VOptionBase* entry : fEntries) {
            if (!entry->fHidden) {
                firstShown = entry;
                break;
            }
        }
        if (firstShown != nullptr && firstShown->IsOption()) out.AppendUniChar(u'\n');
    }

    for (const VOptionBase* entry : fEntries) {
        if (entry->fHidden) continue;
        VString description = Without(entry->fDescription, false);
        if (entry->IsOption()) {
            AppendOptionLine(out, colored, entry->fShortName, entry->fLongName, description, entry->fRequiresValue);
            continue;
        }
        if (description.IsEmpty()) continue;
        if (colored) out.AppendCString(kYellow);
        if (description.GetLength() < 80)
            out.AppendString(description);
        else
            Wrap(description, 79, 0, out);
        if (colored) out.AppendCString(kReset);
        out.AppendUniChar(u'\n');
    }

    if (fLongNames.find(VString("help")) == fLongNames.end()) {
        UniChar shortName = fShortNames.count(u'h') == 0 ? u'h' : u' ';
        AppendOptionLine(out, colored, shortName, VString("help"), VString("Display the help and exit"), false);
    }
}

void StOptionsInfos::HelpUsage(const VString& programName) const {
    VString text;
    BuildHelpUsage(programName, isatty(STDOUT_FILENO) != 0, text);
    StStringConverter<char> utf8(text, VTC_UTF_8, eCRM_NONE);
    if (utf8.GetSize() > 0) fwrite(utf8.GetCPointer(), 1, utf8.GetSize(), stdout);
}

void VCommandLineParser::ExportAsJSON(VString& outText) const {
    VString& out = outText;
    out.Clear();
    out.AppendCString("{\n");
    Indent(out, 1);
    out.AppendCString("\"arguments\": {\n");
    Indent(out, 2);
    out.AppendCString("\"count\": ").AppendLong8(int64_t(fInfos.fArguments.size())).AppendCString(",\n");
    Indent(out, 2);
    out.AppendCString("\"values\": [\n");
    for (size_t i = 0; i < fInfos.fArguments.size(); ++i) {
        Indent(out, 3);
        out.AppendUniChar(u'"').AppendString(JSONBody(fInfos.fArguments[i])).AppendUniChar(u'"');
        out.AppendCString(i + 1 < fInfos.fArguments.size() ? ",\n" : "\n");
    }
    Indent(out, 2);
    out.AppendCString("]\n");
    Indent(out, 1);
    out.AppendCString("},\n");
    Indent(out, 1);
    out.AppendCString("\"options\": {\n");
    Indent(out, 2);
    out.AppendCString("\"count\": ").AppendLong8(int64_t(fInfos.fEntries.size())).AppendCString(",\n");
    Indent(out, 2);
    out.AppendCString("\"values\": [\n");
    for (size_t i = 0; i < fInfos.fEntries.size(); ++i) {
        const VOptionBase* entry = fInfos.fEntries[i];
        std::vector<VString> members;
        if (entry->IsOption()) {
            if (entry->HasShortName())
                members.push_back(VString("\"shortName\": \"").AppendUniChar(entry->fShortName).AppendUniChar(u'"'));
            if (!entry->fLongName.IsEmpty())
                members.push_back(VString("\"longName\": \"").AppendString(entry->fLongName).AppendUniChar(u'"'));
            if (entry->fRequiresValue) members.push_back(VString("\"requiresValue\": true"));
            members.push_back(
                VString("\"description\": \"").AppendString(JSONBody(entry->fDescription)).AppendUniChar(u'"'));
        } else {
            members.push_back(
                VString("\"paragraph\": \"").AppendString(JSONBody(entry->fDescription)).AppendUniChar(u'"'));
        }
        Indent(out, 3);
        out.AppendCString("{\n");
        for (size_t m = 0; m < members.size(); ++m) {
            Indent(out, 4);
            out.AppendString(members[m]).AppendCString(m + 1 < members.size() ? ",\n" : "\n");
        }
        Indent(out, 3);
        out.AppendCString(i + 1 < fInfos.fEntries.size() ? "},\n" : "}\n");
    }
    Indent(out, 2);
    out.AppendCString("]\n");
    Indent(out, 1);
    out.AppendCString("}\n");
    out.AppendCString("}\n");
}

void VCommandLineParser::ExportAsManPage(VString& ioText) const {
    ioText.AppendCString(".SH OPTIONS\n");
    bool optionWritten = false;
    for (const VOptionBase* entry : fInfos.fEntries) {
        if (entry->fHidden) continue;
        if (!entry->IsOption()) {
            if (!optionWritten) continue;
            ioText.AppendCString(".SS \"")
                .AppendString(JSONBody(Without(entry->fDescription, true)))
                .AppendCString("\"\n");
            continue;
        }
        ioText.AppendCString(".TP\n.BR ");
        if (entry->HasShortName()) {
            ioText.AppendCString("\\-").AppendUniChar(entry->fShortName);
            if (!entry->fLongName.IsEmpty())
                ioText.AppendCString(" \", \" ");
            else if (entry->fRequiresValue)
                ioText.AppendCString(" \\fIVALUE\\fR");
        }
        if (!entry->fLongName.IsEmpty()) {
            ioText.AppendCString("\\-\\-").AppendString(entry->fLongName);
            if (entry->fRequiresValue) ioText.AppendCString("=\\fIVALUE\\fR");
        }
        ioText.AppendUniChar(u'\n').AppendString(Without(entry->fDescription, true)).AppendUniChar(u'\n');
        optionWritten = true;
    }
}

void VCommandLineParser::PrintAllArguments(bool toStandardError) const {
    VString text;
    ExportAsJSON(text);
    FILE* stream = toStandardError ? stderr : stdout;
    StStringConverter<char> utf8(text, VTC_UTF_8, eCRM_NONE);
    if (utf8.GetSize() > 0) fwrite(utf8.GetCPointer(), 1, utf8.GetSize(), stream);
    fputc('\n', stream);
    fflush(stream);
}

}  // namespace nuxo
