// File errors and the reserved-character codec of file names.
// Errors are dropped while no process object exists, as every pushed error is; the code is still
// returned, which is what callers test.
#include "nuxo/VFileError.h"

#include "nuxo/IFileSystemObject.h"
#include "nuxo/VProcess.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

namespace {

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

VFileError::VFileError(const VFilePath& path, VError code) : VErrorBase(code), fPath(path) {
    VString name;
    fPath.GetName(name);
    GetBag()->SetAttribute("name", name);
    GetBag()->SetAttribute("path", fPath.GetPath());
}

VFileError::VFileError(const IFileSystemObject& object, VError code) : VFileError(object.GetPath(), code) {}

VFileError::~VFileError() = default;

void VFileError::GetErrorDescription(VString& outText) const { VErrorBase::GetErrorDescription(outText); }

VError VFileError::_Push(const VFilePath& path, VError code, VError nativeCode, std::initializer_list<Param> params) {
    if (VProcess::sInstance == nullptr) return code;
    VFileError* error = new VFileError(path, code);
    for (const Param& p : params) error->AddParam(p);
    _PushRetainedError(error, nativeCode);
    return code;
}

VError VFileError::Wrap(VError result, const VFilePath& path, VError defaultCode, std::initializer_list<Param> params) {
    if (result == VE_OK || VErrorNumber(result) == 0) return result;
    if (!IsNativeVError(result)) return result;
    return _Push(path, EncodedNativeErrorToVError(result, defaultCode), result, params);
}

VError VFileError::Throw(const VFilePath& path, VError code, VError nativeCode, std::initializer_list<Param> params) {
    return _Push(path, code, nativeCode, params);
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
