// A store of named variables: the interprocess variables of a database, the process variables of
// a process, or the locals of one call. Names arrive as token strings (a length byte, then at most
// 255 bytes of UTF-8). A name is found first by an exact hash of its bytes, then by the database's
// collator without diacritics, so that every written form the collator holds equal reaches the
// variable defined under the first one. The store takes no lock: its owning context uses it.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "VDataSource_variable.h"
#include "calculs.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {
class VCollator;
}

class VZqVariables;

// Attribute word of a variable.
constexpr uint16_t kVariableKindFrozen = 0x4000;  // declared: later values take its kind
constexpr uint16_t kVariableVariant = 0x2000;     // declared with kind 12: takes any non-array kind

// Attributes as GetValue hands them out.
constexpr uint32_t kVariableIsFrozen = 0x01;
constexpr uint32_t kVariableIsVariant = 0x02;

// Options of SetValue (the value-setting options are passed on as they are).
constexpr uint32_t kSetVariableCountChange = 0x01;  // count a change even for an equal value

struct VZqAttributedValue {
    uint16_t attributes = 0;
    uint32_t counter = 1;
    champvar value;
};

class VZqVariable : public nuxo::VObject {
public:
    VZqVariable(VZqVariables* store, const nuxo::VString& name, int32_t nameOffset);
    ~VZqVariable() override;
    VZqVariable(const VZqVariable&) = delete;
    VZqVariable& operator=(const VZqVariable&) = delete;

    const nuxo::VString& GetName() const { return fName; }
    int32_t GetNameOffset() const { return fNameOffset; }
    VZqAttributedValue* GetAttributedValue() { return &fRecord; }
    VZqVariables* GetStore() const { return fStore; }

private:
    VZqVariables* fStore;
    nuxo::VString fName;
    VZqAttributedValue fRecord;
    int32_t fNameOffset;
};

class VZqVariables : public nuxo::VObject, public nuxo::IRefCountable, public IZqVariableStore {
public:
    explicit VZqVariables(bool unicode);
    ~VZqVariables() override;
    VZqVariables(const VZqVariables&) = delete;
    VZqVariables& operator=(const VZqVariables&) = delete;

    bool IsUnicode() const { return fUnicode; }

    // True when the variable exists: then a copy of its value (flag byte cleared; the caller owns
    // it), its attributes (kVariableIsFrozen, kVariableIsVariant) and its change counter. Else
    // false, attributes and counter 0 and an undefined value. Any output may be null.
    bool GetValue(const nuxo::VCollator* collator, const uint8_t* name, champvar* outValue, uint32_t* outAttributes,
                  uint32_t* outCounter);
    // The variable's record (its value in place), or null.
    VZqAttributedValue* GetVariableAttributedValue(const nuxo::VCollator* collator, const uint8_t* name);

    // Sets the value, converted or not by the variable's attributes; a missing variable is made.
    // Options: kSetVariableCountChange, and the value-setting options (kSetValueGive: the value is
    // handed over; kSetValueAdapt: convert to a typed variable's kind). Without a value, only the
    // counter changes (-1 for a missing variable). 0, or a negative code: -2 an array into a
    // variant or a kind that cannot be taken, -3 memory, other data-source codes.
    int32_t SetValue(const nuxo::VCollator* collator, const uint8_t* name, champvar* value, uint32_t options,
                     const uint32_t* counter = nullptr);
    // Stores the value whatever the variable's kind, taking it over; a missing variable is made.
    // 0, or -3 when memory runs out (the value is then disposed).
    int32_t ReplaceValue(const nuxo::VCollator* collator, const uint8_t* name, champvar* value,
                         const uint32_t* counter = nullptr);
    // Declares a variable of a kind (length: the width of kind 24). 0, -5 for an array kind or a
    // kind that the text mode forbids, -3 for memory.
    int32_t DefineVariable(const nuxo::VCollator* collator, const uint8_t* name, uint8_t kind, int16_t length);
    // Declares a new variable of a kind and sets the value into it (the value-setting options as
    // given; the kind changes only for a variant). An existing name gives its variable and -5;
    // null and -3 when it cannot be made; -2 for an array value.
    VZqVariable* DefineAndSetValue(const nuxo::VCollator* collator, const uint8_t* name, uint8_t kind,
                                   champvar* value, uint32_t options, int32_t* outError);

    // Appends every name, in collator order.
    void GetVariableNames(std::vector<nuxo::VString>& outNames) const;
    // Destroys the variables whose names begin with the prefix (case and diacritics count).
    void RemoveVariablesWithPrefix(const nuxo::VCollator* collator, const nuxo::VString& prefix);
    int32_t CountVariables() const { return int32_t(fSorted.size()); }

    // Whether two values differ, for the change counter: scalars by value (a NaN always differs),
    // every other kind always.
    static bool IsDifferentCV(const champvar* a, const champvar* b);

    // IZqVariableStore: the variable (the scope is the owner's business) read by the current
    // task's collator, with an element when indexes are given.
    int32_t GetVariableValue(uint8_t scope, const uint8_t* name, int32_t index1, int32_t index2,
                             champvar* outValue) override;

private:
    struct Key {
        const uint8_t* outside;
        int32_t offset;
    };
    struct Hash {
        const VZqVariables* store;
        size_t operator()(const Key& key) const;
    };
    struct Equal {
        const VZqVariables* store;
        bool operator()(const Key& a, const Key& b) const;
    };
    const uint8_t* Resolve(const Key& key) const {
        return key.outside != nullptr ? key.outside : fNames.data() + key.offset;
    }

    // The variable of the name, or null with the position where it would be inserted.
    VZqVariable* Find(const nuxo::VCollator* collator, const uint8_t* name, size_t* outPosition);
    // Makes a variable holding the value (taken over); null when memory runs out, after raising
    // the language error.
    VZqVariable* Add(const uint8_t* name, size_t position, champvar* value, uint16_t attributes,
                     const uint32_t* counter);
    // The variable takes a new value (null: only the counter moves).
    static void Update(VZqVariable* variable, champvar* value, bool countThis, const uint32_t* counter);

    bool fUnicode;
    std::vector<uint8_t> fNames;
    std::vector<VZqVariable*> fSorted;
    std::unordered_map<Key, VZqVariable*, Hash, Equal> fIndex;
};
