// The system's type declarations on Linux: a table of the standard public type identifiers with
// their descriptions, extensions, classic four-character types and parents, which public file
// kinds are built from, and the conformance of one identifier to another through the parents.
// An extension or four-character type the table does not know has no kind, as an undeclared
// dynamic type has none elsewhere. The table's rows are ordered by identifier only for reading.
#include <cerrno>
#include <string>
#include <sys/stat.h>

#include "nuxo/VFile.h"
#include "nuxo/VFileKind.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

namespace {

struct TypeDeclaration {
    const char* fIdentifier;
    const char* fDescription;
    const char* fExtensions;  // comma-separated, the preferred one first
    const char* fOsTypes;     // comma-separated four-character texts
    const char* fParents;     // comma-separated
};

const TypeDeclaration kDeclarations[] = {
    {"com.adobe.pdf", "PDF document", "pdf", "PDF ", "public.data,public.composite-content"},
    {"com.adobe.photoshop-image", "Photoshop image", "psd", "8BPS", "public.image"},
    {"com.apple.quicktime-movie", "QuickTime movie", "mov,qt", "MooV", "public.movie"},
    {"com.compuserve.gif", "GIF image", "gif", "GIFf", "public.image"},
    {"com.microsoft.bmp", "Windows bitmap image", "bmp,dib", "BMP ,BMPf", "public.image"},
    {"com.microsoft.excel.xls", "Microsoft Excel workbook", "xls", "XLS8", "public.data,public.composite-content"},
    {"com.microsoft.ico", "Windows icon image", "ico", "ICO ", "public.image"},
    {"com.microsoft.waveform-audio", "Waveform audio", "wav,wave", "WAVE", "public.audio"},
    {"com.microsoft.word.doc", "Microsoft Word document", "doc", "W8BN", "public.data,public.composite-content"},
    {"com.netscape.javascript-source", "JavaScript script", "js,jscript,javascript", "", "public.script"},
    {"org.7-zip.7-zip-archive", "7-Zip archive", "7z", "", "public.archive,public.data"},
    {"org.gnu.gnu-zip-archive", "gzip archive", "gz,gzip", "", "public.archive,public.data"},
    {"org.oasis-open.opendocument.spreadsheet", "OpenDocument spreadsheet", "ods", "", "public.zip-archive,public.composite-content"},
    {"org.oasis-open.opendocument.text", "OpenDocument text", "odt", "", "public.zip-archive,public.composite-content"},
    {"org.openxmlformats.spreadsheetml.sheet", "Office Open XML spreadsheet", "xlsx", "", "public.zip-archive,public.composite-content"},
    {"org.openxmlformats.wordprocessingml.document", "Office Open XML document", "docx", "", "public.zip-archive,public.composite-content"},
    {"org.webmproject.webp", "WebP image", "webp", "", "public.image"},
    {"public.aiff-audio", "AIFF audio", "aiff,aif", "AIFF", "public.audio"},
    {"public.archive", "archive", "", "", "public.data"},
    {"public.audio", "audio", "", "", "public.audiovisual-content"},
    {"public.audiovisual-content", "audiovisual content", "", "", "public.data,public.content"},
    {"public.avi", "AVI movie", "avi,vfw", "VfW ", "public.movie"},
    {"public.bzip2-archive", "bzip2 archive", "bz2,bzip2", "", "public.archive,public.data"},
    {"public.c-header", "C header", "h", "", "public.source-code"},
    {"public.c-plus-plus-source", "C++ source", "cpp,cp,cc,cxx,c++", "", "public.source-code"},
    {"public.c-source", "C source", "c", "", "public.source-code"},
    {"public.comma-separated-values-text", "comma-separated values", "csv", "", "public.delimited-values-text"},
    {"public.composite-content", "composite content", "", "", "public.content"},
    {"public.content", "content", "", "", ""},
    {"public.css", "CSS style sheet", "css", "", "public.plain-text"},
    {"public.data", "data", "", "", "public.item"},
    {"public.delimited-values-text", "delimited values", "", "", "public.text"},
    {"public.directory", "directory", "", "", "public.item"},
    {"public.executable", "executable", "", "", "public.item"},
    {"public.folder", "folder", "", "", "public.directory"},
    {"public.font", "font", "", "", "public.data,public.content"},
    {"public.heic", "HEIC image", "heic", "", "public.image"},
    {"public.html", "HTML document", "html,htm,shtml", "HTML", "public.text"},
    {"public.image", "image", "", "", "public.data,public.content"},
    {"public.item", "item", "", "", ""},
    {"public.jpeg", "JPEG image", "jpeg,jpg,jpe", "JPEG", "public.image"},
    {"public.json", "JSON document", "json", "", "public.text"},
    {"public.log", "log", "log", "", "public.plain-text"},
    {"public.movie", "movie", "", "", "public.audiovisual-content"},
    {"public.mp3", "MP3 audio", "mp3", "MPG3,Mp3 ", "public.audio"},
    {"public.mpeg-4", "MPEG-4 movie", "mp4,mpeg4", "mpg4", "public.movie"},
    {"public.opentype-font", "OpenType font", "otf", "OTTO", "public.font"},
    {"public.plain-text", "plain text", "txt,text", "TEXT", "public.text"},
    {"public.png", "PNG image", "png", "PNGf", "public.image"},
    {"public.python-script", "Python script", "py", "", "public.script"},
    {"public.rtf", "rich text", "rtf", "RTF ", "public.text"},
    {"public.script", "script", "", "", "public.source-code"},
    {"public.shell-script", "shell script", "sh,command", "", "public.script"},
    {"public.source-code", "source code", "", "", "public.plain-text"},
    {"public.svg-image", "SVG image", "svg,svgz", "", "public.image,public.xml"},
    {"public.symlink", "symbolic link", "", "", "public.item"},
    {"public.tab-separated-values-text", "tab-separated values", "tsv", "", "public.delimited-values-text"},
    {"public.tar-archive", "tar archive", "tar", "", "public.archive,public.data"},
    {"public.text", "text", "", "", "public.data,public.content"},
    {"public.tiff", "TIFF image", "tiff,tif", "TIFF", "public.image"},
    {"public.truetype-ttf-font", "TrueType font", "ttf", "tfil", "public.font"},
    {"public.utf16-plain-text", "Unicode text (UTF-16)", "", "utxt", "public.plain-text"},
    {"public.utf8-plain-text", "Unicode text (UTF-8)", "", "", "public.plain-text"},
    {"public.xml", "XML document", "xml", "", "public.text"},
    {"public.yaml", "YAML document", "yaml,yml", "", "public.text"},
    {"public.zip-archive", "zip archive", "zip", "ZIP ", "public.archive,public.data"},
};

std::vector<VString> Split(const char* list) {
    std::vector<VString> items;
    std::string text(list);
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (comma > start) items.emplace_back(text.substr(start, comma - start).c_str());
        start = comma + 1;
    }
    return items;
}

bool InList(const char* list, const VString& item, bool exact) {
    for (const VString& candidate : Split(list)) {
        if (exact ? candidate.EqualToStringRaw(item) : candidate.EqualToString(item, false)) return true;
    }
    return false;
}

const TypeDeclaration* FindDeclaration(const VString& identifier) {
    for (const TypeDeclaration& d : kDeclarations) {
        if (VString(d.fIdentifier).CompareToStringRawCase(identifier) == 0) return &d;
    }
    return nullptr;
}

// The preferred identifier for an extension: the first row that lists it first, else the first
// row that lists it at all.
const TypeDeclaration* FindByExtension(const VString& extension) {
    if (extension.IsEmpty()) return nullptr;
    const TypeDeclaration* any = nullptr;
    for (const TypeDeclaration& d : kDeclarations) {
        std::vector<VString> extensions = Split(d.fExtensions);
        if (!extensions.empty() && extensions.front().EqualToString(extension, false)) return &d;
        if (any == nullptr && InList(d.fExtensions, extension, false)) any = &d;
    }
    return any;
}

// The parents of an identifier as the registry knows them (a program's own kinds included), or
// as the table declares them when there is no registry.
std::vector<VString> ParentsOf(const VString& identifier) {
    std::vector<VString> parents;
    VFileKind* kind = VFileKindManager::sManager != nullptr ? VFileKindManager::sManager->RetainFileKind(identifier)
                                                            : XMacFile::CreatePublicFileKind(identifier);
    if (kind != nullptr) {
        kind->GetParentIDs(parents);
        kind->Release();
    }
    return parents;
}

}  // namespace

VFileKind* XMacFile::CreatePublicFileKind(const VString& identifier) {
    const TypeDeclaration* d = FindDeclaration(identifier);
    if (d == nullptr) return nullptr;
    // Kinds built from declarations carry no four-character types; those only lead to them.
    return VFileKind::Create(VString(d->fIdentifier), std::vector<VString>(), VString(d->fDescription),
                             Split(d->fExtensions), Split(d->fParents), true);
}

VFileKind* XMacFile::CreatePublicFileKindFromExtension(const VString& extension) {
    const TypeDeclaration* d = FindByExtension(extension);
    return d != nullptr ? CreatePublicFileKind(VString(d->fIdentifier)) : nullptr;
}

VFileKind* XMacFile::CreatePublicFileKindFromOsKind(const VString& osKind) {
    // The type is the text's first four UTF-8 bytes, compared as text: "TEXT" is 'TEXT'.
    std::string bytes;
    StringToPosixBytes(osKind, bytes);
    if (bytes.empty()) return nullptr;
    VString code(bytes.substr(0, 4).c_str());
    for (const TypeDeclaration& d : kDeclarations) {
        if (InList(d.fOsTypes, code, true)) return CreatePublicFileKind(VString(d.fIdentifier));
    }
    return nullptr;
}

bool XMacFile::IsFileKindConformsTo(const VFileKind& kind, const VFileKind& other) {
    const VString& target = other.GetIdentifier();
    if (target.IsEmpty()) return false;
    std::vector<VString> pending{kind.GetIdentifier()};
    std::vector<VString> seen;
    bool first = true;
    while (!pending.empty() && seen.size() < 256) {  // declarations may loop: each is visited once
        VString identifier = pending.back();
        pending.pop_back();
        // Identifiers are ASCII and match ignoring case.
        if (identifier.CompareToStringRawCase(target) == 0) return true;
        bool visited = false;
        for (const VString& s : seen) visited = visited || s.CompareToStringRawCase(identifier) == 0;
        if (visited) continue;
        seen.push_back(identifier);
        std::vector<VString> parents;
        if (first) {
            kind.GetParentIDs(parents);  // the kind's own declaration, which may not be registered
        } else {
            parents = ParentsOf(identifier);
        }
        first = false;
        pending.insert(pending.end(), parents.begin(), parents.end());
    }
    return false;
}

VError XMacFile::GetUTIString(VString& outIdentifier) const {
    outIdentifier.Clear();
    struct stat st;
    if (::stat(fPosixPath.c_str(), &st) != 0) return MakePosixError(errno);
    if (S_ISDIR(st.st_mode)) {
        outIdentifier = VString("public.folder");
        return VE_OK;
    }
    VString extension;
    if (fOwner != nullptr) fOwner->GetExtension(extension);
    const TypeDeclaration* d = FindByExtension(extension);
    outIdentifier = VString(d != nullptr ? d->fIdentifier : "public.data");
    return VE_OK;
}

VError XMacFile::ConformsTo(const VFileKind& kind, bool* outConforms) const {
    *outConforms = false;
    VString extension;
    if (fOwner != nullptr) fOwner->GetExtension(extension);
    if (!kind.IsPublic()) {
        // A program's own kind is told by the extension alone.
        *outConforms = kind.MatchExtension(extension);
        return VE_OK;
    }
    VString identifier;
    VError err = GetUTIString(identifier);
    if (err != VE_OK) return err;
    VRefPtr<VFileKind> own = VRefPtr<VFileKind>::Adopt(
        VFileKindManager::sManager != nullptr ? VFileKindManager::sManager->RetainFileKind(identifier)
                                              : CreatePublicFileKind(identifier));
    *outConforms = own.Get() != nullptr && IsFileKindConformsTo(*own, kind);
    if (!*outConforms && !extension.IsEmpty()) *outConforms = kind.MatchExtension(extension);
    return VE_OK;
}

}  // namespace nuxo
