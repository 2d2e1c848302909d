// Language-aware string comparison and search: collation, accents and wildcards come from the
// current task's international manager and its collator. Without a manager (none could be made)
// the texts compare unit by unit, so that sorting and equality still hold together.
#include <algorithm>
#include <cstring>

#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VString.h"

namespace nuxo {

namespace {

// A text given by its units, without a string object: this string, another string's text, or a
// string's pointer form (a native signed 32-bit count followed by the units).
struct Units {
    const UniChar* fText;
    int32_t fLength;

    Units Cut(int32_t length) const { return {fText, std::min(fLength, std::max(length, 0))}; }
};

Units UnitsOf(const VString& text) { return {text.GetCPointer(), text.GetLength()}; }

Units UnitsOfPtr(const void* ptr) {
    int32_t count;
    memcpy(&count, ptr, sizeof(count));
    return {reinterpret_cast<const UniChar*>(static_cast<const char*>(ptr) + sizeof(int32_t)), std::max(count, 0)};
}

const VString& AsString(const VValue* other) { return *static_cast<const VString*>(other); }

CompareResult RawCompare(Units a, Units b) {
    int32_t common = std::min(a.fLength, b.fLength);
    for (int32_t i = 0; i < common; ++i)
        if (a.fText[i] != b.fText[i]) return a.fText[i] < b.fText[i] ? CR_SMALLER : CR_BIGGER;
    return a.fLength == b.fLength ? CR_EQUAL : (a.fLength < b.fLength ? CR_SMALLER : CR_BIGGER);
}

CompareResult Compare(const VIntlMgr* manager, Units a, Units b, bool diacritical) {
    if (manager == nullptr) return RawCompare(a, b);
    return manager->CompareString(a.fText, a.fLength, b.fText, b.fLength, diacritical);
}

bool Equal(const VIntlMgr* manager, Units a, Units b, bool diacritical) {
    if (manager == nullptr) return RawCompare(a, b) == CR_EQUAL;
    return manager->EqualString(a.fText, a.fLength, b.fText, b.fLength, diacritical);
}

CompareResult CompareLike(const VIntlMgr* manager, Units text, Units pattern, bool diacritical) {
    if (manager == nullptr) return RawCompare(text, pattern);
    return manager->CompareString_Like(text.fText, text.fLength, pattern.fText, pattern.fLength, diacritical);
}

bool EqualLike(const VIntlMgr* manager, Units text, Units pattern, bool diacritical) {
    if (manager == nullptr) return RawCompare(text, pattern) == CR_EQUAL;
    return manager->EqualString_Like(text.fText, text.fLength, pattern.fText, pattern.fLength, diacritical);
}

inline const VIntlMgr* Current() { return VIntlMgr::GetDefaultMgr(); }

const VIntlMgr* ManagerOf(const VCompareOptions& options) {
    const VIntlMgr* manager = options.GetIntlManager();
    return manager != nullptr ? manager : Current();
}

CompareResult CompareWithOptions(Units a, Units b, const VCompareOptions& options) {
    const VIntlMgr* manager = ManagerOf(options);
    if (manager == nullptr) return RawCompare(a, b);
    return manager->CompareString(a.fText, a.fLength, b.fText, b.fLength, options);
}

bool EqualWithOptions(Units a, Units b, const VCompareOptions& options) {
    const VIntlMgr* manager = ManagerOf(options);
    return options.IsLike() ? EqualLike(manager, a, b, options.IsDiacritical())
                            : Equal(manager, a, b, options.IsDiacritical());
}

const VCollator* CurrentCollator() {
    const VIntlMgr* manager = Current();
    return manager != nullptr ? manager->GetCollator() : nullptr;
}

}  // namespace

// ---- comparing and searching texts

bool VString::EqualToString(const VString& other, bool diacritical) const {
    return Equal(Current(), UnitsOf(*this), UnitsOf(other), diacritical);
}

bool VString::EqualToString_Like(const VString& pattern, bool diacritical) const {
    return EqualLike(Current(), UnitsOf(*this), UnitsOf(pattern), diacritical);
}

CompareResult VString::CompareToString(const VString& other, bool diacritical) const {
    return Compare(Current(), UnitsOf(*this), UnitsOf(other), diacritical);
}

CompareResult VString::CompareToString_Like(const VString& pattern, bool diacritical) const {
    return CompareLike(Current(), UnitsOf(*this), UnitsOf(pattern), diacritical);
}

int32_t VString::Find(const VString& pattern, int32_t startPos, bool diacritical) const {
    if (startPos < 1) startPos = 1;
    if (startPos > fLength + 1) return 0;
    const VCollator* collator = CurrentCollator();
    const UniChar* text = fString + startPos - 1;
    int32_t textLength = fLength - startPos + 1;
    int32_t relative = collator != nullptr
                           ? collator->FindString(text, textLength, pattern.fString, pattern.fLength, diacritical)
                           : FindRawString(text, textLength, pattern.fString, pattern.fLength);
    return relative > 0 ? startPos + relative - 1 : 0;
}

void VString::Exchange(const VString& pattern, const VString& replacement, int32_t startPos, int32_t maxCount,
                       bool diacritical, VCollator* collator) {
    if (maxCount <= 0) return;
    const VCollator* finder = collator != nullptr ? collator : CurrentCollator();
    if (finder == nullptr) return;
    if (startPos < 1) startPos = 1;
    if (startPos > fLength) return;

    int32_t matchLength = 0;
    int32_t relative = finder->FindString(fString + startPos - 1, fLength - startPos + 1, pattern.fString,
                                          pattern.fLength, diacritical, &matchLength);
    if (relative <= 0 || matchLength <= 0) return;

    VString result;
    result.GetCPointerForWrite(fLength);
    int32_t match = startPos - 1 + relative - 1;  // 0-based start of the current match
    int64_t expected = match;
    result.AppendUniChars(fString, match);
    int32_t next;
    int32_t count = 0;
    for (;;) {
        result.AppendUniChars(replacement.fString, replacement.fLength);
        expected += replacement.fLength;
        next = match + matchLength;
        if (++count == maxCount || next >= fLength) break;
        relative = finder->FindString(fString + next, fLength - next, pattern.fString, pattern.fLength, diacritical,
                                      &matchLength);
        if (relative <= 0 || matchLength <= 0) break;
        match = next + relative - 1;
        result.AppendUniChars(fString + next, match - next);
        expected += match - next;
    }
    result.AppendUniChars(fString + next, fLength - next);
    expected += fLength - next;
    // A growth that failed on the way left the new text short: keep the old one.
    if (result.GetLength() != expected) return;
    Swap(result);
}

bool VString::BeginsWith(const VString& prefix, bool diacritical) const {
    const VCollator* collator = CurrentCollator();
    if (collator == nullptr) return BeginsWithRawString(prefix);
    // A match of the prefix never reaches far past its length; the rest of the text is not needed.
    int32_t length = int32_t(std::min<int64_t>(fLength, int64_t(prefix.fLength) + 16));
    return collator->BeginsWithString(fString, length, prefix.fString, prefix.fLength, diacritical);
}

bool VString::EndsWith(const VString& suffix, bool diacritical) const {
    const VCollator* collator = CurrentCollator();
    if (collator == nullptr) return EndsWithRawString(suffix);
    return collator->EndsWithString(fString, fLength, suffix.fString, suffix.fLength, diacritical);
}

CompareResult VString::CompareTo(const VValueSingle& other, bool diacritical) const {
    VStr<255> text;
    other.GetString(text);
    return CompareToString(text, diacritical);
}

// ---- value comparisons

CompareResult VString::CompareToSameKind(const VValue* other, bool diacritical) const {
    return Compare(Current(), UnitsOf(*this), UnitsOf(AsString(other)), diacritical);
}

CompareResult VString::CompareBeginingToSameKind(const VValue* other, bool diacritical) const {
    Units b = UnitsOf(AsString(other));
    return Compare(Current(), UnitsOf(*this).Cut(b.fLength), b, diacritical);
}

bool VString::EqualToSameKind(const VValue* other, bool diacritical) const {
    return Equal(Current(), UnitsOf(*this), UnitsOf(AsString(other)), diacritical);
}

CompareResult VString::CompareToSameKindPtr(const void* ptr, bool diacritical) const {
    return Compare(Current(), UnitsOf(*this), UnitsOfPtr(ptr), diacritical);
}

CompareResult VString::Swap_CompareToSameKindPtr(const void* ptr, bool diacritical) const {
    return Compare(Current(), UnitsOfPtr(ptr), UnitsOf(*this), diacritical);
}

CompareResult VString::CompareBeginingToSameKindPtr(const void* ptr, bool diacritical) const {
    Units b = UnitsOfPtr(ptr);
    return Compare(Current(), UnitsOf(*this).Cut(b.fLength), b, diacritical);
}

CompareResult VString::IsTheBeginingToSameKindPtr(const void* ptr, bool diacritical) const {
    return Compare(Current(), UnitsOf(*this), UnitsOfPtr(ptr).Cut(fLength), diacritical);
}

bool VString::EqualToSameKindPtr(const void* ptr, bool diacritical) const {
    return Equal(Current(), UnitsOf(*this), UnitsOfPtr(ptr), diacritical);
}

CompareResult VString::CompareToSameKind_Like(const VValue* other, bool diacritical) const {
    return CompareLike(Current(), UnitsOf(*this), UnitsOf(AsString(other)), diacritical);
}

CompareResult VString::CompareBeginingToSameKind_Like(const VValue* other, bool diacritical) const {
    Units b = UnitsOf(AsString(other));
    return CompareLike(Current(), UnitsOf(*this).Cut(b.fLength), b, diacritical);
}

bool VString::EqualToSameKind_Like(const VValue* other, bool diacritical) const {
    return EqualLike(Current(), UnitsOf(*this), UnitsOf(AsString(other)), diacritical);
}

CompareResult VString::CompareToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return CompareLike(Current(), UnitsOf(*this), UnitsOfPtr(ptr), diacritical);
}

CompareResult VString::Swap_CompareToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return CompareLike(Current(), UnitsOfPtr(ptr), UnitsOf(*this), diacritical);
}

CompareResult VString::CompareBeginingToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    Units b = UnitsOfPtr(ptr);
    return CompareLike(Current(), UnitsOf(*this).Cut(b.fLength), b, diacritical);
}

CompareResult VString::IsTheBeginingToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return CompareLike(Current(), UnitsOf(*this), UnitsOfPtr(ptr).Cut(fLength), diacritical);
}

bool VString::EqualToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return EqualLike(Current(), UnitsOf(*this), UnitsOfPtr(ptr), diacritical);
}

bool VString::Swap_EqualToSameKindPtr_Like(const void* ptr, bool diacritical) const {
    return EqualLike(Current(), UnitsOfPtr(ptr), UnitsOf(*this), diacritical);
}

CompareResult VString::CompareToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const {
    Units b = UnitsOf(AsString(other));
    Units a = options.IsBeginsWith() ? UnitsOf(*this).Cut(b.fLength) : UnitsOf(*this);
    return CompareWithOptions(a, b, options);
}

bool VString::EqualToSameKindWithOptions(const VValue* other, const VCompareOptions& options) const {
    return EqualWithOptions(UnitsOf(*this), UnitsOf(AsString(other)), options);
}

CompareResult VString::CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const {
    Units a = UnitsOf(*this);
    Units b = UnitsOfPtr(ptr);
    if (options.IsBeginsWith()) {
        int32_t common = std::min(a.fLength, b.fLength);
        a = a.Cut(common);
        b = b.Cut(common);
    }
    return CompareWithOptions(a, b, options);
}

bool VString::EqualToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const {
    return EqualWithOptions(UnitsOf(*this), UnitsOfPtr(ptr), options);
}

CompareResult VString::Swap_CompareToSameKindPtrWithOptions(const void* ptr, const VCompareOptions& options) const {
    Units a = UnitsOfPtr(ptr);
    Units b = UnitsOf(*this);
    if (options.IsBeginsWith()) {
        int32_t common = std::min(a.fLength, b.fLength);
        a = a.Cut(common);
        b = b.Cut(common);
    }
    return CompareWithOptions(a, b, options);
}

}  // namespace nuxo
