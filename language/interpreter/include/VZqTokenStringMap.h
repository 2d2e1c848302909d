// The Unicode strings of the text constants of tokenised lines, converted once per language
// context: equal token strings share one string for the life of the map. The token strings are
// kept in one buffer that grows by 8,192 bytes, and the index refers to them by offset so that
// growth does not disturb it.
#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>

#include "nuxo/VObject.h"
#include "nuxo/VString.h"

class VZqTokenStringMap : public nuxo::VObject {
public:
    VZqTokenStringMap();
    ~VZqTokenStringMap() override;
    VZqTokenStringMap(const VZqTokenStringMap&) = delete;
    VZqTokenStringMap& operator=(const VZqTokenStringMap&) = delete;

    // The string for the token string (a length byte, then that many bytes of UTF-8). It belongs
    // to the map and lives as long as the map. When memory for the buffer runs out, the empty
    // string and nothing is kept.
    const nuxo::VString& GetString(const uint8_t* tokenString);

    static constexpr int32_t kGrowth = 8192;
    int32_t GetBufferCapacity() const { return fCapacity; }

private:
    // A token string in the buffer (by offset) or, to search, outside it.
    struct Key {
        const uint8_t* outside;
        int32_t offset;
    };
    struct Hash {
        const VZqTokenStringMap* map;
        size_t operator()(const Key& key) const;
    };
    struct Equal {
        const VZqTokenStringMap* map;
        bool operator()(const Key& a, const Key& b) const;
    };
    const uint8_t* Resolve(const Key& key) const { return key.outside != nullptr ? key.outside : fBuffer + key.offset; }

    uint8_t* fBuffer = nullptr;
    int32_t fUsed = 0;
    int32_t fCapacity = 0;
    // A deque keeps handed-out strings in place as more are added.
    std::deque<nuxo::VString> fStrings;
    std::unordered_map<Key, size_t, Hash, Equal> fIndex;
};
