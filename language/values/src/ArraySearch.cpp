// Array search: the accessors of the search handlers, the boolean handler, the generic search and
// the typed finders. Legacy texts and strings compare through CompareStringZq (the current
// international settings, with wildcards); Unicode texts through the collator of the context's
// database.
#include "ArraySearch.h"

#include <cmath>
#include <cstring>

#include "ArrayHandlers.h"
#include "CVAdjustCopy.h"
#include "CVConversions.h"
#include "VDBLanguageContext.h"
#include "VUniToMacConverter.h"
#include "VZqPointer.h"
#include "ZqArrays.h"
#include "ZqDates.h"
#include "nuxo/VCollator.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VString.h"
#include "nuxo/VTask.h"

namespace {

// Reals closer than this are the same value for the generic search.
constexpr double kRealTolerance = 1e-6;

template <class T>
int32_t ThreeWay(T element, T value) {
    return element < value ? -1 : value < element ? 1 : 0;
}

}  // namespace

class VRealArrayAccessor {
public:
    VRealArrayAccessor(const VArrayAccess& access, const champvar* searched)
        : fElements(access.elements), fValue(searched->u.real) {}
    bool AllowsBisection() const { return true; }
    bool Equal(int32_t i) const { return std::fabs(At(i) - fValue) <= kRealTolerance; }
    int32_t Order(int32_t i) const {
        double element = At(i);
        if (fValue - element > kRealTolerance) return -1;
        return std::fabs(element - fValue) <= kRealTolerance ? 0 : 1;
    }

private:
    double At(int32_t i) const { return LoadAt<double>(fElements + 8 * int64_t(i)); }
    const uint8_t* fElements;
    double fValue;
};

template <class T>
class VIntegralArrayAccessor {
public:
    VIntegralArrayAccessor(const VArrayAccess& access, T value) : fElements(access.elements), fValue(value) {}
    bool AllowsBisection() const { return true; }
    bool Equal(int32_t i) const { return At(i) == fValue; }
    int32_t Order(int32_t i) const { return ThreeWay(At(i), fValue); }

private:
    T At(int32_t i) const { return LoadAt<T>(fElements + sizeof(T) * int64_t(i)); }
    const uint8_t* fElements;
    T fValue;
};

// The searched longint keeps only its low 16 bits, read as a signed integer.
class VIntegerArrayAccessor : public VIntegralArrayAccessor<int16_t> {
public:
    VIntegerArrayAccessor(const VArrayAccess& access, const champvar* searched)
        : VIntegralArrayAccessor(access, Low16(searched->u.longint)) {}
};

class VLongArrayAccessor : public VIntegralArrayAccessor<int32_t> {
public:
    VLongArrayAccessor(const VArrayAccess& access, const champvar* searched)
        : VIntegralArrayAccessor(access, searched->u.longint) {}
};

class VTimeArrayAccessor : public VIntegralArrayAccessor<int32_t> {
public:
    VTimeArrayAccessor(const VArrayAccess& access, const champvar* searched)
        : VIntegralArrayAccessor(access, searched->u.hour) {}
};

class VDateArrayAccessor {
public:
    VDateArrayAccessor(const VArrayAccess& access, const champvar* searched)
        : fElements(access.elements), fValue(searched->u.date) {}
    bool AllowsBisection() const { return true; }
    bool Equal(int32_t i) const { return egald(At(i), fValue); }
    int32_t Order(int32_t i) const {
        datum element = At(i);
        return infstrictd(element, fValue) ? -1 : supstrictd(element, fValue) ? 1 : 0;
    }

private:
    datum At(int32_t i) const { return LoadAt<datum>(fElements + 6 * int64_t(i)); }
    const uint8_t* fElements;
    datum fValue;
};

// Unicode texts by the collator: equality by pattern (the searched text may hold wildcards), the
// order of a bisection always with the searched text first.
class VStringArrayAccessor {
public:
    VStringArrayAccessor(const VArrayAccess& access, const champvar* searched)
        : fElements(access.elements), fCollator(access.collator) {
        VInlineStringRecord text = searched->u.unitext;
        fUnits = text.buffer == nullptr ? kEmpty : text.buffer;
        fLength = text.buffer == nullptr ? 0 : text.length;
    }
    bool AllowsBisection() const {
        UniChar wild = fCollator == nullptr ? UniChar('@') : fCollator->GetWildChar();
        for (int32_t i = 0; i < fLength; ++i)
            if (fUnits[i] == wild) return false;
        return true;
    }
    bool Equal(int32_t i) const {
        const UniChar* units;
        int32_t length;
        At(i, units, length);
        if (fCollator == nullptr) return length == fLength && std::memcmp(units, fUnits, size_t(length) * 2) == 0;
        return fCollator->EqualString_Like(units, length, fUnits, fLength, false);
    }
    int32_t Order(int32_t i) const {
        const UniChar* units;
        int32_t length;
        At(i, units, length);
        int32_t valueToElement;
        if (fCollator == nullptr) {
            valueToElement = 0;
            for (int32_t k = 0; k < fLength && k < length && valueToElement == 0; ++k)
                valueToElement = ThreeWay(fUnits[k], units[k]);
            if (valueToElement == 0) valueToElement = ThreeWay(fLength, length);
        } else {
            valueToElement = fCollator->CompareString_Like(fUnits, fLength, units, length, false);
        }
        return -valueToElement;
    }

private:
    static constexpr UniChar kEmpty[1] = {0};
    void At(int32_t i, const UniChar*& units, int32_t& length) const {
        VInlineStringRecord element = LoadAt<VInlineStringRecord>(fElements + 20 * int64_t(i));
        units = element.buffer == nullptr ? kEmpty : element.buffer;
        length = element.buffer == nullptr ? 0 : element.length;
    }
    const uint8_t* fElements;
    const nuxo::VCollator* fCollator;
    const UniChar* fUnits;
    int32_t fLength;
};

// Legacy pointer records, compared as the pointers they stand for.
class VPointerArrayAccessor {
public:
    VPointerArrayAccessor(const VArrayAccess& access, const champvar* searched)
        : fElements(access.elements),
          fContext(access.context),
          fSearched(VZqPointer::CreateFromLegacy(LegacyPointerRecord(searched->u.legacyPointer))) {}
    ~VPointerArrayAccessor() {
        if (fSearched != nullptr) fSearched->Release();
    }
    VPointerArrayAccessor(const VPointerArrayAccessor&) = delete;
    VPointerArrayAccessor& operator=(const VPointerArrayAccessor&) = delete;
    bool AllowsBisection() const { return false; }
    bool Equal(int32_t i) const {
        VZqPointer* element = VZqPointer::CreateFromLegacy(LoadAt<pointeurrec>(fElements + 42 * int64_t(i)));
        bool equal = VZqPointer::Equal(fContext, element, fSearched);
        if (element != nullptr) element->Release();
        return equal;
    }
    int32_t Order(int32_t) const { return 0; }

private:
    const uint8_t* fElements;
    VDBLanguageContext* fContext;
    VZqPointer* fSearched;
};

class VZqPointerArrayAccessor {
public:
    VZqPointerArrayAccessor(const VArrayAccess& access, const champvar* searched)
        : fElements(access.elements), fContext(access.context), fSearched(searched->u.pointer) {}
    bool AllowsBisection() const { return false; }
    bool Equal(int32_t i) const {
        return VZqPointer::Equal(fContext, LoadAt<VZqPointer*>(fElements + 8 * int64_t(i)), fSearched);
    }
    int32_t Order(int32_t) const { return 0; }

private:
    const uint8_t* fElements;
    VDBLanguageContext* fContext;
    const VZqPointer* fSearched;
};

bool VBooleanArrayHandler::FindInArray(const champvar* searched, int32_t start, int32_t* outIndex,
                                       int32_t* outCount) const {
    if (outCount != nullptr) *outCount = 0;
    *outIndex = -1;
    if (start > fCount) return false;
    bool value = searched->u.boolean != 0;
    int32_t matches = 0;
    for (int32_t i = start; i <= fCount; ++i) {
        if (GetBit(fBits, i) != value) continue;
        if (*outIndex == -1) *outIndex = i;
        ++matches;
        if (outCount == nullptr) break;
    }
    if (outCount != nullptr) *outCount = matches;
    return matches > 0;
}

namespace {

const nuxo::VCollator* CollatorFor(VDBLanguageContext* context) {
    if (context != nullptr) return context->GetCollator();
    nuxo::VIntlMgr* intl = nuxo::VTask::GetCurrentIntlManager();
    return intl == nullptr ? nullptr : intl->GetCollator();
}

// The element kind a searched value is converted to; undefined for arrays that cannot be searched.
uint8_t SearchedKind(uint8_t arrayKind) {
    switch (arrayKind) {
        case typkind_arrayReal: return typkind_real;
        case typkind_arrayInteger:
        case typkind_arrayLongint: return typkind_longint;
        case typkind_arrayDate: return typkind_date;
        case typkind_arrayLegacyText: return typkind_legacyText;
        case typkind_arrayLegacyPointer: return typkind_legacyPointer;
        case typkind_arrayString: return typkind_string;
        case typkind_arrayBoolean: return typkind_bool;
        case typkind_arrayTime: return typkind_hour;
        case typkind_arrayText: return typkind_text;
        case typkind_arrayPointer: return typkind_pointer;
        default: return typkind_undefined;
    }
}

// The characters of element i of a legacy text or string array.
void LegacyCharacters(const champvar* array, int32_t i, const uint8_t*& bytes, int32_t& length) {
    const uint8_t* p = GetArrayElementPtr(array, i);
    if (array->kind == typkind_arrayString) {
        int32_t slot = GetArrayElementSize(array);
        bytes = p + 1;
        length = p[0] < slot ? p[0] : slot - 1;
        return;
    }
    ccrecord record = LoadAt<ccrecord>(p);
    Handle h = record.handle;
    bytes = h == nullptr ? nullptr : reinterpret_cast<const uint8_t*>(*h);
    length = h == nullptr ? 0 : record.GetLength();
}

// Legacy text and string arrays, searched in place by pattern: the first match from start (or -1)
// and, with the count output, the number of matches from start.
int32_t FindLegacyCharacters(const champvar* array, const uint8_t* searched, int32_t searchedLength, int32_t start,
                             int32_t* outCount) {
    int32_t first = -1;
    int32_t matches = 0;
    int32_t count = GetArraySize(array);
    for (int32_t i = start; i <= count; ++i) {
        const uint8_t* bytes;
        int32_t length;
        LegacyCharacters(array, i, bytes, length);
        bool match = length == 0 ? searchedLength == 0
                                 : CompareStringZq(bytes, searched, length, searchedLength, true) == 0;
        if (!match) continue;
        if (first == -1) first = i;
        ++matches;
        if (outCount == nullptr) break;
    }
    if (outCount != nullptr) *outCount = matches;
    return first;
}

VChampVarArrayHandler* NewHandler(const champvar* array, VDBLanguageContext* context, bool sorted, bool ascending) {
    int32_t count = GetArraySize(array);
    const uint8_t* elements = reinterpret_cast<const uint8_t*>(*array->u.array.block);
    switch (array->kind) {
        case typkind_arrayReal:
            return new VChampVarArrayHandlerTemplate<VRealArrayAccessor>(count, elements, context, nullptr, sorted, ascending);
        case typkind_arrayInteger:
            return new VChampVarArrayHandlerTemplate<VIntegerArrayAccessor>(count, elements, context, nullptr, sorted, ascending);
        case typkind_arrayLongint:
            return new VChampVarArrayHandlerTemplate<VLongArrayAccessor>(count, elements, context, nullptr, sorted, ascending);
        case typkind_arrayDate:
            return new VChampVarArrayHandlerTemplate<VDateArrayAccessor>(count, elements, context, nullptr, sorted, ascending);
        case typkind_arrayTime:
            return new VChampVarArrayHandlerTemplate<VTimeArrayAccessor>(count, elements, context, nullptr, sorted, ascending);
        case typkind_arrayText:
            return new VChampVarArrayHandlerTemplate<VStringArrayAccessor>(count, elements, context, CollatorFor(context),
                                                                           sorted, ascending);
        case typkind_arrayLegacyPointer:
            return new VChampVarArrayHandlerTemplate<VPointerArrayAccessor>(count, elements, context, nullptr, sorted, ascending);
        case typkind_arrayPointer:
            return new VChampVarArrayHandlerTemplate<VZqPointerArrayAccessor>(count, elements, context, nullptr, sorted,
                                                                              ascending);
        case typkind_arrayBoolean: return new VBooleanArrayHandler(count, elements);
        default: return nullptr;
    }
}

int32_t FirstIndex(int32_t first) { return first < 1 ? 1 : first; }

// The first element from max(first, 1) of type T equal to the value, or -1.
template <class T>
int32_t FindExact(const champvar* array, T value, int32_t first) {
    int32_t count = GetArraySize(array);
    for (int32_t i = FirstIndex(first); i <= count; ++i)
        if (LoadAt<T>(GetArrayElementPtr(array, i)) == value) return i;
    return -1;
}

bool Searchable(const champvar* array) { return IsArrayKind(array->kind) && array->u.array.block != nullptr; }

}  // namespace

int32_t FindCVInArray(const champvar* array, const champvar* value, int32_t start, int32_t* outIndex, int32_t* outCount,
                      VDBLanguageContext* context, bool sorted, bool ascending, bool* outFound) {
    if (outCount != nullptr) *outCount = 0;
    if (outFound != nullptr) *outFound = false;
    *outIndex = -1;
    if (start < 0) return eDS_BadIndex;
    uint8_t kind = SearchedKind(array->kind);
    if (kind == typkind_undefined || !Searchable(array)) return eDS_BadKind;
    champvar searched;
    BuildEmptyCV(kind, 255, &searched);
    if (!copycv_adjustetype(value, &searched, false, true)) {
        effcv(&searched);
        return eDS_BadKind;
    }
    int32_t index = -1;
    bool found = false;
    if (kind == typkind_legacyText || kind == typkind_string) {
        const uint8_t* bytes = nullptr;
        int32_t length = 0;
        if (kind == typkind_string) {
            bytes = searched.u.string.text + 1;
            length = searched.u.string.text[0];
        } else if (Handle h = searched.u.text.handle) {
            bytes = reinterpret_cast<const uint8_t*>(*h);
            length = searched.u.text.GetLength();
        }
        index = FindLegacyCharacters(array, bytes, length, start, outCount);
        found = index != -1;
    } else {
        VChampVarArrayHandler* handler = NewHandler(array, context, sorted, ascending);
        if (handler == nullptr) {
            effcv(&searched);
            return eDS_BadKind;
        }
        found = handler->FindInArray(&searched, start, &index, outCount);
        delete handler;
    }
    if (outFound != nullptr) *outFound = found;
    else if (!found) index = -1;
    effcv(&searched);
    *outIndex = index;
    return eDS_OK;
}

int32_t FindLongInArray(const champvar* array, int32_t value, int32_t first) {
    if (!Searchable(array)) return -1;
    switch (array->kind) {
        case typkind_arrayReal: return FindRealInArray(array, value, first);
        case typkind_arrayInteger: return FindShortInArray(array, Low16(value), first);
        case typkind_arrayLongint: return FindExact<int32_t>(array, value, first);
        default: return -1;
    }
}

int32_t FindRealInArray(const champvar* array, double value, int32_t first) {
    if (!Searchable(array)) return -1;
    switch (array->kind) {
        case typkind_arrayLongint: return FindExact<int32_t>(array, TruncToLong(value), first);
        case typkind_arrayInteger: return FindShortInArray(array, Low16(TruncToLong(value)), first);
        case typkind_arrayReal: return FindExact<double>(array, value, first);
        default: return -1;
    }
}

int32_t FindShortInArray(const champvar* array, int16_t value, int32_t first) {
    if (!Searchable(array)) return -1;
    switch (array->kind) {
        case typkind_arrayReal: return FindRealInArray(array, value, first);
        case typkind_arrayLongint: return FindExact<int32_t>(array, value, first);
        case typkind_arrayInteger: return FindExact<int16_t>(array, value, first);
        default: return -1;
    }
}

int32_t FindStringInArray(const champvar* array, const nuxo::VString& text, int32_t first, VDBLanguageContext* context) {
    if (!Searchable(array)) return -1;
    switch (array->kind) {
        case typkind_arrayLegacyText:
        case typkind_arrayString: {
            uint8_t pascal[256];
            VStringToMacPString(text, pascal, 256);
            return FindStringInArray(array, pascal, first, context);
        }
        case typkind_arrayText: {
            champvar searched;
            VStringToCV(text, &searched);
            int32_t index = -1;
            FindCVInArray(array, &searched, FirstIndex(first), &index, nullptr, context, false, true, nullptr);
            effcv(&searched);
            return index;
        }
        default: return -1;
    }
}

int32_t FindStringInArray(const champvar* array, const uint8_t* pascal, int32_t first, VDBLanguageContext* context) {
    if (!Searchable(array)) return -1;
    const uint8_t* bytes = pascal == nullptr ? nullptr : pascal + 1;
    int32_t length = pascal == nullptr ? 0 : pascal[0];
    switch (array->kind) {
        case typkind_arrayLegacyText:
        case typkind_arrayString: return FindLegacyCharacters(array, bytes, length, FirstIndex(first), nullptr);
        case typkind_arrayText: {
            nuxo::VString text;
            if (length > 0 && !MacStringToVString(bytes, length, text)) return -1;
            return FindStringInArray(array, text, first, context);
        }
        default: return -1;
    }
}
