// Dispatch on the left kind, then the right kind. Integer arithmetic is done in unsigned types so
// that overflow wraps instead of being undefined; the smallest integer divided by -1 gives itself
// and its remainder 0.
#include "opers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "CVConversions.h"
#include "VDBLanguageContext.h"
#include "VZqPointer.h"
#include "ZqDates.h"
#include "nuxo/VCollator.h"
#include "nuxo/VInlineString.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VPicture.h"
#include "nuxo/VString.h"
#include "nuxo/VTask.h"

namespace {

constexpr double kDefaultEpsilon = 1e-6;

bool IsTextKind(uint8_t kind) {
    return kind == typkind_legacyText || kind == typkind_string || kind == typkind_text;
}
bool IsNumberKind(uint8_t kind) {
    return kind == typkind_real || kind == typkind_longint || kind == typkind_long8;
}
bool IsPointerKind(uint8_t kind) { return kind == typkind_legacyPointer || kind == typkind_pointer; }
bool IsComparison(uint8_t oper) {
    return oper == kOperLess || oper == kOperGreater || oper == kOperEqual || oper == kOperNotEqual ||
           oper == kOperLessOrEqual || oper == kOperGreaterOrEqual;
}
bool IsBitOperator(uint8_t oper) {
    return oper == kOperAnd || oper == kOperOr || oper == kOperExclusiveOr || oper == kOperTilde ||
           oper == kOperShiftRight || oper == kOperShiftLeft || oper == kOperSetBit || oper == kOperClearBit ||
           oper == kOperTestBit;
}

double Epsilon(const VDBLanguageContext* context) {
    return context == nullptr ? kDefaultEpsilon : context->GetEpsilon();
}

void SetReal(champvar* v, double r) {
    v->kind = typkind_real;
    v->u.real = r;
}
void SetLongint(champvar* v, int32_t l) {
    v->kind = typkind_longint;
    v->u.longint = l;
}
void SetLong8(champvar* v, int64_t l) {
    v->kind = typkind_long8;
    v->u.long8 = l;
}
void SetBool(champvar* v, bool b) {
    v->kind = typkind_bool;
    v->u.boolean = b ? 1 : 0;
}
void SetTime(champvar* v, int32_t seconds) {
    v->kind = typkind_hour;
    v->u.longint = seconds;
}

// The value of a number kind as a real.
double NumberAsReal(const champvar* v) {
    switch (v->kind) {
        case typkind_longint: return double(v->u.longint);
        case typkind_long8: return double(int64_t(v->u.long8));
        default: return v->u.real;
    }
}

void MakeReal(champvar* v) {
    double r = NumberAsReal(v);
    SetReal(v, r);
}

template <typename T>
T WrapAdd(T a, T b) {
    return T(std::make_unsigned_t<T>(a) + std::make_unsigned_t<T>(b));
}
template <typename T>
T WrapSub(T a, T b) {
    return T(std::make_unsigned_t<T>(a) - std::make_unsigned_t<T>(b));
}
template <typename T>
T WrapMul(T a, T b) {
    return T(std::make_unsigned_t<T>(a) * std::make_unsigned_t<T>(b));
}

// Truncating quotient and remainder, 0 for a zero divisor, the smallest integer over -1 wrapping.
template <typename T>
T Quotient(T a, T b) {
    if (b == 0) return 0;
    if (b == -1) return T(std::make_unsigned_t<T>(0) - std::make_unsigned_t<T>(a));
    return a / b;
}
template <typename T>
T Remainder(T a, T b) {
    if (b == 0 || b == -1) return 0;
    return a % b;
}

template <typename T>
bool CompareExact(uint8_t oper, T a, T b) {
    switch (oper) {
        case kOperLess: return a < b;
        case kOperGreater: return a > b;
        case kOperEqual: return a == b;
        case kOperNotEqual: return a != b;
        case kOperLessOrEqual: return a <= b;
        default: return a >= b;
    }
}

bool CompareWithTolerance(uint8_t oper, double a, double b, double epsilon) {
    bool equal = std::fabs(a - b) <= epsilon;
    switch (oper) {
        case kOperLess: return b - a > epsilon;
        case kOperGreater: return a - b > epsilon;
        case kOperEqual: return equal;
        case kOperNotEqual: return !equal;
        case kOperLessOrEqual: return equal || b - a > epsilon;
        default: return equal || a - b > epsilon;
    }
}

// A shift count or bit number below 0 taken modulo m.
int32_t Modulo(int32_t n, int32_t m) { return n < 0 ? int32_t((int64_t(n) % m + m) % m) : n; }

// The bit operators on longints; false for another operator.
bool LongintBitOper(do_operLink& link, int32_t a, int32_t b) {
    champvar* r = link.result;
    switch (link.oper) {
        case kOperAnd: SetLongint(r, a & b); return true;
        case kOperOr: SetLongint(r, a | b); return true;
        case kOperExclusiveOr: SetLongint(r, a ^ b); return true;
        case kOperShiftRight: {
            int32_t n = Modulo(b, 32);
            SetLongint(r, n >= 32 ? 0 : int32_t(uint32_t(a) >> n));
            return true;
        }
        case kOperShiftLeft: {
            int32_t n = Modulo(b, 32);
            SetLongint(r, n >= 32 ? 0 : int32_t(uint32_t(a) << n));
            return true;
        }
        case kOperSetBit:
        case kOperClearBit: {
            int32_t n = Modulo(b, 64);
            uint32_t bits = uint32_t(a);
            if (n < 32) bits = link.oper == kOperSetBit ? bits | (1u << n) : bits & ~(1u << n);
            SetLongint(r, int32_t(bits));
            return true;
        }
        case kOperTestBit:
            if (b < 0)
                SetBool(r, ((uint64_t(int64_t(a)) >> Modulo(b, 64)) & 1) != 0);
            else
                SetBool(r, b < 32 && ((uint32_t(a) >> b) & 1) != 0);
            return true;
        default:
            return false;
    }
}

// Two integers of one width (longints or 64-bit integers): arithmetic wraps at that width,
// division and power give reals; only longints take the bit operators.
template <typename T>
void IntegerOper(do_operLink& link) {
    static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>);
    constexpr bool kLongint = std::is_same_v<T, int32_t>;
    const T a = kLongint ? T(link.left->u.longint) : T(link.left->u.long8);
    const T b = kLongint ? T(link.right->u.longint) : T(link.right->u.long8);
    champvar* r = link.result;
    auto set = [r](T value) {
        if constexpr (kLongint)
            SetLongint(r, value);
        else
            SetLong8(r, value);
    };
    link.handled = true;
    switch (link.oper) {
        case kOperAdd: set(WrapAdd(a, b)); return;
        case kOperSubtract: set(WrapSub(a, b)); return;
        case kOperMultiply: set(WrapMul(a, b)); return;
        case kOperDivide: SetReal(r, double(a) / double(b)); return;
        case kOperPower: SetReal(r, std::pow(double(a), double(b))); return;
        case kOperQuotient: set(Quotient(a, b)); return;
        case kOperRemainder: set(Remainder(a, b)); return;
        default:
            if (IsComparison(link.oper)) {
                SetBool(r, CompareExact(link.oper, a, b));
                return;
            }
            if constexpr (kLongint) {
                if (LongintBitOper(link, a, b)) return;
            }
    }
    link.handled = false;
    link.error = kOperNotOnNumbers;
}

// Both reals taken as longints for the remainder, 0 when the divisor converts to 0.
double RealRemainder(double a, double b) { return double(Remainder(Num2Longint(a), Num2Longint(b))); }

void RealOper(do_operLink& link, double a, double b) {
    champvar* r = link.result;
    link.handled = true;
    switch (link.oper) {
        case kOperAdd: SetReal(r, a + b); return;
        case kOperSubtract: SetReal(r, a - b); return;
        case kOperMultiply: SetReal(r, a * b); return;
        case kOperDivide: SetReal(r, a / b); return;
        case kOperPower: SetReal(r, std::pow(a, b)); return;
        case kOperQuotient: SetReal(r, std::floor(a / b)); return;
        case kOperRemainder: SetReal(r, RealRemainder(a, b)); return;
        default:
            if (IsComparison(link.oper)) {
                SetBool(r, CompareWithTolerance(link.oper, a, b, Epsilon(link.context)));
                return;
            }
    }
    link.handled = false;
    link.error = kOperNotOnNumbers;
}

// A date moved by a number of days; a number on the left moves the date back, as on the right.
void DateNumberOper(do_operLink& link, const datum& date, double days) {
    if (link.oper != kOperAdd && link.oper != kOperSubtract) {
        link.error = kOperKindsMismatch;
        return;
    }
    link.result->kind = typkind_date;
    link.result->u.date = AddDaysToDate(date, link.oper == kOperAdd ? days : -days);
    link.handled = true;
}

void DateOper(do_operLink& link) {
    datum a = link.left->u.date;
    datum b = link.right->u.date;
    champvar* r = link.result;
    link.handled = true;
    switch (link.oper) {
        case kOperSubtract: SetReal(r, ConvertDateToDays(a) - ConvertDateToDays(b)); return;
        case kOperEqual: SetBool(r, egald(a, b)); return;
        case kOperNotEqual: SetBool(r, !egald(a, b)); return;
        case kOperLess: SetBool(r, infd(a, b) && !egald(a, b)); return;
        case kOperGreater: SetBool(r, supd(a, b) && !egald(a, b)); return;
        case kOperLessOrEqual: SetBool(r, infd(a, b)); return;
        case kOperGreaterOrEqual: SetBool(r, supd(a, b)); return;
        default: break;
    }
    link.handled = false;
    link.error = kOperNotOnDates;
}

void BooleanOper(do_operLink& link) {
    bool a = link.left->u.boolean != 0;
    bool b = link.right->u.boolean != 0;
    link.handled = true;
    switch (link.oper) {
        case kOperEqual: SetBool(link.result, a == b); return;
        case kOperNotEqual: SetBool(link.result, a != b); return;
        case kOperAnd: SetBool(link.result, a && b); return;
        case kOperOr: SetBool(link.result, a || b); return;
        default: break;
    }
    link.handled = false;
    link.error = kOperNotOnBooleans;
}

void TimeOper(do_operLink& link) {
    int32_t a = link.left->u.longint;
    int32_t b = link.right->u.longint;
    champvar* r = link.result;
    link.handled = true;
    switch (link.oper) {
        case kOperAdd: SetTime(r, WrapAdd(a, b)); return;
        case kOperSubtract: SetTime(r, WrapSub(a, b)); return;
        case kOperDivide: SetReal(r, double(a) / double(b)); return;
        case kOperMultiply: SetReal(r, double(WrapMul(a, b))); return;
        case kOperPower: SetReal(r, std::pow(double(a), double(b))); return;
        case kOperQuotient: SetTime(r, Quotient(a, b)); return;
        case kOperRemainder: SetTime(r, Remainder(a, b)); return;
        default:
            if (IsComparison(link.oper)) {
                SetBool(r, CompareExact(link.oper, a, b));
                return;
            }
    }
    link.handled = false;
    link.error = kOperNotOnNumbers;
}

nuxo::VIntlMgr* IntlManager() {
    nuxo::VIntlMgr* intl = nuxo::VTask::GetCurrentIntlManager();
    return intl != nullptr ? intl : nuxo::VIntlMgr::GetDefaultMgr();
}

nuxo::VCollator* Collator(const VDBLanguageContext* context) {
    if (context != nullptr) return context->GetCollator();
    nuxo::VIntlMgr* intl = IntlManager();
    return intl == nullptr ? nullptr : intl->GetCollator();
}

// Two Unicode texts joined straight into a new buffer: the common case of "+" on texts.
void JoinUnicodeTexts(do_operLink& link) {
    const VInlineStringRecord& a = link.left->u.unitext;
    const VInlineStringRecord& b = link.right->u.unitext;
    int32_t la = a.buffer == nullptr ? 0 : a.length;
    int32_t lb = b.buffer == nullptr ? 0 : b.length;
    if (int64_t(la) + lb > nuxo::VString::kMaxLength) {
        link.error = kOperMemoryFull;
        return;
    }
    UniChar* buffer = nullptr;
    if (la + lb > 0) {
        buffer = NewInlineStringBuffer(la + lb);
        if (buffer == nullptr) {
            link.error = kOperMemoryFull;
            return;
        }
        if (la > 0) std::memcpy(buffer, a.buffer, size_t(la) * sizeof(UniChar));
        if (lb > 0) std::memcpy(buffer + la, b.buffer, size_t(lb) * sizeof(UniChar));
    }
    link.result->kind = typkind_text;
    link.result->u.unitext = VInlineStringRecord{la + lb, buffer, uint32_t(la + lb), NextInlineStringTag()};
    link.handled = true;
}

void TextOper(do_operLink& link) {
    if (link.oper == kOperAdd && link.left->kind == typkind_text && link.right->kind == typkind_text) {
        JoinUnicodeTexts(link);
        return;
    }
    nuxo::VString a;
    nuxo::VString b;
    if (!CVToString(link.left, a) || !CVToString(link.right, b)) {
        link.error = kOperMemoryFull;
        return;
    }
    champvar* r = link.result;
    if (link.oper == kOperAdd) {
        int32_t la = a.GetLength();
        int32_t lb = b.GetLength();
        if (int64_t(la) + lb > nuxo::VString::kMaxLength) {
            link.error = kOperMemoryFull;
            return;
        }
        nuxo::VString sum;
        UniChar* p = sum.GetCPointerForWrite(la + lb);
        if (p == nullptr) {
            link.error = kOperMemoryFull;
            return;
        }
        if (la > 0) std::memcpy(p, a.GetCPointer(), size_t(la) * sizeof(UniChar));
        if (lb > 0) std::memcpy(p + la, b.GetCPointer(), size_t(lb) * sizeof(UniChar));
        sum.Validate(la + lb);
        VStringToCV(sum, r);
        link.handled = true;
        return;
    }
    if (link.oper == kOperRemainder) {
        nuxo::VIntlMgr* intl = IntlManager();
        nuxo::VCompareOptions options;
        options.SetIntlManager(intl);
        options.SetLike(true);
        SetBool(r, intl != nullptr && intl->FindWord(a, b, options));
        link.handled = true;
        return;
    }
    if (!IsComparison(link.oper)) {
        link.error = kOperNotOnTexts;
        return;
    }
    nuxo::VCollator* collator = Collator(link.context);
    if (collator == nullptr) {
        link.error = kOperNotOnTexts;
        return;
    }
    const UniChar* pa = a.GetCPointer();
    const UniChar* pb = b.GetCPointer();
    if (link.oper == kOperEqual || link.oper == kOperNotEqual) {
        bool equal = collator->EqualString_Like(pa, a.GetLength(), pb, b.GetLength(), false);
        SetBool(r, link.oper == kOperEqual ? equal : !equal);
    } else {
        nuxo::CompareResult c = collator->CompareString_Like(pa, a.GetLength(), pb, b.GetLength(), false);
        SetBool(r, CompareExact<nuxo::CompareResult>(link.oper, c, nuxo::CR_EQUAL));
    }
    link.handled = true;
}

bool PictureHoldsNothing(const champvar* v) { return v->u.picture == nullptr || v->u.picture->IsEmpty(); }

// Whether the value holds nothing, for the kinds that can be compared with null by content.
bool HoldsNothing(const champvar* v) {
    switch (v->kind) {
        case typkind_picture: return PictureHoldsNothing(v);
        case typkind_object: return v->u.object == nullptr;
        case typkind_collection: return v->u.collection == nullptr;
        case typkind_pointer: return v->u.pointer == nullptr;
        default: return false;
    }
}

// "=" and "#" where null stands on a side, or undefined against null.
void NullOper(do_operLink& link) {
    if (link.oper != kOperEqual && link.oper != kOperNotEqual) {
        link.error = kOperKindsMismatch;
        return;
    }
    const champvar* left = link.left;
    const champvar* right = link.right;
    bool equal = false;
    if (left->kind == typkind_null) {
        equal = right->kind == typkind_null || right->kind == typkind_undefined || HoldsNothing(right);
    } else if (left->kind == typkind_undefined) {
        equal = true;
    } else if (left->kind == typkind_legacyPointer) {
        VZqPointer* p = nullptr;
        CVToPointer(left, p);
        equal = p == nullptr;
        if (p != nullptr) p->Release();
    } else {
        equal = HoldsNothing(left);
    }
    SetBool(link.result, link.oper == kOperEqual ? equal : !equal);
    link.handled = true;
}

void PointerOper(do_operLink& link) {
    if (link.oper != kOperEqual && link.oper != kOperNotEqual) {
        link.error = kOperKindsMismatch;
        return;
    }
    bool equal = false;
    if (link.left->kind == typkind_pointer && link.right->kind == typkind_pointer) {
        equal = VZqPointer::Equal(link.context, link.left->u.pointer, link.right->u.pointer);
    } else {
        VZqPointer* a = nullptr;
        VZqPointer* b = nullptr;
        bool ok = CVToPointer(link.left, a) && CVToPointer(link.right, b);
        if (ok) equal = VZqPointer::Equal(link.context, a, b);
        if (a != nullptr) a->Release();
        if (b != nullptr) b->Release();
        if (!ok) {
            link.error = kOperKindsMismatch;
            return;
        }
    }
    SetBool(link.result, link.oper == kOperEqual ? equal : !equal);
    link.handled = true;
}

void RealLeft(do_operLink& link) {
    uint8_t rk = link.right->kind;
    if (IsNumberKind(rk))
        RealOper(link, link.left->u.real, NumberAsReal(link.right));
    else if (IsTextKind(rk))
        oper_quelqreel(link);
    else if (rk == typkind_date)
        DateNumberOper(link, link.right->u.date, link.left->u.real);
    else if (rk == typkind_hour)
        oper_timereel(link);
    else if (rk == typkind_picture)
        oper_graphreel(link);
}

void Dispatch(do_operLink& link) {
    champvar* left = link.left;
    champvar* right = link.right;
    uint8_t lk = left->kind;
    uint8_t rk = right->kind;
    if (lk == typkind_null || rk == typkind_null) {
        NullOper(link);
        return;
    }
    switch (lk) {
        case typkind_longint:
            if (rk == typkind_longint) {
                IntegerOper<int32_t>(link);
                return;
            }
            if (rk == typkind_long8) {
                SetLong8(left, left->u.longint);
                IntegerOper<int64_t>(link);
                return;
            }
            MakeReal(left);
            RealLeft(link);
            return;
        case typkind_long8:
            if (rk == typkind_longint || rk == typkind_long8) {
                if (rk == typkind_longint) SetLong8(right, right->u.longint);
                IntegerOper<int64_t>(link);
                return;
            }
            MakeReal(left);
            RealLeft(link);
            return;
        case typkind_real: RealLeft(link); return;
        case typkind_legacyText:
        case typkind_string:
        case typkind_text:
            if (IsTextKind(rk)) {
                TextOper(link);
            } else if (IsNumberKind(rk)) {
                MakeReal(right);
                oper_quelqreel(link);
            }
            return;
        case typkind_date:
            if (rk == typkind_date)
                DateOper(link);
            else if (IsNumberKind(rk))
                DateNumberOper(link, left->u.date, NumberAsReal(right));
            return;
        case typkind_bool:
            if (rk == typkind_bool) BooleanOper(link);
            return;
        case typkind_hour:
            if (rk == typkind_hour) {
                TimeOper(link);
            } else if (IsNumberKind(rk)) {
                MakeReal(right);
                oper_timereel(link);
            }
            return;
        case typkind_picture:
            if (IsNumberKind(rk)) {
                MakeReal(right);
                oper_graphreel(link);
            } else if (IsTextKind(rk) || rk == typkind_picture) {
                // Keywords, combinations and comparisons of pictures belong to the graphics layer.
                link.error = rk == typkind_picture ? kOperNotOnPictures : kOperNotOnNumbers;
            }
            return;
        default:
            if (IsPointerKind(lk) && IsPointerKind(rk)) PointerOper(link);
            return;
    }
}

}  // namespace

void oper_quelqreel(do_operLink& link) {
    if (link.oper != kOperMultiply) return;
    bool numberLeft = !IsTextKind(link.left->kind);
    champvar* text = numberLeft ? link.right : link.left;
    champvar* number = numberLeft ? link.left : link.right;
    int32_t count = Num2Longint(NumberAsReal(number));
    bool ok = true;
    if (text->kind == typkind_text) {
        nuxo::VInlineString s = ToInlineString(text->u.unitext);
        ok = do_oper_mulunicode(link.result, count, s.fBuffer, s.fLength);
    } else {
        nuxo::VString s;
        ok = CVToString(text, s) && do_oper_mulunicode(link.result, count, s.GetCPointer(), s.GetLength());
    }
    if (ok)
        link.handled = true;
    else
        link.error = kOperMemoryFull;
}

void oper_timereel(do_operLink& link) {
    double a = link.left->kind == typkind_hour ? double(link.left->u.longint) : NumberAsReal(link.left);
    double b = link.right->kind == typkind_hour ? double(link.right->u.longint) : NumberAsReal(link.right);
    champvar* r = link.result;
    link.handled = true;
    switch (link.oper) {
        case kOperAdd: SetReal(r, a + b); return;
        case kOperSubtract: SetReal(r, a - b); return;
        case kOperMultiply: SetReal(r, a * b); return;
        case kOperDivide: SetReal(r, a / b); return;
        case kOperPower: SetReal(r, std::pow(a, b)); return;
        case kOperQuotient: SetReal(r, std::floor(a / b)); return;
        case kOperRemainder: SetReal(r, RealRemainder(a, b)); return;
        case kOperEqual:
        case kOperNotEqual: SetBool(r, CompareWithTolerance(link.oper, a, b, Epsilon(link.context))); return;
        default:
            if (IsComparison(link.oper)) {
                SetBool(r, CompareExact(link.oper, a, b));
                return;
            }
    }
    link.handled = false;
    link.error = kOperNotOnNumbers;
}

void oper_graphreel(do_operLink&) {
    // Moving and scaling pictures needs the graphics layer's transforms: left unhandled.
}

bool do_oper_mulunicode(nuxo::VInlineString& ioText, int32_t count, const UniChar* units, int32_t length) {
    if (count < 1 || length <= 0 || units == nullptr) {
        count = 0;
    } else if (int64_t(count) * length > std::numeric_limits<int32_t>::max()) {
        count = std::numeric_limits<int32_t>::max() / length;
    }
    int64_t total = int64_t(count) * length;
    if (total > nuxo::VString::kMaxLength) total = (nuxo::VString::kMaxLength / length) * int64_t(length);
    UniChar* buffer = nullptr;
    if (total > 0) {
        buffer = NewInlineStringBuffer(int32_t(total));
        if (buffer != nullptr) {
            if (length == 1) {
                std::fill(buffer, buffer + total, units[0]);
            } else {
                for (int64_t done = 0; done < total; done += length)
                    std::memcpy(buffer + done, units, size_t(length) * sizeof(UniChar));
            }
        }
    }
    VInlineStringRecord old{ioText.fLength, ioText.fBuffer, uint32_t(ioText.fCapacity), ioText.fTag};
    ReleaseInlineStringBuffer(old);
    ioText.fBuffer = buffer;
    ioText.fLength = buffer == nullptr ? 0 : int32_t(total);
    ioText.fCapacity = ioText.fLength;
    ioText.fTag = NextInlineStringTag();
    return total == 0 || buffer != nullptr;
}

bool do_oper_mulunicode(champvar* result, int32_t count, const UniChar* units, int32_t length) {
    nuxo::VInlineString text;
    if (!do_oper_mulunicode(text, count, units, length)) {
        result->kind = typkind_undefined;
        return false;
    }
    result->kind = typkind_text;
    result->u.unitext = VInlineStringRecord{text.fLength, text.fBuffer, uint32_t(text.fCapacity), text.fTag};
    return true;
}

bool do_oper_mulquelq(champvar* result, int32_t count, const uint8_t* bytes, int32_t length) {
    constexpr int32_t kMaxBytes = 32000;
    result->kind = typkind_undefined;
    if (count <= 0 || length <= 0 || bytes == nullptr) {
        count = 0;
    } else if (int64_t(count) * length > kMaxBytes) {
        count = kMaxBytes / length;
    }
    int32_t total = count * length;
    uint8_t buffer[kMaxBytes];
    for (int32_t i = 0; i < count; ++i) std::memcpy(buffer + i * length, bytes, size_t(length));
    ccrecord text{0, nullptr};
    if (!text.Assign(buffer, total)) return false;
    result->kind = typkind_legacyText;
    result->u.text = text;
    return true;
}

int16_t do_oper(champvar* left, champvar* right, uint8_t oper, champvar* result, bool negateRight,
                VDBLanguageContext* context) {
    result->kind = typkind_undefined;
    do_operLink link;
    link.oper = oper;
    link.left = left;
    link.right = right;
    link.result = result;
    link.context = context;
    if (negateRight) {
        switch (right->kind) {
            case typkind_long8: right->u.long8 = WrapSub(int64_t(0), int64_t(right->u.long8)); break;
            case typkind_longint: right->u.longint = WrapSub(int32_t(0), int32_t(right->u.longint)); break;
            case typkind_real: right->u.real = -right->u.real; break;
            default: break;
        }
    }
    if (left->kind == typkind_undefined && oper == kOperMultiply) {
        if (!copycv(right, result)) {
            result->kind = typkind_undefined;
            return kOperMemoryFull;
        }
        return kOperOK;
    }
    if (IsBitOperator(oper)) {
        if (left->kind == typkind_real) SetLongint(left, Num2Longint(left->u.real));
        if (right->kind == typkind_real) SetLongint(right, Num2Longint(right->u.real));
    }
    Dispatch(link);
    if (link.handled) return kOperOK;
    result->kind = typkind_undefined;
    return link.error != 0 ? link.error : int16_t(kOperKindsMismatch);
}
