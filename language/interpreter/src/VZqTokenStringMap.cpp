#include "VZqTokenStringMap.h"

#include <cstdlib>
#include <cstring>

#include "TokenStringHash.h"
#include "TokenStrings.h"

size_t VZqTokenStringMap::Hash::operator()(const Key& key) const {
    return size_t(ComputeConstStringPtrHash(map->Resolve(key)));
}

bool VZqTokenStringMap::Equal::operator()(const Key& a, const Key& b) const {
    return EqualTokenStrings(map->Resolve(a), map->Resolve(b));
}

VZqTokenStringMap::VZqTokenStringMap() : fIndex(0, Hash{this}, Equal{this}) { fIndex.max_load_factor(1.0f); }

VZqTokenStringMap::~VZqTokenStringMap() {
    fIndex.clear();
    std::free(fBuffer);
}

const nuxo::VString& VZqTokenStringMap::GetString(const uint8_t* tokenString) {
    static const nuxo::VString sEmpty;
    auto found = fIndex.find(Key{tokenString, 0});
    if (found != fIndex.end()) return fStrings[found->second];

    nuxo::VString text;
    TokenStringToVString(tokenString, text);
    int32_t size = int32_t(tokenString[0]) + 1;
    if (fCapacity - fUsed < size) {
        void* grown = std::realloc(fBuffer, size_t(fCapacity) + kGrowth);
        if (grown == nullptr) return sEmpty;
        fBuffer = static_cast<uint8_t*>(grown);
        fCapacity += kGrowth;
    }
    std::memcpy(fBuffer + fUsed, tokenString, size_t(size));
    fIndex.emplace(Key{nullptr, fUsed}, fStrings.size());
    fUsed += size;
    fStrings.push_back(std::move(text));
    return fStrings.back();
}
