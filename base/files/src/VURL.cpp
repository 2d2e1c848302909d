// URL parsing, part access and rebuilding, percent encoding, and the path-style conversions.
// Part positions always index into fURL; every setter rebuilds the text and parses it again, so the
// positions never go stale. The UTF-8 of encoding and decoding is the file layer's, whose escape of
// bytes that are not UTF-8 lets a file URL carry any Linux path and give it back unchanged.
#include "nuxo/VURL.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "nuxo/VFilePath.h"
#include "nuxo/VFolder.h"
#include "nuxo/XMacFile.h"

namespace nuxo {

namespace {

std::u16string Units(const VString& s) { return std::u16string(s.GetCPointer(), size_t(s.GetLength())); }

void Assign(VString& s, const std::u16string& u) { s.FromUniString(u.data(), VIndex(u.size())); }

bool HasControlCharacter(const std::u16string& t) {
    for (char16_t c : t)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool IsHexDigit(UniChar c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(UniChar c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

bool IsURLCharacter(UniChar c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    static const char16_t kOthers[] = u":/?#[]@!$&'()*+,;=-._~%";
    for (const char16_t* p = kOthers; *p != 0; ++p) {
        if (*p == c) return true;
    }
    return false;
}

// The bytes written as escapes; built once per process for each of the two sets.
struct EncodeSet {
    bool fEscape[256];
    explicit EncodeSet(bool pathSet) {
        for (int b = 0; b < 256; ++b) fEscape[b] = b <= 0x1F || b >= 0x7F;
        for (const char* p = "<>\"#%{}|\\^` "; *p != 0; ++p) fEscape[uint8_t(*p)] = true;
        if (pathSet) {
            fEscape[uint8_t('[')] = true;
            fEscape[uint8_t(']')] = true;
        }
    }
};

const EncodeSet& GetEncodeSet(bool pathSet) {
    static const EncodeSet sPathSet(true);  // function statics: built once, guarded by the language
    static const EncodeSet sNetLocSet(false);
    return pathSet ? sPathSet : sNetLocSet;
}

void EncodeWithSet(VString& ioText, bool pathSet) { VURL::Encode(ioText, false, false, pathSet); }

bool AsciiEqualNoCase(const std::u16string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; ++i) {
        UniChar x = a[i];
        UniChar y = UniChar(uint8_t(b[i]));
        if (x >= 'A' && x <= 'Z') x = UniChar(x + 32);
        if (y >= 'A' && y <= 'Z') y = UniChar(y + 32);
        if (x != y) return false;
    }
    return i == a.size() && b[i] == 0;
}

}  // namespace

VURL::VURL(const VString& text, bool encoded) { FromString(text, encoded); }

VURL::VURL(const VString& pathText, EURLPathStyle style, const VString& base) { FromFilePath(pathText, style, base); }

VURL::VURL(const VFolder& folder, const VString& relativePath, EURLPathStyle style) {
    FromRelativePath(folder, relativePath, style);
}

VURL::VURL(const VFilePath& path) { FromFilePath(path); }

VURL::~VURL() = default;

// ---- Setting ----

void VURL::FromURL(const VURL& other) {
    if (&other != this) *this = other;
}

void VURL::FromString(const VString& text, bool encoded) {
    fURL.FromString(text);
    if (encoded && _ContainsOnlySafeCharacters(text)) {
        fEncodedURL.FromString(text);
    } else {
        fEncodedURL.Clear();
    }
    fIsValid = _BuildURLArray(fURL, false, fParts);
    if (encoded) _DecodeParts();
    // Escapes may spell such a character in the scheme too, or a "/" or ":" that would end the
    // scheme elsewhere once the URL is written out.
    if (fIsValid && encoded && fParts[e_Scheme].fLength > 0) {
        VString scheme;
        _GetPart(scheme, e_Scheme);
        std::u16string units = Units(scheme);
        if (HasControlCharacter(units) || units.find_first_of(u"/:") != std::u16string::npos) {
            for (auto& part : fParts) part = URLPart();
            fIsValid = false;
        }
    }
}

void VURL::FromString(const VString& text, const VString& base, bool encoded) {
    std::u16string t = Units(text);
    if (t.find(u"://") == std::u16string::npos) {
        if (!base.IsEmpty() && (t.empty() || t[0] != u'/')) t.insert(t.begin(), u'/');
        t = Units(base) + t;
    }
    VString joined;
    Assign(joined, t);
    FromString(joined, encoded);
}

void VURL::FromFilePath(const VFilePath& path) {
    VString posix;
    path.GetPosixPath(posix);
    if (posix.IsEmpty()) {
        Clear();
        return;
    }
    std::u16string p = Units(posix);
    std::u16string text;
    if (p.size() >= 2 && p[0] == u'/' && p[1] == u'/') {
        text = u"file:" + p;
    } else {
        text = u"file://";
        if (p[0] != u'/') text += u'/';
        text += p;
    }
    Assign(fURL, text);
    fEncodedURL.Clear();
    _Parse(true);
}

void VURL::FromFilePath(const VString& pathText, EURLPathStyle style, const VString& base) {
    VString path(pathText);
    if (style == eURL_WIN_STYLE) {
        WIN_to_POSIX(path);
    } else if (style == eURL_HFS_STYLE) {
        HFS_to_POSIX(path, true);
    }
    std::u16string p = Units(path);
    std::u16string text = Units(base);
    if (p.empty() || p[0] != u'/') {
        text += u'/';
        text += p;
    } else if (p.size() >= 2 && p[1] == u'/') {
        text += p.substr(2);
    } else {
        text += p;
    }
    Assign(fURL, text);
    fEncodedURL.Clear();
    _Parse(true);
}

void VURL::FromRelativePath(const VFolder& folder, const VString& relativePath, EURLPathStyle style) {
    VString relative(relativePath);
    VFilePath path;
    if (style == eURL_HFS_STYLE) {
        path.FromRelativePath(folder.GetPath(), relative, FPS_SYSTEM);
    } else {
        if (style == eURL_WIN_STYLE) WIN_to_POSIX(relative);
        path.FromRelativePath(folder.GetPath(), relative, FPS_POSIX);
    }
    FromFilePath(path);
}

void VURL::Clear() {
    fURL.Clear();
    fEncodedURL.Clear();
    for (auto& part : fParts) part = URLPart();
    fIsValid = false;
}

bool VURL::_Parse(bool pathOnly) {
    fIsValid = _BuildURLArray(fURL, pathOnly, fParts);
    return fIsValid;
}

bool VURL::_BuildURLArray(const VString& text, bool pathOnly, URLPart* parts) {
    for (int i = 0; i < e_PartCount; ++i) parts[i] = URLPart();
    std::u16string t = Units(text);
    if (t.empty()) return true;
    const size_t n = t.size();
    bool valid = false;
    size_t pathStart = 0;  // 0-based; n + 1 when the path is absent
    bool hasPath = true;
    size_t marker = t.find(u"://");
    bool schemeFound = false;
    if (marker != std::u16string::npos) {
        std::u16string before = t.substr(0, marker);
        schemeFound = before.find_first_of(u"/:") == std::u16string::npos;
        // A scheme with a NUL or a control character is no scheme any reader agrees on: the
        // URL is refused rather than read one way now and another once written out.
        if (schemeFound && HasControlCharacter(before)) return false;
    }
    if (schemeFound) {
        parts[e_Scheme] = URLPart{1, VIndex(marker)};
        size_t netStart = marker + 3;
        size_t slash = t.find(u'/', netStart);
        if (slash == std::u16string::npos) {
            parts[e_NetLoc] = URLPart{VIndex(netStart + 1), VIndex(n - netStart)};
            hasPath = false;
        } else {
            parts[e_NetLoc] = URLPart{VIndex(netStart + 1), VIndex(slash - netStart)};
            pathStart = slash + 1;
            valid = true;
        }
    }
    if (!hasPath) return valid;
    size_t pathEnd = n;
    if (!pathOnly && pathStart < n) {
        size_t semi = t.find(u';', pathStart);
        size_t question = t.find(u'?', pathStart);
        size_t hash = t.find(u'#', pathStart);
        pathEnd = std::min({semi, question, hash, n});
        if (semi != std::u16string::npos) {
            size_t end = std::min({t.find(u'?', semi + 1), t.find(u'#', semi + 1), n});
            parts[e_Params] = URLPart{VIndex(semi + 2), VIndex(end - semi - 1)};
        }
        if (question != std::u16string::npos) {
            size_t end = std::min({t.find(u';', question + 1), t.find(u'#', question + 1), n});
            parts[e_Query] = URLPart{VIndex(question + 2), VIndex(end - question - 1)};
        }
        if (hash != std::u16string::npos) parts[e_Fragment] = URLPart{VIndex(hash + 2), VIndex(n - hash - 1)};
    }
    parts[e_Path] = URLPart{VIndex(pathStart + 1), VIndex(pathEnd - pathStart)};
    return valid;
}

void VURL::_DecodeParts() {
    for (int i = e_Fragment; i >= e_Scheme; --i) {
        URLPart& part = fParts[i];
        if (part.fStart == 0 || part.fLength == 0) continue;
        VString piece;
        fURL.GetSubString(part.fStart, part.fLength, piece);
        Decode(piece);
        VIndex delta = piece.GetLength() - part.fLength;
        fURL.Replace(piece, part.fStart, part.fLength);
        part.fLength = piece.GetLength();
        // Every part after this one in the text moves, whatever its index: the query may come
        // before the parameters ("p?b;a").
        for (int j = 0; j < e_PartCount; ++j) {
            if (j != i && fParts[j].fStart > part.fStart) fParts[j].fStart += delta;
        }
    }
}

// ---- The whole URL ----

void VURL::GetAbsoluteURL(VString& outText, bool encoded) const {
    if (!encoded || fURL.EqualToUSASCIICString("about:blank")) {
        outText.FromString(fURL);
        return;
    }
    if (!fEncodedURL.IsEmpty()) {
        outText.FromString(fEncodedURL);
        return;
    }
    VString piece;
    outText.Clear();
    _GetPart(piece, e_Scheme);
    outText.AppendString(piece);
    outText.AppendString(VString("://"));
    GetNetworkLocation(piece, true);
    outText.AppendString(piece);
    outText.AppendUniChar(u'/');
    GetPath(piece, eURL_POSIX_STYLE, true);
    outText.AppendString(piece);
    GetQuery(piece, true);
    if (!piece.IsEmpty()) {
        outText.AppendUniChar(u'?');
        outText.AppendString(piece);
    }
    GetParameters(piece, true);
    if (!piece.IsEmpty()) {
        outText.AppendUniChar(u';');
        outText.AppendString(piece);
    }
    GetFragment(piece, true);
    if (!piece.IsEmpty()) {
        outText.AppendUniChar(u'#');
        outText.AppendString(piece);
    }
}

void VURL::GetRelativeURL(VString& outText, bool encoded) const {
    if (!encoded) {
        outText.FromString(fURL);
        return;
    }
    VString parts[e_PartCount];
    for (int i = 0; i < e_PartCount; ++i) {
        _GetPart(parts[i], EURLParts(i));
        EncodeWithSet(parts[i], true);
    }
    outText.Clear();
    if (!parts[e_Scheme].IsEmpty()) {
        outText.AppendString(parts[e_Scheme]);
        outText.AppendString(VString(parts[e_NetLoc].IsEmpty() ? ":///" : "://"));
    }
    if (!parts[e_NetLoc].IsEmpty()) {
        outText.AppendString(parts[e_NetLoc]);
        outText.AppendUniChar(u'/');
    }
    outText.AppendString(parts[e_Path]);
    static const char16_t kMarks[] = {0, 0, 0, u';', u'?', u'#'};
    for (int i = e_Params; i <= e_Fragment; ++i) {
        if (parts[i].IsEmpty()) continue;
        outText.AppendUniChar(kMarks[i]);
        outText.AppendString(parts[i]);
    }
}

// ---- Parts ----

void VURL::_GetPart(VString& outText, EURLParts part) const {
    outText.Clear();
    const URLPart& p = fParts[part];
    if (p.fStart == 0 || p.fLength == 0) return;
    fURL.GetSubString(p.fStart, p.fLength, outText);
}

void VURL::GetScheme(VString& outText) const { _GetPart(outText, e_Scheme); }

void VURL::GetNetworkLocation(VString& outText, bool encoded) const {
    _GetPart(outText, e_NetLoc);
    if (encoded) EncodeWithSet(outText, false);
}

void VURL::GetPath(VString& outText, EURLPathStyle style, bool encoded) const {
    _GetPart(outText, e_Path);
    if (encoded) EncodeWithSet(outText, true);
    if (style == eURL_WIN_STYLE) {
        POSIX_to_WIN(outText);
    } else if (style == eURL_HFS_STYLE) {
        POSIX_to_HFS(outText);
    }
}

void VURL::GetRelativePath(VString& outText, EURLPathStyle style, bool encoded) const {
    GetPath(outText, style, encoded);
}

void VURL::GetParameters(VString& outText, bool encoded) const {
    _GetPart(outText, e_Params);
    if (encoded) EncodeWithSet(outText, true);
}

void VURL::GetQuery(VString& outText, bool encoded) const {
    _GetPart(outText, e_Query);
    if (encoded) EncodeWithSet(outText, true);
}

void VURL::GetFragment(VString& outText, bool encoded) const {
    _GetPart(outText, e_Fragment);
    if (encoded) EncodeWithSet(outText, true);
}

void VURL::GetResourceSpecifier(VString& outText, bool encoded) const {
    outText.Clear();
    const URLPart& path = fParts[e_Path];
    if (path.fStart == 0) return;
    VIndex restStart = path.fStart + path.fLength;
    if (restStart > fURL.GetLength()) return;
    VString rest;
    fURL.GetSubString(restStart, fURL.GetLength() - restStart + 1, rest);
    if (!encoded) {
        outText.FromString(rest);
        return;
    }
    // The marks stay as they are; the runs between them are encoded.
    std::u16string r = Units(rest);
    size_t start = 0;
    while (start < r.size()) {
        size_t mark = r.find_first_of(u";?#", start);
        size_t end = mark == std::u16string::npos ? r.size() : mark;
        VString run;
        Assign(run, r.substr(start, end - start));
        EncodeWithSet(run, true);
        outText.AppendString(run);
        if (mark == std::u16string::npos) break;
        outText.AppendUniChar(r[mark]);
        start = mark + 1;
    }
}

void VURL::GetLastPathComponent(VString& outText, bool encoded) const {
    VString path;
    _GetPart(path, e_Path);
    std::u16string p = Units(path);
    if (!p.empty() && p.back() == u'/') p.pop_back();
    size_t slash = p.find_last_of(u'/');
    Assign(outText, slash == std::u16string::npos ? p : p.substr(slash + 1));
    if (encoded) EncodeWithSet(outText, true);
}

void VURL::GetHostName(VString& outText, bool encoded) const {
    VString netLocation;
    _GetPart(netLocation, e_NetLoc);
    ParseNetLocation(netLocation, nullptr, nullptr, &outText, nullptr);
    if (encoded) EncodeWithSet(outText, true);
}

void VURL::GetUserName(VString& outText, bool encoded) const {
    VString netLocation;
    _GetPart(netLocation, e_NetLoc);
    ParseNetLocation(netLocation, &outText, nullptr, nullptr, nullptr);
    if (encoded) EncodeWithSet(outText, true);
}

void VURL::GetPassword(VString& outText, bool encoded) const {
    VString netLocation;
    _GetPart(netLocation, e_NetLoc);
    ParseNetLocation(netLocation, nullptr, &outText, nullptr, nullptr);
    if (encoded) EncodeWithSet(outText, true);
}

void VURL::GetPortNumber(VString& outText, bool encoded) const {
    VString netLocation;
    _GetPart(netLocation, e_NetLoc);
    ParseNetLocation(netLocation, nullptr, nullptr, nullptr, &outText);
    if (encoded) EncodeWithSet(outText, true);
}

int32_t VURL::GetPortNumber() const {
    VString port;
    GetPortNumber(port, false);
    int64_t value = 0;
    for (UniChar c : Units(port)) {
        if (c == u' ') return -1;
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > 65535) return -1;
        }
    }
    return int32_t(value);
}

bool VURL::IsRoot() const {
    VString path;
    GetPath(path, eURL_POSIX_STYLE, true);
    VIndex slash = path.FindUniChar(u'/', 1, false);
    return slash == 0 || slash == path.GetLength();
}

bool VURL::GetFilePath(VFilePath& outPath) const {
    VString scheme;
    GetScheme(scheme);
    if (!scheme.IsEmpty() && !AsciiEqualNoCase(Units(scheme), "file")) {
        outPath.Clear();
        return false;
    }
    VString path;
    _GetPart(path, e_Path);
    if (path.IsEmpty() || path.GetUniChar(1) != u'/') path.Insert(u'/', 1);
    POSIX_to_HFS(path);
    return outPath.FromFullPath(path, FPS_SYSTEM);
}

// ---- Changing parts ----

void VURL::_SetPart(const VString& text, EURLParts part) {
    URLPart parts[e_PartCount];
    if (!_BuildURLArray(fURL, false, parts)) return;
    VString pieces[e_PartCount];
    for (int i = 0; i < e_PartCount; ++i) {
        if (parts[i].fStart != 0 && parts[i].fLength != 0) fURL.GetSubString(parts[i].fStart, parts[i].fLength, pieces[i]);
    }
    pieces[part].FromString(text);
    // The marker depends on the network location the URL has after the change, so that setting a
    // host on "file:///a" gives "file://h/a" rather than moving the host into the path.
    VString result;
    if (!pieces[e_Scheme].IsEmpty()) {
        result.AppendString(pieces[e_Scheme]);
        result.AppendString(VString(pieces[e_NetLoc].IsEmpty() ? ":///" : "://"));
    }
    if (!pieces[e_NetLoc].IsEmpty()) {
        result.AppendString(pieces[e_NetLoc]);
        result.AppendUniChar(u'/');
    }
    result.AppendString(pieces[e_Path]);
    static const char16_t kMarks[] = {0, 0, 0, u';', u'?', u'#'};
    for (int i = e_Params; i <= e_Fragment; ++i) {
        if (pieces[i].IsEmpty()) continue;
        result.AppendUniChar(kMarks[i]);
        result.AppendString(pieces[i]);
    }
    fEncodedURL.Clear();
    fURL.FromString(result);
    _Parse(false);
}

void VURL::SetScheme(const VString& text) { _SetPart(text, e_Scheme); }

void VURL::SetNetWorkLocation(const VString& text, bool encoded) {
    VString t(text);
    if (encoded) Decode(t);
    _SetPart(t, e_NetLoc);
}

void VURL::SetRelativePath(const VString& text, EURLPathStyle style, bool encoded) {
    VString t(text);
    if (encoded) Decode(t);
    if (style == eURL_WIN_STYLE) {
        WIN_to_POSIX(t);
    } else if (style == eURL_HFS_STYLE) {
        HFS_to_POSIX(t, true);
    }
    _SetPart(t, e_Path);
}

void VURL::SetParameters(const VString& text, bool encoded) {
    VString t(text);
    if (encoded) Decode(t);
    _SetPart(t, e_Params);
}

void VURL::SetQuery(const VString& text, bool encoded) {
    VString t(text);
    if (encoded) Decode(t);
    _SetPart(t, e_Query);
}

void VURL::SetFragment(const VString& text, bool encoded) {
    VString t(text);
    if (encoded) Decode(t);
    _SetPart(t, e_Fragment);
}

bool VURL::ToParent() {
    if (IsRoot()) return false;
    VString path;
    _GetPart(path, e_Path);
    std::u16string p = Units(path);
    if (!p.empty() && p.back() == u'/') p.pop_back();
    size_t slash = p.find_last_of(u'/');
    p = slash == std::u16string::npos ? std::u16string() : p.substr(0, slash + 1);
    VString parent;
    Assign(parent, p);
    SetRelativePath(parent, eURL_POSIX_STYLE, false);
    return true;
}

VURL* VURL::RetainParent() const {
    VURL* parent = new VURL(*this);
    if (!parent->ToParent()) {
        delete parent;
        return nullptr;
    }
    return parent;
}

bool VURL::ToSubFolder(const VString& name) {
    VString path;
    _GetPart(path, e_Path);
    if (path.IsEmpty() || path.GetUniChar(path.GetLength()) != u'/') return false;
    path.AppendString(name);
    SetRelativePath(path, eURL_POSIX_STYLE, false);
    return true;
}

void VURL::_RemoveLastPathComponent() {
    VString path;
    _GetPart(path, e_Path);
    std::u16string p = Units(path);
    if (!p.empty() && p.back() == u'/') return;
    size_t slash = p.find_last_of(u'/');
    p = slash == std::u16string::npos ? std::u16string(u"/") : p.substr(0, slash + 1);
    Assign(path, p);
    _SetPart(path, e_Path);
}

// ---- Encoding ----

void VURL::Encode(VString& ioText, bool first, bool decompose, bool pathSet) {
    (void)first;  // ':' is never encoded
    (void)decompose;  // text is encoded as held: a name must reach the peer as it is on disk
    if (ioText.IsEmpty()) return;
    // Every line end becomes a CR before encoding.
    std::u16string t = Units(ioText);
    std::u16string lines;
    lines.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
            lines += u'\r';
            ++i;
        } else if (t[i] == u'\n') {
            lines += u'\r';
        } else {
            lines += t[i];
        }
    }
    VString source;
    Assign(source, lines);
    std::string bytes;
    XMacFile::StringToPosixBytes(source, bytes);
    const EncodeSet& set = GetEncodeSet(pathSet);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        if (set.fEscape[b]) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += char(b);
        }
    }
    XMacFile::PosixBytesToString(out.data(), out.size(), ioText);
}

void VURL::Decode(VString& ioText) {
    std::u16string t = Units(ioText);
    if (t.find(u'%') == std::u16string::npos) return;
    std::u16string out;
    out.reserve(t.size());
    size_t i = 0;
    while (i < t.size()) {
        bool escape = t[i] == u'%' && i + 2 < t.size() && IsHexDigit(t[i + 1]) && IsHexDigit(t[i + 2]);
        if (!escape) {
            out += t[i++];
            continue;
        }
        // A run of escapes gives bytes: one alone is Latin-1, several are UTF-8.
        std::string bytes;
        while (i + 2 < t.size() && t[i] == u'%' && IsHexDigit(t[i + 1]) && IsHexDigit(t[i + 2])) {
            bytes += char(HexValue(t[i + 1]) * 16 + HexValue(t[i + 2]));
            i += 3;
        }
        if (bytes.size() == 1) {
            out += UniChar(uint8_t(bytes[0]));
        } else {
            VString decoded;
            XMacFile::PosixBytesToString(bytes.data(), bytes.size(), decoded);
            out += Units(decoded);
        }
    }
    Assign(ioText, out);
}

bool VURL::_ContainsOnlySafeCharacters(const VString& text) {
    const UniChar* p = text.GetCPointer();
    for (VIndex i = 0; i < text.GetLength(); ++i) {
        if (!IsURLCharacter(p[i])) return false;
    }
    return true;
}

void VURL::ParseNetLocation(const VString& netLocation, VString* outUser, VString* outPassword, VString* outHost,
                            VString* outPort) {
    std::u16string t = Units(netLocation);
    std::u16string userInfo;
    std::u16string hostPort = t;
    size_t at = t.find(u'@');
    if (at != std::u16string::npos) {
        userInfo = t.substr(0, at);
        hostPort = t.substr(at + 1);
    }
    size_t colon = userInfo.find(u':');
    if (outUser != nullptr) Assign(*outUser, colon == std::u16string::npos ? userInfo : userInfo.substr(0, colon));
    if (outPassword != nullptr)
        Assign(*outPassword, colon == std::u16string::npos ? std::u16string() : userInfo.substr(colon + 1));
    std::u16string host;
    std::u16string port;
    if (!hostPort.empty() && hostPort[0] == u'[') {
        size_t close = hostPort.find(u']');
        if (close != std::u16string::npos) {
            host = hostPort.substr(1, close - 1);
            size_t portColon = hostPort.find(u':', close);
            if (portColon != std::u16string::npos) port = hostPort.substr(portColon + 1);
        }
    } else {
        size_t last = hostPort.find_last_of(u':');
        if (last == std::u16string::npos) {
            host = hostPort;
        } else {
            host = hostPort.substr(0, last);
            port = hostPort.substr(last + 1);
        }
    }
    if (outHost != nullptr) Assign(*outHost, host);
    if (outPort != nullptr) Assign(*outPort, port);
}

// ---- Path-style conversions ----

void VURL::Convert(VString& ioText, EURLPathStyle from, EURLPathStyle to, bool relative) {
    if (from == eURL_POSIX_STYLE && to == eURL_HFS_STYLE) {
        POSIX_to_HFS(ioText);
    } else if (from == eURL_POSIX_STYLE && to == eURL_WIN_STYLE) {
        POSIX_to_WIN(ioText);
    } else if (from == eURL_WIN_STYLE && to == eURL_POSIX_STYLE) {
        WIN_to_POSIX(ioText);
    } else if (from == eURL_HFS_STYLE && to == eURL_POSIX_STYLE) {
        HFS_to_POSIX(ioText, relative);
    }
}

void VURL::HFS_to_POSIX(VString& ioText, bool relative) {
    if (ioText.IsEmpty()) return;
    if (!relative) {
        VString posix;
        XMacFile::HFSFullPathToPosix(ioText, posix);
        ioText.FromString(posix);
        return;
    }
    std::u16string t = Units(ioText);
    std::u16string out;
    out.reserve(t.size() + 8);
    int pending = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        UniChar c = t[i];
        if (c == u':') {
            ++pending;
            continue;
        }
        if (pending > 0) {
            if (i != 1) out += u'/';  // a single leading ':' vanishes
            for (int k = 1; k < pending; ++k) out += u"../";
            pending = 0;
        }
        out += c == u'/' ? u':' : c;
    }
    if (pending > 0) {
        if (t.size() != 1) out += u'/';
        for (int k = 1; k < pending; ++k) out += u"../";
    }
    Assign(ioText, out);
}

void VURL::POSIX_to_HFS(VString& ioText) {
    std::u16string t = Units(ioText);
    if (!t.empty() && t[0] == u'/') {
        std::string bytes = XMacFile::AllocatePosixPathFromString(ioText);
        VString native;
        if (XMacFile::PosixFullPathToHFS(bytes.c_str(), true, native)) {
            ioText.FromString(native);
            return;
        }
    }
    std::u16string out;
    out.reserve(t.size());
    int pending = 0;
    size_t i = 0;
    const size_t n = t.size();
    auto atComponentStart = [&](size_t k) { return k == 0 || t[k - 1] == u'/'; };
    while (i < n) {
        // "./" steps vanish; a final "." or ".." is a step as well, never a name, so that
        // "sub/.." names the folder and not a file called "..".
        while (i < n && atComponentStart(i) && t[i] == u'.' && (i + 1 == n || t[i + 1] == u'/')) i += i + 1 == n ? 1 : 2;
        if (i >= n) break;
        UniChar c = t[i];
        if (c == u'/') {
            ++pending;
            ++i;
            continue;
        }
        if (atComponentStart(i) && c == u'.' && i + 1 < n && t[i + 1] == u'.' && (i + 2 == n || t[i + 2] == u'/')) {
            ++pending;
            i += i + 2 == n ? 2 : 3;
            continue;
        }
        for (; pending > 0; --pending) out += u':';
        out += c == u':' ? u'/' : c;
        ++i;
    }
    for (; pending > 0; --pending) out += u':';
    Assign(ioText, out);
}

void VURL::WIN_to_POSIX(VString& ioText) {
    std::u16string t = Units(ioText);
    for (auto& c : t) {
        if (c == u'\\') c = u'/';
    }
    Assign(ioText, t);
}

void VURL::POSIX_to_WIN(VString& ioText) {
    std::u16string t = Units(ioText);
    for (auto& c : t) {
        if (c == u'/') c = u'\\';
    }
    Assign(ioText, t);
}

}  // namespace nuxo
