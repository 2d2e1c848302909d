// Layered preference stores. A store holds one document (a value bag, rooted at "preferences" in
// its file) and a parent store; a typed key is read from the first layer whose element at the
// key's path carries the attribute, else it is the key's default. Each store serialises its own
// reads and writes; a read that falls through takes the parent's lock in turn, never two at once.
#pragma once

#include "nuxo/IRefCountable.h"
#include "nuxo/VBagKey.h"
#include "nuxo/VObject.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

class VFile;

// How a store loads and saves its document.
class IPreferencesDelegate : public IRefCountable {
public:
    virtual bool DoWritePreferences(const VValueBag& bag) = 0;
    // A new bag for the caller, or null when the document cannot be had.
    virtual VValueBag* DoReadPreferences() = 0;
    // The same, or null when the document has not changed since the last read.
    virtual VValueBag* DoReadPreferencesIfNecessary() = 0;
};

// A document kept as an XML file whose root is "preferences". A missing file is an empty
// document; one that cannot be parsed is an empty document too, reported by a warning line.
// Writes replace the file whole (a sibling temporary file, flushed, renamed over it) and make
// missing folders, so that a crash leaves the old document or the new one, never a torn one.
class VFilePreferencesDelegate : public VObject, public IPreferencesDelegate {
public:
    explicit VFilePreferencesDelegate(VFile* file);
    ~VFilePreferencesDelegate() override;

    bool DoWritePreferences(const VValueBag& bag) override;
    VValueBag* DoReadPreferences() override;
    VValueBag* DoReadPreferencesIfNecessary() override;
    VFile* GetFile() const { return fFile; }

    struct Identity {
        bool fExists = false;
        uint64_t fInode = 0;
        int64_t fModified = 0;  // ns
        int64_t fSize = 0;
        bool operator==(const Identity&) const = default;
    };

private:
    VFile* fFile;  // retained
    bool fRead = false;
    Identity fReadIdentity;  // the file as it was at the last read or write
};

class VPreferences : public VObject, public IRefCountable {
public:
    static constexpr char kRootElementName[] = "preferences";

    // A store over the delegate (retained) with the parent (retained, may be null); the document
    // is read at once.
    VPreferences(IPreferencesDelegate* delegate, VPreferences* parent);
    ~VPreferences() override;
    VPreferences(const VPreferences&) = delete;
    VPreferences& operator=(const VPreferences&) = delete;

    // A store over a file, with a parent layer behind it (may be null).
    static VPreferences* Create(VFile* file, VPreferences* parent);
    // The default document the program ships for documents of that extension:
    // "Default.<extension>" in the resources folder, or null when there is none.
    static VFile* RetainDefaultPreferencesFile(const VString& extension);

    VPreferences* GetParent() const { return fParent; }
    IPreferencesDelegate* GetDelegate() const { return fDelegate; }
    bool IsModified() const;
    // Writes the document when it changed; true when nothing had to be written or it was.
    bool Save();
    // Reads the document again when it changed on disk; unsaved changes are lost.
    bool Reload();

    template <class T, class V>
    T GetValue(const StBagKeyWithDefault<T, V>& key) const {
        T value{};
        return _GetValue<T, V>(key, key.GetPath(), value) ? value : key.GetDefault();
    }
    // The text form: false, the text untouched, when no layer defines the attribute.
    template <class T, class V>
    bool GetValue(const StBagKeyWithDefault<T, V>& key, VString& outText) const {
        return _GetText(key, key.GetPath(), outText);
    }
    // With onlyIfDifferent, a value the parent already yields is not stored: an own attribute
    // of this layer is removed instead, so that the value read afterwards is the one given.
    template <class T, class V>
    void SetValue(const StBagKeyWithDefault<T, V>& key, const T& value, bool onlyIfDifferent) {
        if (onlyIfDifferent && fParent != nullptr && SameValue(fParent->GetValue(key), value)) {
            _RemoveAttribute(key, key.GetPath());
            return;
        }
        _SetAttribute(key, key.GetPath(), MakeValue<V>(value));
    }
    // The attribute is defined by this layer or by one above the root layer; a store without a
    // parent is the root layer and answers false.
    template <class T, class V>
    bool HasSpecializedAttribute(const StBagKeyWithDefault<T, V>& key) const {
        return _HasSpecializedAttribute(key, key.GetPath());
    }

    // The element at the path ("a/b"), retained, or null; created when asked.
    VValueBag* RetainBag(const VString& path, bool create);
    // Under the element at the path (created when missing), the child of that name whose
    // attribute equals the value is replaced by the bag; without one the bag is appended.
    void AddOrReplaceSubElement(const VString& path, const StPackedDictionaryKey& elementName,
                                const StPackedDictionaryKey& attributeName, const VString& attributeValue,
                                VValueBag* bag, uint32_t flags);

    template <class T>
    static bool SameValue(const T& a, const T& b) {
        if constexpr (std::is_same_v<T, VString>)
            return a.EqualToStringRaw(b);
        else
            return a == b;
    }

    // The value class V holding the program value.
    template <class V, class T>
    static V MakeValue(const T& value) {
        if constexpr (std::is_same_v<V, VString>) {
            return value;
        } else {
            V out;
            if constexpr (std::is_same_v<V, VBoolean>)
                out.FromBoolean(value ? 1 : 0);
            else if constexpr (std::is_floating_point_v<T>)
                out.FromReal(double(value));
            else
                out.FromLong8(int64_t(value));
            return out;
        }
    }

private:
    template <class T, class V>
    bool _GetValue(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path, T& outValue) const;
    bool _GetText(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path, VString& outText) const;
    void _SetAttribute(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path,
                       const VValueSingle& value);
    void _RemoveAttribute(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path);
    bool _HasSpecializedAttribute(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path) const;
    // The attribute of this layer alone, converted into the value given; false when absent.
    bool _GetOwn(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path, VValueSingle& ioValue) const;

    IPreferencesDelegate* fDelegate;  // retained
    VPreferences* fParent;            // retained, may be null
    VValueBag* fBag;                  // owned, never null
    mutable VCriticalSection fLock;
    bool fModified = false;
};

template <class T, class V>
bool VPreferences::_GetValue(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path,
                             T& outValue) const {
    V value;
    for (const VPreferences* layer = this; layer != nullptr; layer = layer->fParent) {
        if (layer->_GetOwn(attribute, path, value)) {
            outValue = BagKeyValueAs<T, V>(value);
            return true;
        }
    }
    return false;
}

}  // namespace nuxo
