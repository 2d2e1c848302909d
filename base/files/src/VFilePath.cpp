// Native path text algebra: setting with the validity rule, queries, changes and "::" resolution.
// A valid path as stored holds no parent step, no U+0000 and no component "." or "..": such a
// component would step up once the text reaches the system, behind the back of a confinement test
// made on the native text.
#include "nuxo/VFilePath.h"

#include <string>
#include <vector>

#include "nuxo/VErrorBase.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VURL.h"

namespace nuxo {

namespace {

constexpr UniChar kSep = u':';

std::u16string Units(const VString& s) { return std::u16string(s.GetCPointer(), size_t(s.GetLength())); }

void Assign(VString& s, const std::u16string& u) { s.FromUniString(u.data(), VIndex(u.size())); }

// Index of the start of the last component (for a folder path, the one before the final ':').
size_t LastComponentStart(const std::u16string& t, bool folder) {
    size_t end = folder ? t.size() - 1 : t.size();
    if (end == 0) return 0;
    size_t sep = t.find_last_of(kSep, end - 1);
    return sep == std::u16string::npos ? 0 : sep + 1;
}

// The extension of a component: the text after its last '.', empty when none or when it ends with '.'.
std::u16string ExtensionOf(const std::u16string& component) {
    size_t dot = component.find_last_of(u'.');
    if (dot == std::u16string::npos) return std::u16string();
    return component.substr(dot + 1);
}

// Replaces, removes or appends the extension of one component.
std::u16string WithExtension(const std::u16string& component, const std::u16string& extension) {
    size_t dot = component.find_last_of(u'.');
    if (extension.empty()) return dot == std::u16string::npos ? component : component.substr(0, dot);
    if (dot == std::u16string::npos) return component + u"." + extension;
    return component.substr(0, dot + 1) + extension;
}

bool HasDotComponent(const std::u16string& t) {
    size_t start = 0;
    while (start <= t.size()) {
        size_t sep = t.find(kSep, start);
        size_t end = sep == std::u16string::npos ? t.size() : sep;
        std::u16string_view c(t.data() + start, end - start);
        if (c == u"." || c == u"..") return true;
        if (sep == std::u16string::npos) break;
        start = sep + 1;
    }
    return false;
}
}  // namespace

VFilePath::VFilePath(const VString& fullPath, FilePathStyle style, bool flag) { FromFullPath(fullPath, style, flag); }

VFilePath::VFilePath(const VFilePath& base, const VString& relativePath, FilePathStyle style, bool flag) {
    FromRelativePath(base, relativePath, style, flag);
}

VFilePath::~VFilePath() = default;

bool VFilePath::_Validate() {
    fIsValid = false;
    if (fPath.IsEmpty()) return false;
    std::u16string t = Units(fPath);
    if (t.find(u'\0') != std::u16string::npos) return false;
    if (t[0] == kSep) return false;
    fIsValid = _ResolveRelative(fPath) && !HasDotComponent(Units(fPath));
    return fIsValid;
}

bool VFilePath::FromFilePath(const VFilePath& other) {
    if (&other != this) {
        fPath.FromString(other.fPath);
        fIsValid = other.fIsValid;
    }
    return fIsValid;
}

bool VFilePath::FromFullPath(const VString& fullPath, FilePathStyle style, bool flag) {
    (void)flag;
    fPath.FromString(fullPath);
    if (style == FPS_POSIX) VURL::Convert(fPath, eURL_POSIX_STYLE, eURL_HFS_STYLE, false);
    return _Validate();
}

bool VFilePath::FromRelativePath(const VFilePath& base, const VString& relativePath, FilePathStyle style, bool flag) {
    VString text;
    if (style == FPS_SYSTEM) {
        text.FromString(base.fPath);
        text.AppendString(relativePath);
    } else if (style == FPS_POSIX) {
        VString relative(relativePath);
        if (!flag) {
            if (relative.IsEmpty() || relative.GetUniChar(1) != u'/') {
                VURL::Convert(relative, eURL_POSIX_STYLE, eURL_HFS_STYLE, true);
                text.FromString(base.fPath);
                text.AppendString(relative);
            } else {
                VURL::Convert(relative, eURL_POSIX_STYLE, eURL_HFS_STYLE, false);
                text.FromString(relative);
            }
        } else if (base.IsValid() && base.IsFolder()) {
            // Always below the base: leading slashes do not make the text absolute, nor a parent step.
            VIndex skip = 0;
            while (skip < relative.GetLength() && relative.GetUniChar(skip + 1) == u'/') ++skip;
            if (skip > 0) relative.Remove(1, skip);
            VURL::Convert(relative, eURL_POSIX_STYLE, eURL_HFS_STYLE, true);
            text.FromString(base.fPath);
            text.AppendString(relative);
            // Runs of slashes and ".." become parent steps: whatever the spelling, a result that
            // is not inside the base is refused, since file systems rely on this mode as their fence.
            fPath.FromString(text);
            if (_Validate() && IsSameOrChildOf(base)) return true;
            Clear();
            return false;
        }
    } else {
        // Unknown styles leave the path as it is.
        return fIsValid;
    }
    fPath.FromString(text);
    return _Validate();
}

bool VFilePath::FromRelativePath(const VFolder& base, const VString& relativePath, FilePathStyle style, bool flag) {
    return FromRelativePath(base.GetPath(), relativePath, style, flag);
}

void VFilePath::Clear() {
    fPath.Clear();
    fIsValid = false;
}

void VFilePath::GetPosixPath(VString& outPath) const {
    outPath.Clear();
    if (!fIsValid) return;
    outPath.FromString(fPath);
    VURL::Convert(outPath, eURL_HFS_STYLE, eURL_POSIX_STYLE, false);
}

bool VFilePath::IsFile() const { return fIsValid && !fPath.IsEmpty() && fPath.GetUniChar(fPath.GetLength()) != kSep; }

bool VFilePath::IsFolder() const { return fIsValid && !fPath.IsEmpty() && fPath.GetUniChar(fPath.GetLength()) == kSep; }

bool VFilePath::HasParent() const {
    if (!fIsValid || fPath.GetLength() <= 1) return false;
    return fPath.FindUniChar(kSep, fPath.GetLength() - 1, true) > 0;
}

bool VFilePath::GetParent(VFilePath& outParent) const {
    outParent.Clear();
    if (!fIsValid || fPath.IsEmpty()) return false;
    std::u16string t = Units(fPath);
    size_t start = LastComponentStart(t, t.back() == kSep);
    if (start == 0) return false;
    Assign(outParent.fPath, t.substr(0, start));
    outParent.fIsValid = true;
    return true;
}

bool VFilePath::GetFolder(VFilePath& outFolder) const {
    outFolder.Clear();
    if (!fIsValid || fPath.IsEmpty()) return false;
    if (IsFolder()) {
        outFolder.FromFilePath(*this);
        return true;
    }
    std::u16string t = Units(fPath);
    size_t sep = t.find_last_of(kSep);
    if (sep == std::u16string::npos) return false;
    Assign(outFolder.fPath, t.substr(0, sep + 1));
    outFolder.fIsValid = true;
    return true;
}

void VFilePath::GetFileName(VString& outName, bool withExtension) const {
    outName.Clear();
    if (!IsFile()) return;
    std::u16string t = Units(fPath);
    std::u16string name = t.substr(LastComponentStart(t, false));
    if (!withExtension) {
        std::u16string extension = ExtensionOf(name);
        if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    }
    Assign(outName, name);
}

void VFilePath::GetFolderName(VString& outName, bool withExtension) const {
    outName.Clear();
    if (!IsFolder()) return;
    std::u16string t = Units(fPath);
    size_t start = LastComponentStart(t, true);
    if (start == 0) {  // a volume root keeps its colon
        Assign(outName, t);
        return;
    }
    std::u16string name = t.substr(start, t.size() - 1 - start);
    if (!withExtension) {
        std::u16string extension = ExtensionOf(name);
        if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    }
    Assign(outName, name);
}

void VFilePath::GetName(VString& outName) const {
    std::u16string t = Units(fPath);
    if (t.empty()) {
        outName.Clear();
        return;
    }
    bool folder = t.back() == kSep;
    size_t start = LastComponentStart(t, folder);
    Assign(outName, t.substr(start, t.size() - start - (folder ? 1 : 0)));
}

void VFilePath::GetExtension(VString& outExtension) const {
    std::u16string t = Units(fPath);
    bool folder = fIsValid && !t.empty() && t.back() == kSep;
    size_t start = LastComponentStart(t, folder);
    std::u16string component = t.substr(start, t.size() - start - (folder ? 1 : 0));
    Assign(outExtension, ExtensionOf(component));
}

bool VFilePath::MatchExtension(const VString& extension, bool diacritical) const {
    // Compared as the current task's language sees text: without diacritical, "TXT" and "txt"
    // match, and so do accented and plain letters, beyond A to Z.
    VString suffix;
    suffix.AppendUniChar(u'.');
    suffix.AppendString(extension);
    if (IsFolder()) suffix.AppendUniChar(kSep);
    return fPath.EndsWith(suffix, diacritical);
}

int32_t VFilePath::GetDepth() const {
    if (!fIsValid || fPath.IsEmpty()) return 0;
    int32_t separators = 0;
    const UniChar* p = fPath.GetCPointer();
    for (VIndex i = 0; i < fPath.GetLength(); ++i) {
        if (p[i] == kSep) ++separators;
    }
    return IsFolder() ? separators : separators + 1;
}

bool VFilePath::IsChildOf(const VFilePath& folder) const {
    return fIsValid && folder.IsFolder() && fPath.BeginsWithRawString(folder.fPath) &&
           !fPath.EqualToStringRaw(folder.fPath);
}

bool VFilePath::IsChildOfRawPath(const VFilePath& folder) const { return IsChildOf(folder); }

bool VFilePath::IsSameOrChildOf(const VFilePath& folder) const {
    return fIsValid && folder.IsFolder() && fPath.BeginsWithRawString(folder.fPath);
}

bool VFilePath::_GetRelativePath(const VFilePath& base, VString& outRest) const {
    if (!base.IsFolder() || !fPath.BeginsWithRawString(base.fPath)) return false;
    fPath.GetSubString(base.fPath.GetLength() + 1, fPath.GetLength() - base.fPath.GetLength(), outRest);
    return true;
}

bool VFilePath::GetRelativePath(const VFilePath& base, VString& outRelative) const {
    if (_GetRelativePath(base, outRelative)) return true;
    outRelative.FromString(fPath);
    return false;
}

bool VFilePath::GetRelativePosixPath(const VFilePath& base, VString& outRelative) const {
    if (_GetRelativePath(base, outRelative)) {
        VURL::Convert(outRelative, eURL_HFS_STYLE, eURL_POSIX_STYLE, true);
        return true;
    }
    GetPosixPath(outRelative);
    return false;
}

VFilePath& VFilePath::ToParent() {
    if (!fIsValid) return *this;
    VFilePath parent;
    GetParent(parent);
    fPath.FromString(parent.fPath);
    fIsValid = !fPath.IsEmpty();
    return *this;
}

VFilePath& VFilePath::ToFolder() {
    if (!fIsValid || IsFolder()) return *this;
    VFilePath folder;
    GetFolder(folder);
    fPath.FromString(folder.fPath);
    fIsValid = !fPath.IsEmpty();
    return *this;
}

// The appended name is checked by the validity rule: a name ".." must not step out of the folder.
VFilePath& VFilePath::ToSubFolder(const VString& name) {
    if (IsFolder()) {
        fPath.AppendString(name);
        fPath.AppendUniChar(kSep);
        _Validate();
    }
    return *this;
}

VFilePath& VFilePath::ToSubFile(const VString& name) {
    if (IsFolder()) {
        fPath.AppendString(name);
        _Validate();
    }
    return *this;
}

// A name or an extension is one component: a ':' would add parent steps and a '/' becomes a
// separator once the path reaches the system, both behind the back of the validity rule.
static bool RefuseNameWithSeparator(const VString& name) {
    if (name.FindUniChar(kSep, 1, false) == 0 && name.FindUniChar(u'/', 1, false) == 0) return false;
    VString copy(name);
    _ThrowError(VE_FILE_BAD_NAME, &copy);
    return true;
}

bool VFilePath::SetName(const VString& name) {
    if (RefuseNameWithSeparator(name)) return false;
    if (!fIsValid || fPath.IsEmpty()) return fIsValid;
    std::u16string t = Units(fPath);
    bool folder = t.back() == kSep;
    std::u16string text = t.substr(0, LastComponentStart(t, folder)) + Units(name);
    if (folder) text += kSep;
    Assign(fPath, text);
    return _Validate();
}

bool VFilePath::SetFileName(const VString& name, bool withExtension) {
    if (RefuseNameWithSeparator(name)) return false;
    if (!fIsValid || fPath.IsEmpty()) return fIsValid;
    std::u16string t = Units(fPath);
    if (t.back() == kSep) {
        Assign(fPath, t + Units(name));
        return _Validate();
    }
    size_t start = LastComponentStart(t, false);
    std::u16string text = t.substr(0, start) + Units(name);
    if (!withExtension) {
        std::u16string extension = ExtensionOf(t.substr(start));
        if (!extension.empty()) text += u"." + extension;
    }
    Assign(fPath, text);
    return _Validate();
}

bool VFilePath::SetFolderName(const VString& name, bool withExtension) {
    if (RefuseNameWithSeparator(name)) return false;
    if (!IsFolder()) return false;
    std::u16string t = Units(fPath);
    size_t start = LastComponentStart(t, true);
    std::u16string text = t.substr(0, start) + Units(name);
    if (!withExtension) {
        std::u16string extension = ExtensionOf(t.substr(start, t.size() - 1 - start));
        if (!extension.empty()) text += u"." + extension;
    }
    text += kSep;
    Assign(fPath, text);
    return _Validate();
}

void VFilePath::SetFileExtension(const VString& extension) {
    if (RefuseNameWithSeparator(extension)) return;
    std::u16string t = Units(fPath);
    size_t start = LastComponentStart(t, false);
    Assign(fPath, t.substr(0, start) + WithExtension(t.substr(start), Units(extension)));
}

void VFilePath::SetFolderExtension(const VString& extension) {
    if (RefuseNameWithSeparator(extension)) return;
    if (!IsFolder()) return;
    std::u16string t = Units(fPath);
    size_t start = LastComponentStart(t, true);
    std::u16string component = t.substr(start, t.size() - 1 - start);
    Assign(fPath, t.substr(0, start) + WithExtension(component, Units(extension)) + kSep);
}

void VFilePath::SetExtension(const VString& extension) {
    if (!fIsValid || fPath.IsEmpty()) return;
    if (IsFolder()) {
        SetFolderExtension(extension);
    } else {
        SetFileExtension(extension);
    }
}

void VFilePath::RemoveBlanks() { _RemoveBlanks(fPath); }

bool VFilePath::_CheckInvalidChars(const VString& path) {
    (void)path;
    return true;
}

bool VFilePath::_ResolveRelative(VString& ioPath) {
    std::u16string t = Units(ioPath);
    if (t.empty()) return true;
    if (t[0] == kSep) return false;
    bool changed = false;
    // Each "::" cancels the component before it, the leftmost first.
    for (;;) {
        size_t pair = t.find(u"::");
        if (pair == std::u16string::npos || pair == 0) break;
        size_t start = t.find_last_of(kSep, pair - 1);
        start = start == std::u16string::npos ? 0 : start + 1;
        t.erase(start, pair + 2 - start);
        changed = true;
        if (!t.empty() && t[0] == kSep) break;
    }
    if (changed) Assign(ioPath, t);
    return t.empty() || t[0] != kSep;
}

bool VFilePath::ResolveRelativePosix(VString& ioPath) {
    std::u16string t = Units(ioPath);
    if (t.find(u"//") != std::u16string::npos) return false;
    // Components with their '/': after the first one, "./" vanishes and "../" cancels the
    // component before it; a "../" never cancels another, so leading steps stay.
    std::vector<std::u16string> kept;
    size_t start = 0;
    bool first = true;
    while (start < t.size()) {
        size_t slash = t.find(u'/', start);
        size_t end = slash == std::u16string::npos ? t.size() : slash + 1;
        std::u16string part = t.substr(start, end - start);
        start = end;
        if (!first && part == u"./") continue;
        if (!first && part == u"../" && !kept.empty() && kept.back() != u"../") {
            kept.pop_back();
            continue;
        }
        kept.push_back(part);
        first = false;
    }
    std::u16string out;
    for (const auto& part : kept) out += part;
    if (out != t) Assign(ioPath, out);
    return true;
}

void VFilePath::_RemoveBlanks(VString& ioPath) {
    std::u16string t = Units(ioPath);
    auto isSpace = [](UniChar c) { return VIntlMgr::IsSpace(c, false); };
    size_t first = 0;
    while (first < t.size() && isSpace(t[first])) ++first;
    size_t last = t.size();
    while (last > first && isSpace(t[last - 1])) --last;
    t = t.substr(first, last - first);
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != kSep) continue;
        size_t after = i + 1;
        while (after < t.size() && isSpace(t[after])) ++after;
        t.erase(i + 1, after - (i + 1));
        size_t before = i;
        while (before > 1 && isSpace(t[before - 1])) --before;  // the first character stays
        t.erase(before, i - before);
        i = before;
    }
    if (t != Units(ioPath)) Assign(ioPath, t);
}

}  // namespace nuxo
