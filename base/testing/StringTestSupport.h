// Helpers shared by the string tests: reading a counted buffer's reference counter and building
// strings from UTF-16 literals.
#pragma once

#include <cstring>
#include <string>

#include "nuxo/StStringConverter.h"
#include "nuxo/VString.h"

namespace nuxo::test {

// The counter sits behind the text at unit index (maximum length + 2) rounded down to even.
inline int32_t CounterOf(const VString& s) {
    int32_t count;
    memcpy(&count, s.GetCPointer() + ((int64_t(s.GetMaxLength()) + 2) & ~int64_t(1)), sizeof(count));
    return count;
}

inline std::u16string Units(const VString& s) { return std::u16string(s.GetCPointer(), size_t(s.GetLength())); }

inline bool PointsInto(const void* object, size_t size, const VString& s) {
    auto p = reinterpret_cast<const char*>(s.GetCPointer());
    auto o = static_cast<const char*>(object);
    return p >= o && p < o + size;
}

// The text in UTF-8, for comparing with literals.
inline std::string ToUTF8(const VString& s) {
    nuxo::StStringConverter<char> utf8(s, nuxo::VTC_UTF_8);
    return utf8.GetCPointer() != nullptr ? std::string(utf8.GetCPointer(), utf8.GetLength()) : std::string();
}

}  // namespace nuxo::test
