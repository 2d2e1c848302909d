// Value bags: the system's tree of named data. A bag has attributes (name to one scalar value) and
// elements (name to an ordered array of sub-bags), both in insertion order; it is reference counted
// and is itself a value (kind 200). Sub-bags and arrays are shared by reference, copies are deep.
// A bag has no lock: even reading its attributes caches value objects inside it, so a bag used by
// several threads needs the caller's lock. Stream forms ('VBAG' version 1 and the minimal form)
// are checked as they are read: a malformed one stops the stream with its error.
#pragma once

#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VPackedDictionary.h"
#include "nuxo/VString.h"
#include "nuxo/VValue.h"

namespace nuxo {

class IBaggable;
class VBagArray;
class VJSONObject;
class VString;

class VValueBag : public VValue, public IRefCountable {
public:
    using StKeyPath = std::vector<StPackedDictionaryKey>;

    // How the elements of one element name should be ordered: its name, then up to 10 child names
    // in the wanted order (the list ends early at a null). Orderings come in arrays ended by a
    // record whose element name is null.
    struct StBagElementsOrdering {
        const StPackedDictionaryKey* fElementName;
        const StPackedDictionaryKey* fChildren[10];
    };

    // Reserved attribute names: the character data, and the markers of the JSON mapping.
    static constexpr char kCDataName[] = "<>";
    static constexpr char kObjectUnicName[] = "____objectunic";
    static constexpr char kPropertyNameInArrayName[] = "____property_name_in_jsarray";
    static constexpr char kFakeArrayElementName[] = "____FakeArrayElement";
    static constexpr char kUUIDName[] = "uuid";

    static constexpr uint32_t kSignature = 0x56424147;  // 'VBAG'
    static constexpr uint16_t kVersion = 1;
    // Bags nest at most this deep in a stream form, so that a hostile one cannot exhaust the stack.
    static constexpr int32_t kMaxStreamDepth = 512;

    VValueBag();
    VValueBag(const VValueBag& other);
    ~VValueBag() override;
    VValueBag& operator=(const VValueBag&) = delete;

    const VValueInfo* GetValueInfo() const override;
    VValue* Clone() const override;
    CharSet DebugDump(char* buffer, int& ioSize) const override;

    // Empties the bag; it stays usable.
    void Destroy();
    // No attribute and no element name (an element name whose array is empty still counts).
    bool IsEmpty() const;

    // ---- attributes
    void SetAttribute(const StPackedDictionaryKey& key, const VValueSingle& value);
    // False when absent; otherwise the value converted to outValue's kind.
    bool GetAttribute(const StPackedDictionaryKey& key, VValueSingle& outValue) const;
    void RemoveAttribute(const StPackedDictionaryKey& key);
    bool AttributeExists(const StPackedDictionaryKey& key) const;
    VIndex GetAttributesCount() const { return fAttributes.GetCount(); }
    // The value at a 1-based position, which the bag keeps; null out of range (the name cleared).
    const VValueSingle* GetNthAttribute(VIndex index, VString* outName) const;

    // The character data: the attribute "<>".
    static const StPackedDictionaryKey& CDataAttributeName();
    void AppendToCData(const VString& text);

    // ---- elements (arrays are returned without a new reference)
    VBagArray* GetElements(const StPackedDictionaryKey& key) const;
    // Stores the array (retained) under the name; a null array leaves the name present without one.
    void SetElements(const StPackedDictionaryKey& key, VBagArray* array);
    VIndex GetElementNamesCount() const;
    // The array at a 1-based position and its name; null out of range (the name cleared).
    VBagArray* GetNthElementName(VIndex index, VString* outName) const;
    // Appends the bag (retained) to the name's array, making the array when needed.
    void AddElement(const StPackedDictionaryKey& key, VValueBag* bag);
    // Saves the object into a new bag filed under the kind name the object gives.
    VError AddElement(const IBaggable* object);
    // Makes the bag the only one under the name; a null bag removes the name. See the .cpp.
    bool ReplaceElement(const StPackedDictionaryKey& key, VValueBag* bag);
    void RemoveElements(const StPackedDictionaryKey& key);
    // The one bag of the one element name, or null (the name cleared).
    VValueBag* GetUniqueElementAnyKind(VString& outName) const;
    // The one bag of the element whose attribute equals the value, retained; null unless exactly one.
    VValueBag* RetainUniqueElementWithAttribute(const StPackedDictionaryKey& elementKey,
                                                const StPackedDictionaryKey& attributeKey,
                                                const VValueSingle& value) const;

    // ---- paths: element names separated by "/"; each step goes to the first bag of the name
    static void GetKeysFromPath(const VString& path, StKeyPath& outKeys);
    // The keys point into the text, which must outlive them.
    static void GetKeysFromUTF8PathNoCopy(const char* path, StKeyPath& outKeys);
    VValueBag* GetUniqueElementByPath(const StKeyPath& path) const;
    VValueBag* GetUniqueElementByPath(const VString& path) const;
    VValueBag* GetElementByPathAndCreateIfDontExists(const StKeyPath& path);
    bool ReplaceElementByPath(const StKeyPath& path, VValueBag* bag);

    // ---- merging
    bool UnionClone(const VValueBag* other);
    bool Override(const VValueBag* other);

    // ---- sorting
    void SortElements(const StPackedDictionaryKey& elementKey, const StBagElementsOrdering* orderings);

    // ---- stream forms
    VError ReadFromStream(VStream* stream, int32_t parameter = 0) override;
    VError WriteToStream(VStream* stream, int32_t parameter = 0) const override;
    VError WriteToStreamMinimal(VStream* stream, bool withHashIndex) const;
    // Reads the minimal form into a new or emptied bag.
    VError ReadFromStreamMinimal(VStream* stream) { return _ReadFromStreamMinimal(stream, 0); }
    VError _ReadFromStreamMinimal(VStream* stream, int32_t depth);
    // An older form: a string array of attribute names, the values with their kinds, a string array
    // of element names and their arrays.
    VError _ReadFromStream_v1(VStream* stream);

    // ---- XML, JSON and debug texts
    void DumpXML(VString& ioText, const VString& elementName, bool withIndentation) const;
    void _DumpXML(VString& ioText, const VString& elementName, int32_t level) const;
    void DumpXMLAttributes(VString& ioText, const VString& elementName, VIndex cdataPosition, int32_t level) const;
    bool DumpXMLCData(VString& ioText, VIndex cdataPosition) const;
    static void DumpXMLIndentation(VString& ioText, int32_t level);
    // True when the text holds a character of [setBegin, setEnd), or both a tab, line feed or
    // carriage return and a character other than those and the space.
    static bool NeedsEscapeSequence(const VString& text, const UniChar* setBegin, const UniChar* setEnd);

    VError GetJSONString(VString& outJSON, uint32_t options = 0) const override;
    VError _GetJSONString(VString& ioJSON, int32_t& ioLevel, bool pretty, uint32_t options) const;
    // Adds the properties of a JSON object text (option 0x1000: dates between "!!" marks).
    VError FromJSONString(const VString& json, uint32_t options = 0) override;
    VError FromJSONValue(const VJSONValue& json) override;
    VError GetJSONValue(VJSONValue& outJSON, uint32_t options = 0) const override;
    VError FromBinaryJSONValue(const VJSONValue& json);
    VJSONObject* BuildJSONObject(VError& outError) const;

    static void AppendJSONNewline(VString& ioJSON, bool pretty);
    static void AjustJSONTab(VString& ioJSON, int32_t& ioLevel, bool pretty);
    static void AppendBeginJSONObject(VString& ioJSON, int32_t& ioLevel, bool pretty);
    static void AppendEndJSONObject(VString& ioJSON, int32_t& ioLevel, bool pretty);
    static void AppendBeginJSONArray(VString& ioJSON, int32_t& ioLevel, bool pretty);
    static void AppendEndJSONArray(VString& ioJSON, int32_t& ioLevel, bool pretty);
    static void AppendJSONPropertyName(VString& ioJSON, int32_t& ioLevel, bool pretty, const VString& name);

    static const VValueInfo_default<VValueBag, VK_BAG> sInfo;

private:
    VBagElements* _Elements();
    void _CopyAttributesFrom(const VValueBag& other);
    void _SortElements(const StBagElementsOrdering& record, const StBagElementsOrdering* orderings);
    void _AppendDebugText(VString& ioText) const;

    VBagAttributes fAttributes;
    VBagElements* fElements = nullptr;
};

// The bags of one element name. Positions count from 1; each bag held is retained once.
class VBagArray : public VObject, public IRefCountable {
public:
    VBagArray() = default;
    // Deep copy: every bag is copied into a new bag.
    VBagArray(const VBagArray& other);
    ~VBagArray() override;
    VBagArray& operator=(const VBagArray&) = delete;

    VIndex GetCount() const { return VIndex(fBags.Size()); }
    // The bag at a position, not retained; null out of range.
    VValueBag* GetNth(VIndex index) const {
        return (index < 1 || VSize(index) > fBags.Size()) ? nullptr : fBags[VSize(index) - 1];
    }
    bool AddTail(VValueBag* bag);
    // The position is clamped to 1 .. count + 1.
    bool AddNth(VValueBag* bag, VIndex index);
    void SetNth(VValueBag* bag, VIndex index);
    void DeleteNth(VIndex index);
    // Removes the first occurrence without releasing it: the array's reference passes to the caller.
    void Delete(VValueBag* bag);
    VIndex Find(const VValueBag* bag) const;
    // Never null: a new empty bag out of range. The caller releases the result.
    VValueBag* RetainNth(VIndex index) const;
    void Destroy();

    VError WriteToStreamMinimal(VStream* stream) const;
    VError ReadFromStreamMinimal(VStream* stream) { return _ReadFromStreamMinimal(stream, 0); }
    VError _ReadFromStreamMinimal(VStream* stream, int32_t depth);
    VError _GetJSONString(VString& ioJSON, int32_t& ioLevel, bool pretty, uint32_t options) const;

private:
    VPodArray<VValueBag*> fBags;
};

// A typed value made from an attribute's text: the best-fitting long, long8, real, boolean or UUID,
// or else a copy of the text. The caller owns the result.
VValueSingle* ParseXMLValue(const VString& text);

}  // namespace nuxo
