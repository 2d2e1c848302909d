// A container that keeps its resources in memory, for the tests of the manager and of Clone:
// one handle per resource, owned by the container, plus counters of what was asked of it.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CPseudoResContainer.h"
#include "VResourceInfo.h"
#include "nuxo/VBlob.h"

class MemoryResContainer : public CPseudoResContainer {
public:
    struct Resource {
        Handle fData = nullptr;
        nuxo::VString fName;
        nuxo::VTime fTime;
        bool fPurgeable = false;
    };

    explicit MemoryResContainer(CPseudoResManager* manager = nullptr, bool readOnly = false)
        : CPseudoResContainer(nullptr, readOnly, manager) {}
    ~MemoryResContainer() override {
        for (auto& [key, resource] : fResources) DisposeHandle(resource.fData);
    }

    void Put(uint32_t type, int32_t number, const std::string& bytes, const char* name = "") {
        Resource& resource = fResources[{type, number}];
        if (resource.fData == nullptr) resource.fData = NewHandle(0);
        SetHandleSize(resource.fData, int32_t(bytes.size()));
        if (!bytes.empty()) std::memcpy(*resource.fData, bytes.data(), bytes.size());
        resource.fName = nuxo::VString(name);
    }
    std::string Bytes(uint32_t type, int32_t number) const {
        auto found = fResources.find({type, number});
        if (found == fResources.end()) return "<none>";
        return std::string(*found->second.fData, size_t(GetHandleSize(found->second.fData)));
    }

    int16_t AddResData(const void* data, int32_t size, uint32_t type, int32_t number, const VResourceInfo* info,
                       uint32_t*, bool) override {
        if (fRefusedType == type) return kResFailed;
        Put(type, number, std::string(static_cast<const char*>(data), size_t(size)));
        if (info != nullptr) {
            fResources[{type, number}].fName = info->GetName();
            fResources[{type, number}].fTime = info->GetModificationTime();
        }
        return kResOK;
    }
    Handle GetRes(uint32_t type, int32_t number, int16_t* outResult) override {
        auto found = fResources.find({type, number});
        if (outResult != nullptr) *outResult = found == fResources.end() ? kResNotFound : kResOK;
        return found == fResources.end() ? nullptr : found->second.fData;
    }
    int16_t GetResBlob(uint32_t type, int32_t number, bool, nuxo::VBlob& outBlob, bool* outNeedsSwap) override {
        auto found = fResources.find({type, number});
        if (found == fResources.end()) return kResNotFound;
        if (outNeedsSwap != nullptr) *outNeedsSwap = false;
        outBlob.FromData(*found->second.fData, nuxo::VSize(GetHandleSize(found->second.fData)));
        return kResOK;
    }
    // One more than the highest number of the type.
    int32_t UniqueID32(uint32_t type, int16_t* outError) const override {
        int32_t highest = 0;
        for (const auto& [key, resource] : fResources)
            if (key.first == type && key.second > highest) highest = key.second;
        if (outError != nullptr) *outError = kResOK;
        return highest + 1;
    }
    int32_t GetResSize(uint32_t type, int32_t number) override {
        auto found = fResources.find({type, number});
        return found == fResources.end() ? -1 : GetHandleSize(found->second.fData);
    }
    int16_t GetResName(uint32_t type, int32_t number, nuxo::VString& outName) override {
        auto found = fResources.find({type, number});
        if (found == fResources.end()) return kResNotFound;
        outName = found->second.fName;
        return kResOK;
    }
    bool GetResModificationTime(uint32_t type, int32_t number, nuxo::VTime& outTime) override {
        auto found = fResources.find({type, number});
        if (found == fResources.end()) return false;
        outTime = found->second.fTime;
        return true;
    }
    bool FindID(uint32_t type, int32_t number) const override { return fResources.count({type, number}) != 0; }
    bool FindRes(Handle data) const override { return Key(data) != nullptr; }
    bool GetResInfo(Handle data, int32_t* outNumber, uint32_t* outType) override {
        const std::pair<uint32_t, int32_t>* key = Key(data);
        if (key == nullptr) return false;
        *outType = fLyingAboutTypes ? key->first + 1 : key->first;
        *outNumber = key->second;
        return true;
    }
    int16_t WriteResource(Handle data) override {
        ++fWrites;
        return FindRes(data) ? kResOK : kResNotFound;
    }
    int16_t RemoveResource(uint32_t type, int32_t number) override {
        auto found = fResources.find({type, number});
        if (found == fResources.end()) return kResNotFound;
        DisposeHandle(found->second.fData);
        fResources.erase(found);
        return kResOK;
    }
    bool IsCrypted(Handle) override { return fCrypted; }
    bool ActionRes(Handle data, int16_t action) override {
        const std::pair<uint32_t, int32_t>* key = Key(data);
        if (key == nullptr) return false;
        fActions.push_back(action);
        if (action == kResActionPurgeable) fResources[*key].fPurgeable = true;
        return true;
    }
    int32_t CompteTypes() const override { return int32_t(Types().size()); }
    uint32_t GetIndTyp(int16_t index) const override {
        std::vector<uint32_t> types = Types();
        return index >= 1 && size_t(index) <= types.size() ? types[size_t(index) - 1] : 0;
    }
    int32_t CountRes(uint32_t type) override { return int32_t(Numbers(type).size()); }
    Handle GetIndRes(uint32_t type, int32_t index) override {
        if (index == fMissingIndex) return nullptr;
        std::vector<int32_t> numbers = Numbers(type);
        if (index < 1 || size_t(index) > numbers.size()) return nullptr;
        return fResources[{type, numbers[size_t(index) - 1]}].fData;
    }
    bool RemoveAll() override {
        for (auto& [key, resource] : fResources) DisposeHandle(resource.fData);
        fResources.clear();
        return true;
    }

    std::map<std::pair<uint32_t, int32_t>, Resource> fResources;
    std::vector<int16_t> fActions;
    int32_t fWrites = 0;
    uint32_t fRefusedType = 0;    // AddResData fails for this type
    int32_t fMissingIndex = 0;    // GetIndRes answers null for this index
    bool fCrypted = false;
    bool fLyingAboutTypes = false;

private:
    const std::pair<uint32_t, int32_t>* Key(Handle data) const {
        for (auto& [key, resource] : fResources)
            if (resource.fData == data) return &key;
        return nullptr;
    }
    std::vector<uint32_t> Types() const {
        std::vector<uint32_t> types;
        for (auto& [key, resource] : fResources)
            if (types.empty() || types.back() != key.first) types.push_back(key.first);
        return types;
    }
    std::vector<int32_t> Numbers(uint32_t type) const {
        std::vector<int32_t> numbers;
        for (auto& [key, resource] : fResources)
            if (key.first == type) numbers.push_back(key.second);
        return numbers;
    }
};
