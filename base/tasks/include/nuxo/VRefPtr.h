// A smart pointer that owns exactly one reference to a reference-counted object.
// Made from a plain pointer it retains; Adopt takes over the reference that a Retain... function
// handed out.
#pragma once

#include <cstddef>
#include <utility>

#include "nuxo/IRefCountable.h"

namespace nuxo {

template <class T>
class VRefPtr {
public:
    VRefPtr() = default;
    VRefPtr(std::nullptr_t) {}
    // retain false adopts the caller's reference.
    explicit VRefPtr(T* object, bool retain = true) : fObject(object) {
        if (fObject != nullptr && retain) fObject->Retain();
    }
    static VRefPtr Adopt(T* object) { return VRefPtr(object, false); }

    VRefPtr(const VRefPtr& other) : VRefPtr(other.fObject) {}
    VRefPtr(VRefPtr&& other) noexcept : fObject(std::exchange(other.fObject, nullptr)) {}
    template <class U>
    VRefPtr(const VRefPtr<U>& other) : VRefPtr(other.Get()) {}

    ~VRefPtr() {
        if (fObject != nullptr) fObject->Release();
    }

    VRefPtr& operator=(const VRefPtr& other) {
        Set(other.fObject);
        return *this;
    }
    VRefPtr& operator=(VRefPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(fObject, std::exchange(other.fObject, nullptr));
            if (old != nullptr) old->Release();
        }
        return *this;
    }
    VRefPtr& operator=(std::nullptr_t) {
        Clear();
        return *this;
    }

    // The new object is retained before the old one is released, so storing the same one is harmless.
    void Set(T* object) {
        if (object != nullptr) object->Retain();
        T* old = std::exchange(fObject, object);
        if (old != nullptr) old->Release();
    }
    void Clear() { Set(nullptr); }
    // Hands the reference to the caller, who releases it; the pointer becomes null.
    T* Forget() { return std::exchange(fObject, nullptr); }

    T* Get() const { return fObject; }
    T* operator->() const { return fObject; }
    T& operator*() const { return *fObject; }
    explicit operator bool() const { return fObject != nullptr; }
    bool operator==(const VRefPtr& other) const { return fObject == other.fObject; }
    bool operator==(const T* other) const { return fObject == other; }

private:
    T* fObject = nullptr;
};

}  // namespace nuxo
