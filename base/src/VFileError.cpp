// File errors and the reserved-character codec of file names.
// Until the task's error stack takes error objects, a pushed file error reaches it through
// _ThrowError with its "name" and "path" as the first two texts; the code is what callers test.
#include "nuxo/VFileError.h"

#include <string>

#include "nuxo/IFileSystemObject.h"
#include "nuxo/VErrorBase.h"

namespace nuxo {

namespace {

// Linux has no table of native codes with base codes of their own: every native failure becomes
// the operation's default code.
VError EncodedNativeErrorToVError(VError code, VError defaultCode) {
    return IsNativeVError(code) ? defaultCode : code;
}

bool IsReservedFileCharacter(UniChar c) {
    if (c < 0x20) return true;
    switch (c) {
        case u'"': case u'%': case u'*': case u'/': case u':':
        case u'<': case u'>': case u'?': case u'\\': case u'|':
            return true;
        default:
            return false;
    }
}

int HexDigit(UniChar c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

VFileError::VFileError(const VFilePath& path, VError code) : fCode(code), fPath(path) {
    VString name;
    fPath.GetName(name);
    fParams.emplace_back("name", name);
    fParams.emplace_back("path", fPath.GetPath());
}

VFileError::VFileError(const IFileSystemObject& object, VError code) : VFileError(object.GetPath(), code) {}

VFileError::~VFileError() = default;

void VFileError::GetErrorDescription(VString& outText) const {
    // The message comes from the localization of the code; the file's path is its parameter.
    outText.FromString(fPath.GetPath());
}

VError VFileError::Push(VError nativeCode) const {
    if (nativeCode != VE_OK) _ThrowError(nativeCode);
    const VString* texts[3] = {nullptr, nullptr, nullptr};
    VString extra;
    for (size_t i = 0; i < fParams.size() && i < 3; ++i) {
        if (fParams[i].fIsNumber) {
            extra = VString(std::to_string(fParams[i].fNumber).c_str());
            texts[i] = &extra;
        } else {
            texts[i] = &fParams[i].fText;
        }
    }
    _ThrowError(fCode, texts[0], texts[1], texts[2]);
    return fCode;
}

VError VFileError::Wrap(VError result, const VFilePath& path, VError defaultCode, std::initializer_list<Param> params) {
    if (result == VE_OK || VErrorNumber(result) == 0) return result;
    if (!IsNativeVError(result)) return result;
    VFileError error(path, EncodedNativeErrorToVError(result, defaultCode));
    for (const Param& p : params) error.AddParam(p);
    return error.Push(result);
}

VError VFileError::Throw(const VFilePath& path, VError code, VError nativeCode, std::initializer_list<Param> params) {
    VFileError error(path, code);
    for (const Param& p : params) error.AddParam(p);
    return error.Push(nativeCode);
}

VString EncodeReservedFileCharacters(const VString& text) {
    const UniChar* p = text.GetCPointer();
    int32_t n = text.GetLength();
    int32_t reserved = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (IsReservedFileCharacter(p[i])) ++reserved;
    }
    if (reserved == 0) return text;
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(size_t(n) + 2 * size_t(reserved));
    for (int32_t i = 0; i < n; ++i) {
        UniChar c = p[i];
        if (IsReservedFileCharacter(c)) {
            out += u'%';
            out += kHex[(c >> 4) & 15];
            out += kHex[c & 15];
        } else {
            out += c;
        }
    }
    VString result;
    result.FromUniString(out.data(), int32_t(out.size()));
    return result;
}

VString DecodeReservedFileCharacters(const VString& text) {
    if (text.FindUniChar(u'%') == 0) return text;
    const UniChar* p = text.GetCPointer();
    int32_t n = text.GetLength();
    std::u16string out;
    out.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // Only two hexadecimal digits make an escape: any other '%' stays, so that no text decodes
        // to a control character it did not encode.
        if (p[i] == u'%' && i + 2 < n && HexDigit(p[i + 1]) >= 0 && HexDigit(p[i + 2]) >= 0) {
            out += UniChar(HexDigit(p[i + 1]) * 16 + HexDigit(p[i + 2]));
            i += 2;
        } else {
            out += p[i];
        }
    }
    VString result;
    result.FromUniString(out.data(), int32_t(out.size()));
    return result;
}

}  // namespace nuxo
