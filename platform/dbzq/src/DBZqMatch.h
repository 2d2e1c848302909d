// The engine's comparison rules, shared by the store (its SQL functions and collation) and the
// in-memory evaluator, so that a query gives the same records whichever road answers it:
// texts by the base's collator (its wildcard standing for any run of characters unless the code
// is literal), reals within kDBZqRealEpsilon, dates as stamps, times as milliseconds, UUIDs and
// bytes by their bytes; a null matches only codes 14 and 23.
#pragma once

#include <memory>
#include <vector>

#include "dbzq/DBZqTypes.h"
#include "nuxo/VValue.h"

namespace nuxo {
class VCollator;
}

bool DBZqIsValidCompareCode(int32_t inCode);
bool DBZqHasWildcard(const nuxo::VCollator* inCollator, const nuxo::UniChar* inText, nuxo::VIndex inLength);
// A text against a pattern by a code (not 23 or 24); the text is not null.
bool DBZqTextMatches(const nuxo::VCollator* inCollator, int32_t inCode, const nuxo::UniChar* inText,
                     nuxo::VIndex inLength, const nuxo::UniChar* inPattern, nuxo::VIndex inPatternLength,
                     bool inDiacritical);
// Code 19: one word of the text (by ICU's word breaks) equals the pattern, which may end with
// the wildcard.
bool DBZqKeywordMatches(const nuxo::VCollator* inCollator, const nuxo::UniChar* inText, nuxo::VIndex inLength,
                        const nuxo::UniChar* inPattern, nuxo::VIndex inPatternLength, bool inDiacritical);

// A stored value of a field type against a query value (of the field's kind, or of any kind for
// an attribute) by a code. inStored may be null.
bool DBZqMatchValue(const nuxo::VValueSingle* inStored, EDBZqFieldType inType, int32_t inCode,
                    const nuxo::VValueSingle& inValue, bool inDiacritical, const nuxo::VCollator* inCollator);
// The integer a value of an integer-like field type is stored and compared as: booleans 0 or 1,
// dates their stamp, times milliseconds.
int64_t DBZqIntegerKey(const nuxo::VValueSingle& inValue, EDBZqFieldType inType);
bool DBZqIsRealType(EDBZqFieldType inType);
bool DBZqIsTextType(EDBZqFieldType inType);
bool DBZqIsBytesType(EDBZqFieldType inType);

// Order of two stored values of a field type: nulls first, texts by the collator.
int DBZqCompareStored(const nuxo::VValueSingle* inA, const nuxo::VValueSingle* inB, EDBZqFieldType inType,
                      const nuxo::VCollator* inCollator);

// The value at an attribute path ("a.b") of an object field's JSON text: a string, a real or a
// boolean, or null when it is missing, null or not a scalar.
std::unique_ptr<nuxo::VValueSingle> DBZqAttributeValue(const nuxo::VValueSingle* inObject, const nuxo::VString& inPath);
// The field type that compares values of the kind.
EDBZqFieldType DBZqTypeOfValue(const nuxo::VValueSingle& inValue);
// How a query value compares with attributes: DBZQ_TEXT, DBZQ_REAL (every number) or
// DBZQ_BOOLEAN; 0 for a kind attributes cannot hold. An attribute of another kind counts as null.
int32_t DBZqAttributeCompareType(const nuxo::VValueSingle& inValue);
