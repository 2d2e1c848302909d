// Small bridges between the base library's strings and Xerces-C's null-terminated UTF-16 texts,
// shared by the XML layer's sources. Xerces' XMLCh is char16_t, the same unit as UniChar.
#pragma once

#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "nuxo/VString.h"

namespace nuxo {

// A null-terminated copy of a string, alive as long as the object.
class XMLStr {
public:
    explicit XMLStr(const VString& text) : fText(text.GetCPointer(), size_t(text.GetLength())) {}
    explicit XMLStr(const char* ascii) {
        while (*ascii) fText.push_back(char16_t(uint8_t(*ascii++)));
    }
    operator const XMLCh*() const { return fText.c_str(); }
    const XMLCh* get() const { return fText.c_str(); }

private:
    std::u16string fText;
};

// A string from a Xerces text that may be null (then the string is empty).
inline VString FromXMLCh(const XMLCh* text) {
    VString result;
    if (text != nullptr) {
        int32_t length = 0;
        while (text[length] != 0) ++length;
        result.AppendUniChars(text, length);
    }
    return result;
}

inline std::string ToUTF8(const VString& text) {
    std::string bytes(size_t(text.GetLength()) * 3 + 1, '\0');
    VSize count = text.ToBlock(bytes.data(), bytes.size(), VTC_UTF_8, false, false);
    bytes.resize(count);
    return bytes;
}

}  // namespace nuxo
