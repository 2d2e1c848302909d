// Comparison rules of queries, sorts and statistics.
#include "DBZqMatch.h"

#include <unicode/ubrk.h>

#include <cmath>
#include <cstring>

#include "nuxo/VBlob.h"
#include "nuxo/VCollator.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VScalars.h"
#include "nuxo/VString.h"
#include "nuxo/VTime.h"
#include "nuxo/VUUID.h"

using namespace nuxo;

namespace {

enum class EKey { kInteger, kReal, kText, kBytes };

EKey KeyOf(EDBZqFieldType inType) {
    switch (inType) {
        case DBZQ_REAL: case DBZQ_FLOAT: return EKey::kReal;
        case DBZQ_STRING: case DBZQ_TEXT: case DBZQ_OBJECT: return EKey::kText;
        case DBZQ_UUID: case DBZQ_PICTURE: case DBZQ_BLOB: case DBZQ_SUBTABLE: return EKey::kBytes;
        default: return EKey::kInteger;
    }
}

int64_t IntegerOf(const VValueSingle& inValue, EDBZqFieldType inType) {
    if (inType == DBZQ_DATE) {
        VTime time;
        inValue.GetTime(time);
        return int64_t(time.GetStamp());
    }
    if (inType == DBZQ_TIME) return inValue.GetLong8OrMilliSeconds();
    if (inType == DBZQ_BOOLEAN) return inValue.GetBoolean() != 0 ? 1 : 0;
    return inValue.GetLong8();
}

void BytesOf(const VValueSingle& inValue, EDBZqFieldType inType, std::vector<uint8_t>& outBytes) {
    outBytes.clear();
    if (inType == DBZQ_UUID) {
        VUUID uuid;
        inValue.GetVUUID(uuid);
        outBytes.assign(uuid.GetBuffer().fBytes, uuid.GetBuffer().fBytes + 16);
    } else if (const auto* blob = dynamic_cast<const VBlob*>(&inValue)) {
        outBytes.resize(blob->GetSize());
        if (!outBytes.empty()) blob->GetData(outBytes.data(), outBytes.size());
    }
}

VString TextOf(const UniChar* inText, VIndex inLength) {
    VString text;
    text.FromUniString(inText, inLength);
    return text;
}

int Sign(int64_t inValue) { return inValue < 0 ? -1 : (inValue > 0 ? 1 : 0); }

// -1, 0, 1 of stored against value, both not null, for the ordering codes.
int Compare3(const VValueSingle& inStored, const VValueSingle& inValue, EDBZqFieldType inType,
             const VCollator* inCollator, bool inDiacritical) {
    switch (KeyOf(inType)) {
        case EKey::kInteger: {
            int64_t a = IntegerOf(inStored, inType), b = IntegerOf(inValue, inType);
            return a < b ? -1 : (a > b ? 1 : 0);
        }
        case EKey::kReal: {
            double d = inStored.GetReal() - inValue.GetReal();
            return d > kDBZqRealEpsilon ? 1 : (d < -kDBZqRealEpsilon ? -1 : 0);
        }
        case EKey::kText: {
            VString a, b;
            inStored.GetString(a);
            inValue.GetString(b);
            if (inCollator == nullptr) return a.CompareToString(b, inDiacritical);
            return inCollator->CompareString(a.GetCPointer(), a.GetLength(), b.GetCPointer(), b.GetLength(),
                                             inDiacritical);
        }
        case EKey::kBytes: {
            std::vector<uint8_t> a, b;
            BytesOf(inStored, inType, a);
            BytesOf(inValue, inType, b);
            size_t n = std::min(a.size(), b.size());
            int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
            if (c != 0) return c < 0 ? -1 : 1;
            return Sign(int64_t(a.size()) - int64_t(b.size()));
        }
    }
    return 0;
}

bool ByOrder(int inCompare, int32_t inCode) {
    switch (inCode) {
        case DBZQ_EQUAL_LITERAL: case DBZQ_EQUAL: return inCompare == 0;
        case DBZQ_NOT_EQUAL_LITERAL: case DBZQ_NOT_EQUAL: return inCompare != 0;
        case DBZQ_GREATER: return inCompare > 0;
        case DBZQ_GREATER_OR_EQUAL: return inCompare >= 0;
        case DBZQ_LOWER: return inCompare < 0;
        case DBZQ_LOWER_OR_EQUAL: return inCompare <= 0;
        default: return false;
    }
}

// A word-break iterator per thread, reused: opening one costs more than a comparison.
UBreakIterator* WordBreaker(const UniChar* inText, VIndex inLength) {
    thread_local struct Holder {
        UBreakIterator* fIterator = nullptr;
        ~Holder() {
            if (fIterator != nullptr) ubrk_close(fIterator);
        }
    } holder;
    UErrorCode status = U_ZERO_ERROR;
    if (holder.fIterator == nullptr) {
        holder.fIterator = ubrk_open(UBRK_WORD, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            holder.fIterator = nullptr;
            return nullptr;
        }
    }
    status = U_ZERO_ERROR;
    ubrk_setText(holder.fIterator, inText, inLength, &status);
    return U_FAILURE(status) ? nullptr : holder.fIterator;
}

}  // namespace

int64_t DBZqIntegerKey(const VValueSingle& inValue, EDBZqFieldType inType) { return IntegerOf(inValue, inType); }
bool DBZqIsRealType(EDBZqFieldType inType) { return KeyOf(inType) == EKey::kReal; }
bool DBZqIsTextType(EDBZqFieldType inType) { return KeyOf(inType) == EKey::kText; }
bool DBZqIsBytesType(EDBZqFieldType inType) { return KeyOf(inType) == EKey::kBytes; }

bool DBZqIsValidCompareCode(int32_t inCode) {
    return inCode == 1 || inCode == 2 || (inCode >= 13 && inCode <= 19) || inCode == 23 || inCode == 24;
}

bool DBZqHasWildcard(const VCollator* inCollator, const UniChar* inText, VIndex inLength) {
    if (inCollator == nullptr) return false;
    UniChar wild = inCollator->GetWildChar();
    for (VIndex i = 0; i < inLength; ++i)
        if (inText[i] == wild) return true;
    return false;
}

bool DBZqTextMatches(const VCollator* inCollator, int32_t inCode, const UniChar* inText, VIndex inLength,
                     const UniChar* inPattern, VIndex inPatternLength, bool inDiacritical) {
    if (inCode == DBZQ_KEYWORD) return DBZqKeywordMatches(inCollator, inText, inLength, inPattern, inPatternLength, inDiacritical);
    if ((inCode == DBZQ_EQUAL || inCode == DBZQ_NOT_EQUAL) && DBZqHasWildcard(inCollator, inPattern, inPatternLength)) {
        bool equal = inCollator->EqualString_Like(inText, inLength, inPattern, inPatternLength, inDiacritical);
        return inCode == DBZQ_EQUAL ? equal : !equal;
    }
    int compare = inCollator != nullptr
                      ? inCollator->CompareString(inText, inLength, inPattern, inPatternLength, inDiacritical)
                      : TextOf(inText, inLength).CompareToString(TextOf(inPattern, inPatternLength), inDiacritical);
    return ByOrder(compare, inCode);
}

bool DBZqKeywordMatches(const VCollator* inCollator, const UniChar* inText, VIndex inLength, const UniChar* inPattern,
                        VIndex inPatternLength, bool inDiacritical) {
    if (inPatternLength == 0 || inLength == 0) return false;
    bool prefix = inCollator != nullptr && inPattern[inPatternLength - 1] == inCollator->GetWildChar();
    VIndex patternLength = prefix ? inPatternLength - 1 : inPatternLength;
    UBreakIterator* breaker = WordBreaker(inText, inLength);
    if (breaker == nullptr) return false;
    int32_t start = ubrk_first(breaker);
    for (int32_t end = ubrk_next(breaker); end != UBRK_DONE; start = end, end = ubrk_next(breaker)) {
        int32_t status = ubrk_getRuleStatus(breaker);
        if (status >= UBRK_WORD_NONE && status < UBRK_WORD_NONE_LIMIT) continue;  // spaces, punctuation
        const UniChar* word = inText + start;
        VIndex length = end - start;
        bool match;
        if (inCollator == nullptr)
            match = TextOf(word, length).EqualToString(TextOf(inPattern, patternLength), inDiacritical);
        else if (prefix)
            match = inCollator->BeginsWithString(word, length, inPattern, patternLength, inDiacritical);
        else
            match = inCollator->EqualString(word, length, inPattern, patternLength, inDiacritical);
        if (match) return true;
    }
    return false;
}

EDBZqFieldType DBZqTypeOfValue(const VValueSingle& inValue) {
    switch (inValue.GetValueInfo()->GetKind()) {
        case VK_BOOLEAN: return DBZQ_BOOLEAN;
        case VK_REAL: return DBZQ_REAL;
        case VK_TIME: return DBZQ_DATE;
        case VK_DURATION: return DBZQ_TIME;
        case VK_STRING: return DBZQ_TEXT;
        case VK_UUID: return DBZQ_UUID;
        case VK_BLOB: return DBZQ_BLOB;
        default: return DBZQ_LONG8;
    }
}

int32_t DBZqAttributeCompareType(const VValueSingle& inValue) {
    switch (inValue.GetValueInfo()->GetKind()) {
        case VK_BOOLEAN: return DBZQ_BOOLEAN;
        case VK_BYTE: case VK_WORD: case VK_LONG: case VK_LONG8: case VK_REAL: return DBZQ_REAL;
        case VK_STRING: return DBZQ_TEXT;
        default: return 0;
    }
}

bool DBZqMatchValue(const VValueSingle* inStored, EDBZqFieldType inType, int32_t inCode, const VValueSingle& inValue,
                    bool inDiacritical, const VCollator* inCollator) {
    bool isNull = inStored == nullptr || inStored->IsNull();
    if (inCode == DBZQ_IS_NULL) return isNull;
    if (inCode == DBZQ_IS_NOT_NULL) return !isNull;
    if (isNull) return inCode == DBZQ_NOT_EQUAL;
    if (inValue.IsNull()) return false;
    if (KeyOf(inType) == EKey::kText) {
        VString text, pattern;
        inStored->GetString(text);
        inValue.GetString(pattern);
        if (inCode == DBZQ_EQUAL_LITERAL || inCode == DBZQ_NOT_EQUAL_LITERAL) {
            // The wildcard is a plain character here: compare without the pattern rules.
            int compare = inCollator != nullptr ? inCollator->CompareString(text.GetCPointer(), text.GetLength(),
                                                                            pattern.GetCPointer(), pattern.GetLength(),
                                                                            inDiacritical)
                                                : text.CompareToString(pattern, inDiacritical);
            return ByOrder(compare, inCode);
        }
        return DBZqTextMatches(inCollator, inCode, text.GetCPointer(), text.GetLength(), pattern.GetCPointer(),
                               pattern.GetLength(), inDiacritical);
    }
    if (inCode == DBZQ_KEYWORD) return false;
    return ByOrder(Compare3(*inStored, inValue, inType, inCollator, inDiacritical), inCode);
}

int DBZqCompareStored(const VValueSingle* inA, const VValueSingle* inB, EDBZqFieldType inType,
                      const VCollator* inCollator) {
    bool nullA = inA == nullptr || inA->IsNull(), nullB = inB == nullptr || inB->IsNull();
    if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
    if (KeyOf(inType) == EKey::kReal) {
        double a = inA->GetReal(), b = inB->GetReal();
        return a < b ? -1 : (a > b ? 1 : 0);  // an order, not an equality: no epsilon
    }
    return Compare3(*inA, *inB, inType, inCollator, false);
}

std::unique_ptr<VValueSingle> DBZqAttributeValue(const VValueSingle* inObject, const VString& inPath) {
    if (inObject == nullptr || inObject->IsNull()) return nullptr;
    VString text;
    inObject->GetString(text);
    VJSONValue value;
    {
        StErrorContextInstaller quiet(false, true);
        if (VJSONImporter::ParseString(text, value) != VE_OK) return nullptr;
    }
    VIndex start = 1;
    while (start <= inPath.GetLength() + 1) {
        VIndex dot = inPath.FindUniChar(u'.', start);
        VIndex end = dot > 0 ? dot : inPath.GetLength() + 1;
        VString name;
        inPath.GetSubString(start, end - start, name);
        if (!value.IsObject()) return nullptr;
        value = value.GetProperty(name);
        start = end + 1;
        if (dot <= 0) break;
    }
    if (value.IsString()) {
        auto* result = new VString;
        value.GetString(*result);
        return std::unique_ptr<VValueSingle>(result);
    }
    if (value.IsNumber()) {
        auto result = std::make_unique<VReal>();
        result->FromReal(value.GetNumber());
        return result;
    }
    if (value.IsBool()) {
        auto result = std::make_unique<VBoolean>();
        result->FromBoolean(value.GetType() == kJSONTrue ? 1 : 0);
        return result;
    }
    return nullptr;
}
