// Typed bag keys: static objects that name one attribute and read it as a program type T through a
// value class V (VLong, VBoolean, VString, VUUID ...). They point at their name literal without
// copying, so the literal (and a path literal) must outlive them; they are built once and read
// from any thread. A key with a path names an attribute of the element the path leads to: Get
// reads the bag it is given, and readers that honour the path walk it first.
#pragma once

#include <type_traits>

#include "nuxo/VValueBag.h"

namespace nuxo {

// The attribute's value, read into a V, as a T.
template <class T, class V>
T BagKeyValueAs(const V& value) {
    if constexpr (std::is_same_v<T, V> || std::is_base_of_v<T, V>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value.GetBoolean() != 0;
    } else if constexpr (std::is_enum_v<T> || std::is_integral_v<T>) {
        return static_cast<T>(value.GetLong8());
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(value.GetReal());
    } else {
        T out;
        out.FromValue(value);
        return out;
    }
}

template <class T, class V>
class StBagKeyNoDefault : public StPackedDictionaryKey {
public:
    explicit StBagKeyNoDefault(const char* name) : StPackedDictionaryKey(name) {}
    StBagKeyNoDefault(const char* path, const char* name) : StPackedDictionaryKey(name) {
        VValueBag::GetKeysFromUTF8PathNoCopy(path, fPath);
    }

    // False, the output untouched, for a null bag or an absent attribute.
    bool Get(const VValueBag* bag, T& outValue) const {
        V value;
        if (bag == nullptr || !bag->GetAttribute(*this, value)) return false;
        outValue = BagKeyValueAs<T, V>(value);
        return true;
    }

    const VValueBag::StKeyPath& GetPath() const { return fPath; }

private:
    VValueBag::StKeyPath fPath;
};

// How a typed key keeps its default. A scalar (a flag, a number, an enumeration) is kept as it is.
// A value class (text, UUID) is kept as a UTF-8 literal made into a T at each read (null: T()), or
// as a copy of a T given at run time. Keys given literal defaults are thus built at compile time
// and can be read from any static initialiser, whatever the order in which files start.
template <class T, bool kScalar = std::is_trivially_destructible_v<T>>
class BagKeyDefault {
public:
    constexpr BagKeyDefault(const T& value) : fValue(value) {}
    constexpr T Get() const { return fValue; }

private:
    T fValue;
};

template <class T>
class BagKeyDefault<T, false> {
public:
    constexpr BagKeyDefault(const char* literal) : fLiteral(literal) {}
    BagKeyDefault(const T& value) : fOwned(new T(value)) {}
    BagKeyDefault(const BagKeyDefault& other)
        : fLiteral(other.fLiteral), fOwned(other.fOwned != nullptr ? new T(*other.fOwned) : nullptr) {}
    BagKeyDefault& operator=(const BagKeyDefault&) = delete;
    ~BagKeyDefault() { delete fOwned; }

    T Get() const {
        if (fOwned != nullptr) return *fOwned;
        return fLiteral != nullptr ? T(fLiteral) : T();
    }

private:
    const char* fLiteral = nullptr;
    T* fOwned = nullptr;
};

template <class T, class V>
class StBagKeyWithDefault : public StPackedDictionaryKey {
public:
    template <class D>
    constexpr StBagKeyWithDefault(const char* name, const D& defaultValue)
        : StPackedDictionaryKey(name), fDefault(defaultValue) {}
    template <class D>
    StBagKeyWithDefault(const char* path, const char* name, const D& defaultValue)
        : StPackedDictionaryKey(name), fDefault(defaultValue) {
        VValueBag::GetKeysFromUTF8PathNoCopy(path, fPath);
    }

    // The default for a null bag or an absent attribute.
    T Get(const VValueBag* bag) const {
        V value;
        if (bag == nullptr || !bag->GetAttribute(*this, value)) return fDefault.Get();
        return BagKeyValueAs<T, V>(value);
    }

    T GetDefault() const { return fDefault.Get(); }
    const VValueBag::StKeyPath& GetPath() const { return fPath; }

private:
    VValueBag::StKeyPath fPath;
    BagKeyDefault<T> fDefault;
};

}  // namespace nuxo
