#include "corelay/VChecksumSHA256.h"

#include <openssl/sha.h>

#include <string>

namespace nuxo {

namespace {

// The text's UTF-8 bytes; an unpaired surrogate becomes U+FFFD. Written here so that the digest
// needs nothing of the process's text converters.
std::string UTF8Of(const VString& inText) {
    std::string bytes;
    const int32_t length = inText.GetLength();
    for (int32_t i = 1; i <= length; ++i) {
        uint32_t c = inText.GetUniChar(i);
        if (c >= 0xD800 && c <= 0xDBFF && i < length && inText.GetUniChar(i + 1) >= 0xDC00 &&
            inText.GetUniChar(i + 1) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(inText.GetUniChar(i + 1)) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

}  // namespace

VString VChecksumSHA256::GetChecksumFromStringUTF8Hexa(const VString& inText) {
    const std::string utf8 = UTF8Of(inText);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), digest);
    static const char kDigits[] = "0123456789abcdef";
    VString text;
    for (unsigned char byte : digest) {
        text.AppendUniChar(UniChar(kDigits[byte >> 4]));
        text.AppendUniChar(UniChar(kDigits[byte & 15]));
    }
    return text;
}

}  // namespace nuxo
