// SHA-256 digests of texts, for what must be kept without being kept in the clear (access keys).
#pragma once

#include "nuxo/VString.h"

namespace nuxo {

class VChecksumSHA256 {
public:
    // The digest of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
    static VString GetChecksumFromStringUTF8Hexa(const VString& inText);
};

}  // namespace nuxo
