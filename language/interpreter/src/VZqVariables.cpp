// The named variable store. Every name, local or not, is hashed on its raw bytes and kept in a
// name buffer that only grows (keys refer to it by offset, so growth does not disturb them); the
// sorted array, in collator order, is what defines a variable: the hash only spares the collator
// for a name written as it was defined.
#include "VZqVariables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "CVAdjustCopy.h"
#include "LanguageErrors.h"
#include "TokenStringHash.h"
#include "TokenStrings.h"
#include "ZqArrays.h"
#include "calcblock.h"
#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VTask.h"

namespace {

// Ordering and equality of names without diacritics; without a collator, by units.
nuxo::CompareResult CompareNames(const nuxo::VCollator* collator, const nuxo::VString& a, const nuxo::VString& b) {
    if (collator != nullptr)
        return collator->CompareString(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), false);
    int32_t n = std::min(a.GetLength(), b.GetLength());
    int c = n == 0 ? 0 : std::memcmp(a.GetCPointer(), b.GetCPointer(), size_t(n) * sizeof(UniChar));
    if (c == 0) c = a.GetLength() - b.GetLength();
    return c < 0 ? nuxo::CR_SMALLER : c > 0 ? nuxo::CR_BIGGER : nuxo::CR_EQUAL;
}

bool EqualNames(const nuxo::VCollator* collator, const nuxo::VString& a, const nuxo::VString& b) {
    if (collator != nullptr)
        return collator->EqualString(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(), false);
    return CompareNames(nullptr, a, b) == nuxo::CR_EQUAL;
}

// The memory error of the store, raised on the current block.
void RaiseMemoryError() { SyntaxError(calcblock::GetCurrent(), -108, 0); }

void SetUndefined(champvar* value) {
    if (value != nullptr) {
        value->kind = typkind_undefined;
        value->flags = 0;
    }
}

}  // namespace

VZqVariable::VZqVariable(VZqVariables* store, const nuxo::VString& name, int32_t nameOffset)
    : fStore(store), fName(name), fNameOffset(nameOffset) {
    SetUndefined(&fRecord.value);
}

VZqVariable::~VZqVariable() { DisposeCV(&fRecord.value); }

size_t VZqVariables::Hash::operator()(const Key& key) const {
    return size_t(ComputeConstStringPtrHash(store->Resolve(key)));
}

bool VZqVariables::Equal::operator()(const Key& a, const Key& b) const {
    return EqualTokenStrings(store->Resolve(a), store->Resolve(b));
}

VZqVariables::VZqVariables(bool unicode)
    : fUnicode(unicode), fIndex(16, Hash{this}, Equal{this}) {
    fIndex.max_load_factor(1.0f);
}

VZqVariables::~VZqVariables() {
    fIndex.clear();
    for (VZqVariable* variable : fSorted) delete variable;
}

VZqVariable* VZqVariables::Find(const nuxo::VCollator* collator, const uint8_t* name, size_t* outPosition) {
    // The position matters only for a name to add: a hit needs no collator.
    auto hit = fIndex.find(Key{name, -1});
    if (hit != fIndex.end()) return hit->second;
    nuxo::VString searched;
    TokenStringToVString(name, searched);
    auto at = std::lower_bound(fSorted.begin(), fSorted.end(), searched,
                               [collator](const VZqVariable* v, const nuxo::VString& s) {
                                   return CompareNames(collator, v->GetName(), s) == nuxo::CR_SMALLER;
                               });
    if (outPosition != nullptr) *outPosition = size_t(at - fSorted.begin());
    if (at != fSorted.end() && EqualNames(collator, (*at)->GetName(), searched)) return *at;
    return nullptr;
}

VZqVariable* VZqVariables::Add(const uint8_t* name, size_t position, champvar* value, uint16_t attributes,
                               const uint32_t* counter) {
    VZqVariable* variable = nullptr;
    int32_t offset = int32_t(fNames.size());
    try {
        nuxo::VString unicodeName;
        TokenStringToVString(name, unicodeName);
        fNames.insert(fNames.end(), name, name + 1 + name[0]);
        variable = new VZqVariable(this, unicodeName, offset);
        fSorted.insert(fSorted.begin() + std::ptrdiff_t(position), variable);
        try {
            fIndex.emplace(Key{nullptr, offset}, variable);
        } catch (...) {
            fSorted.erase(fSorted.begin() + std::ptrdiff_t(position));
            throw;
        }
    } catch (const std::bad_alloc&) {
        if (variable != nullptr) delete variable;  // its value is still undefined: the caller keeps it
        fNames.resize(size_t(offset));
        RaiseMemoryError();
        return nullptr;
    }
    VZqAttributedValue* record = variable->GetAttributedValue();
    std::memcpy(static_cast<void*>(&record->value), value, sizeof(champvar));
    record->value.flags = 0;
    SetUndefined(value);
    record->attributes = attributes;
    record->counter = counter != nullptr ? *counter : 1;
    return variable;
}

void VZqVariables::Update(VZqVariable* variable, champvar* value, bool countThis, const uint32_t* counter) {
    VZqAttributedValue* record = variable->GetAttributedValue();
    if (counter != nullptr)
        record->counter = *counter;
    else if (countThis || (value != nullptr && IsDifferentCV(&record->value, value)))
        ++record->counter;
    if (value == nullptr) return;
    if (!EqualCVReferences(&record->value, value)) DisposeCV(&record->value);
    std::memcpy(static_cast<void*>(&record->value), value, sizeof(champvar));
    record->value.flags = 0;
    SetUndefined(value);
}

bool VZqVariables::GetValue(const nuxo::VCollator* collator, const uint8_t* name, champvar* outValue,
                            uint32_t* outAttributes, uint32_t* outCounter) {
    VZqVariable* variable = Find(collator, name, nullptr);
    if (variable == nullptr) {
        if (outAttributes != nullptr) *outAttributes = 0;
        if (outCounter != nullptr) *outCounter = 0;
        SetUndefined(outValue);
        return false;
    }
    const VZqAttributedValue* record = variable->GetAttributedValue();
    if (outAttributes != nullptr)
        *outAttributes = ((record->attributes & kVariableKindFrozen) != 0 ? kVariableIsFrozen : 0) |
                         ((record->attributes & kVariableVariant) != 0 ? kVariableIsVariant : 0);
    if (outCounter != nullptr) *outCounter = record->counter;
    if (outValue != nullptr) {
        SetUndefined(outValue);
        if (!copycv(&record->value, outValue)) SetUndefined(outValue);
        outValue->flags = 0;
    }
    return true;
}

VZqAttributedValue* VZqVariables::GetVariableAttributedValue(const nuxo::VCollator* collator, const uint8_t* name) {
    VZqVariable* variable = Find(collator, name, nullptr);
    return variable == nullptr ? nullptr : variable->GetAttributedValue();
}

int32_t VZqVariables::SetValue(const nuxo::VCollator* collator, const uint8_t* name, champvar* value,
                               uint32_t options, const uint32_t* counter) {
    size_t position = 0;
    VZqVariable* variable = Find(collator, name, &position);
    bool countThis = (options & kSetVariableCountChange) != 0;
    if (value == nullptr) {
        if (variable == nullptr) return -1;
        Update(variable, nullptr, countThis, counter);
        return 0;
    }
    uint32_t setOptions = options & ~kSetVariableCountChange;
    if (variable != nullptr) {
        VZqAttributedValue* record = variable->GetAttributedValue();
        bool frozen = (record->attributes & kVariableKindFrozen) != 0;
        bool variant = (record->attributes & kVariableVariant) != 0;
        champvar work;
        SetUndefined(&work);
        if (!copycv(&record->value, &work)) return -3;
        int32_t result;
        if (frozen && variant) {
            if (IsArrayKind(value->kind)) {
                DisposeCV(&work);
                return -2;
            }
            result = DataSourceSetValue(&work, value, true, setOptions);
        } else if (frozen) {
            result = DataSourceSetValue(&work, value, false, setOptions);
        } else {
            champvar conformed;
            std::memcpy(static_cast<void*>(&conformed), value, sizeof conformed);
            bool changed = false;
            if (!ConformToUnicodePolicy(fUnicode, &conformed, false, &changed)) {
                DisposeCV(&work);
                return -3;
            }
            if (changed) {
                // The policy made a value of its own: hand it over, and give the caller's up as
                // the caller asked.
                if ((setOptions & kSetValueGive) != 0) {
                    DisposeCV(value);
                    SetUndefined(value);
                }
                result = DataSourceSetValue(&work, &conformed, true, setOptions | kSetValueGive);
            } else {
                result = DataSourceSetValue(&work, value, true, setOptions);
            }
        }
        if (result != 0) {
            DisposeCV(&work);
            return result;
        }
        Update(variable, &work, countThis, counter);
        return 0;
    }
    champvar owned;
    std::memcpy(static_cast<void*>(&owned), value, sizeof owned);
    bool changed = false;
    if (!ConformToUnicodePolicy(fUnicode, &owned, false, &changed)) return -3;
    if (changed) {
        if ((setOptions & kSetValueGive) != 0) DisposeCV(value);
    } else if ((setOptions & kSetValueGive) == 0) {
        SetUndefined(&owned);
        if (!copycv(value, &owned)) return -3;
    }
    if ((setOptions & kSetValueGive) != 0) SetUndefined(value);
    if (Add(name, position, &owned, 0, counter) == nullptr) {
        DisposeCV(&owned);
        return -3;
    }
    return 0;
}

int32_t VZqVariables::ReplaceValue(const nuxo::VCollator* collator, const uint8_t* name, champvar* value,
                                   const uint32_t* counter) {
    size_t position = 0;
    VZqVariable* variable = Find(collator, name, &position);
    champvar taken;
    if (value != nullptr) {
        bool changed = false;
        if (!ConformToUnicodePolicy(fUnicode, value, true, &changed)) {
            DisposeCV(value);
            SetUndefined(value);
            return -3;
        }
        std::memcpy(static_cast<void*>(&taken), value, sizeof taken);
        SetUndefined(value);
    } else {
        SetUndefined(&taken);
    }
    if (variable != nullptr) {
        VZqAttributedValue* record = variable->GetAttributedValue();
        if (value == nullptr) {
            record->counter = counter != nullptr ? *counter : record->counter + 1;
            return 0;
        }
        if (!EqualCVReferences(&record->value, &taken)) DisposeCV(&record->value);
        std::memcpy(static_cast<void*>(&record->value), &taken, sizeof taken);
        record->value.flags = 0;
        record->counter = counter != nullptr ? *counter : record->counter + 1;
        return 0;
    }
    if (Add(name, position, &taken, 0, counter) == nullptr) {
        DisposeCV(&taken);
        return -3;
    }
    return 0;
}

namespace {

bool KindAllowed(bool unicode, uint8_t kind) {
    if (IsArrayKind(kind)) return false;
    if (unicode) return kind != typkind_alpha && kind != typkind_legacyText && kind != typkind_string;
    return kind != typkind_text;
}

uint16_t DeclaredAttributes(uint8_t kind) {
    return uint16_t(kVariableKindFrozen | (kind == typkind_variant ? kVariableVariant : 0));
}

// An empty value of a declared kind; a variant starts undefined.
void BuildDeclared(uint8_t kind, int16_t length, champvar* value) {
    if (kind == typkind_variant) {
        SetUndefined(value);
        return;
    }
    BuildEmptyCV(kind, length, value);
    value->flags = 0;
}

}  // namespace

int32_t VZqVariables::DefineVariable(const nuxo::VCollator* collator, const uint8_t* name, uint8_t kind,
                                     int16_t length) {
    if (!KindAllowed(fUnicode, kind)) return -5;
    size_t position = 0;
    VZqVariable* variable = Find(collator, name, &position);
    if (variable == nullptr) {
        champvar empty;
        BuildDeclared(kind, length, &empty);
        if (Add(name, position, &empty, DeclaredAttributes(kind), nullptr) == nullptr) {
            DisposeCV(&empty);
            return -3;
        }
        return 0;
    }
    VZqAttributedValue* record = variable->GetAttributedValue();
    record->attributes = uint16_t((record->attributes & ~kVariableVariant) | DeclaredAttributes(kind));
    if (kind == typkind_variant) return 0;
    int16_t width = 0;
    if (GetCVKind(&record->value, &width) == kind && (kind != typkind_string || width == length)) return 0;
    champvar converted;
    if (!copycv_adjustetype_uninitialized(&record->value, &converted, kind, length, 0))
        BuildEmptyCV(kind, length, &converted);
    DisposeCV(&record->value);
    std::memcpy(static_cast<void*>(&record->value), &converted, sizeof converted);
    record->value.flags = 0;
    ++record->counter;
    return 0;
}

VZqVariable* VZqVariables::DefineAndSetValue(const nuxo::VCollator* collator, const uint8_t* name, uint8_t kind,
                                             champvar* value, uint32_t options, int32_t* outError) {
    int32_t error = 0;
    size_t position = 0;
    VZqVariable* variable = Find(collator, name, &position);
    if (variable != nullptr) {
        if (outError != nullptr) *outError = -5;
        return variable;
    }
    champvar empty;
    BuildDeclared(kind, 0, &empty);
    variable = Add(name, position, &empty, DeclaredAttributes(kind), nullptr);
    if (variable == nullptr) {
        DisposeCV(&empty);
        if (outError != nullptr) *outError = -3;
        return nullptr;
    }
    if (value != nullptr) {
        if (IsArrayKind(value->kind))
            error = -2;
        else
            error = DataSourceSetValue(&variable->GetAttributedValue()->value, value, kind == typkind_variant,
                                       options & ~kSetVariableCountChange);
        variable->GetAttributedValue()->value.flags = 0;
    }
    if (outError != nullptr) *outError = error;
    return variable;
}

void VZqVariables::GetVariableNames(std::vector<nuxo::VString>& outNames) const {
    for (const VZqVariable* variable : fSorted) outNames.push_back(variable->GetName());
}

void VZqVariables::RemoveVariablesWithPrefix(const nuxo::VCollator* collator, const nuxo::VString& prefix) {
    auto begins = [&](const nuxo::VString& name) {
        if (collator != nullptr)
            return collator->BeginsWithString(name.GetCPointer(), name.GetLength(), prefix.GetCPointer(),
                                              prefix.GetLength(), true);
        return name.BeginsWithRawString(prefix);
    };
    size_t kept = 0;
    for (VZqVariable* variable : fSorted) {
        if (begins(variable->GetName())) {
            fIndex.erase(Key{nullptr, variable->GetNameOffset()});
            delete variable;
        } else {
            fSorted[kept++] = variable;
        }
    }
    fSorted.resize(kept);
}

bool VZqVariables::IsDifferentCV(const champvar* a, const champvar* b) {
    if (a->kind != b->kind) return true;
    switch (a->kind) {
        case typkind_alpha: return std::memcmp(a->u.alpha, b->u.alpha, size_t(a->u.alpha[0]) + 1) != 0;
        case typkind_string:
            return std::memcmp(a->u.string.text, b->u.string.text, size_t(a->u.string.text[0]) + 1) != 0;
        case typkind_real: {
            double x = a->u.real;
            double y = b->u.real;
            return !(x == y);  // a NaN differs from everything
        }
        case typkind_date: return std::memcmp(&a->u.date, &b->u.date, sizeof(datum)) != 0;
        case typkind_bool: return a->u.boolean != b->u.boolean;
        case typkind_longint:
        case typkind_hour: return a->u.longint != b->u.longint;
        case typkind_long8: return a->u.long8 != b->u.long8;
        default: return true;
    }
}

int32_t VZqVariables::GetVariableValue(uint8_t, const uint8_t* name, int32_t index1, int32_t index2,
                                       champvar* outValue) {
    nuxo::VIntlMgr* intl = nuxo::VTask::GetCurrentIntlManager();
    VZqAttributedValue* record = GetVariableAttributedValue(intl == nullptr ? nullptr : intl->GetCollator(), name);
    if (record == nullptr) return kVariableNotFound;
    SetUndefined(outValue);
    if (index1 < 0) return copycv(&record->value, outValue) ? 0 : -3;
    bool owned = false;
    champvar element;
    SetUndefined(&element);
    int32_t result = GetArrayCVElem(&record->value, index1, index2, &element, &owned, 0);
    if (result != 0) return result;
    if (owned) {
        std::memcpy(static_cast<void*>(outValue), &element, sizeof element);
        return 0;
    }
    return copycv(&element, outValue) ? 0 : -3;
}
