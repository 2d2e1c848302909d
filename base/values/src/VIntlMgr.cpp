// Making, cloning and using international managers, and reading their locale conventions from ICU.
// A manager's conventions are fixed at creation; only the collator's wildcard changes afterwards.
#include "nuxo/VIntlMgr.h"

#include <unicode/udat.h>
#include <unicode/unum.h>

#include <atomic>
#include <mutex>
#include <string>

#include "ICUInternal.h"
#include "nuxo/VCollator.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VTask.h"
#include "nuxo/VTaskMgr.h"
#include "nuxo/VValue.h"

namespace nuxo {

namespace {

// The process's manager: the current one on threads without a task, and the model of each
// task's own.
std::atomic<VIntlMgr*> sProcessMgr{nullptr};
std::mutex sProcessMgrMutex;

// The current task's manager when it has one yet, else the process's; makes nothing.
VIntlMgr* PeekCurrentMgr() {
    if (VTask* task = VTask::GetCurrent()) {
        if (VIntlMgr* manager = task->_GetIntlManager()) return manager;
    }
    return sProcessMgr.load(std::memory_order_acquire);
}

// Collation by these dialects falls back to US English.
bool IsCollationReplacedByEnglish(DialectCode dialect) { return dialect == 1038 || dialect == 1054; }

DialectCode ResolveKnownDialect(DialectCode code) {
    code = VIntlMgr::ResolveDialectCode(code);
    if (VIntlMgr::IsDialectCode(code)) return code;
    DialectCode primary = (code & 0x3FF) | 0x400;
    return VIntlMgr::IsDialectCode(primary) ? primary : DC_ENGLISH_US;
}

inline bool IsAsciiLetter(UniChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Calls visit with each unit of a pattern that is not quoted ('...' or "..."): the letters that name
// fields, and the separators. The first non-letter becomes the separator when none is set yet.
template <class Visit>
void ScanPattern(const VString& pattern, VString& ioSeparator, Visit visit) {
    const UniChar* p = pattern.GetCPointer();
    VIndex n = pattern.GetLength();
    for (VIndex i = 0; i < n; ++i) {
        UniChar c = p[i];
        if (c == u'"' || c == u'\'') {
            for (++i; i < n && p[i] != c; ++i) {}
        } else if (IsAsciiLetter(c)) {
            visit(c);
        } else if (ioSeparator.GetLength() == 0) {
            ioSeparator.FromUniString(&c, 1);
        }
    }
}

}  // namespace

void VIntlMgr::_ScanTimePattern(const VString& pattern, bool& outTwelveHours, VString& ioSeparator) {
    outTwelveHours = false;
    ScanPattern(pattern, ioSeparator, [&outTwelveHours](UniChar c) { outTwelveHours = outTwelveHours || c == u'a'; });
}

void VIntlMgr::_ScanDatePattern(const VString& pattern, EDateOrder& outOrder, VString& ioSeparator) {
    std::string order;
    ScanPattern(pattern, ioSeparator, [&order](UniChar c) {
        if ((c == u'M' || c == u'd' || c == u'y') && order.find(char(c)) == std::string::npos) order += char(c);
    });
    static const char* const kOrders[] = {"Mdy", "dMy", "yMd", "Myd", "dyM", "ydM"};
    outOrder = eDateOrder_Mdy;
    for (int k = 0; k < 6; ++k) {
        if (order == kOrders[k]) outOrder = EDateOrder(k);
    }
}

namespace {

void ReadPattern(const std::string& locale, UDateFormatStyle time, UDateFormatStyle date, VString& outPattern) {
    // The zone does not change the patterns; naming it saves ICU a look-up of the system's.
    UDateFormat* format = OpenDateFormat(locale, time, date);
    if (format == nullptr) return;
    ReadICUText(outPattern, [format](UChar* buffer, int32_t size, UErrorCode* status) {
        return udat_toPattern(format, false, buffer, size, status);
    });
    udat_close(format);
}

}  // namespace

VIntlMgr::VIntlMgr(DialectCode dialect, uint32_t collatorKind)
    : fPlatform(dialect), fCollatorKind(collatorKind), fDialect(dialect) {}

VIntlMgr::VIntlMgr(const VIntlMgr& other)
    : VObject(other),
      IRefCountable(other),
      fPlatform(other.fPlatform),
      fCollatorKind(other.fCollatorKind),
      fCollator(other.fCollator != nullptr ? other.fCollator->Clone() : nullptr),
      fDialect(other.fDialect),
      fAMString(other.fAMString),
      fPMString(other.fPMString),
      fUse12HClock(other.fUse12HClock),
      fDecimalSeparator(other.fDecimalSeparator),
      fThousandsSeparator(other.fThousandsSeparator),
      fDateSeparator(other.fDateSeparator),
      fTimeSeparator(other.fTimeSeparator),
      fCurrencySymbol(other.fCurrencySymbol),
      fDateOrder(other.fDateOrder) {
    for (int i = 0; i < 4; ++i) {
        fDatePatterns[i] = other.fDatePatterns[i];
        fTimePatterns[i] = other.fTimePatterns[i];
    }
}

VIntlMgr::~VIntlMgr() {
    if (fCollator != nullptr) fCollator->Release();
}

VIntlMgr* VIntlMgr::Create(DialectCode dialect, DialectCode collationDialect, uint8_t collatorOptions) {
    dialect = ResolveKnownDialect(dialect);
    collationDialect = ResolveKnownDialect(collationDialect);
    if (IsCollationReplacedByEnglish(collationDialect)) collationDialect = DC_ENGLISH_US;

    // A manager like the current one is cloned: cheaper than reading the locale again.
    VIntlMgr* current = PeekCurrentMgr();
    if (current != nullptr && current->fDialect == dialect && current->fCollator != nullptr &&
        current->fCollator->GetDialectCode() == collationDialect &&
        current->fCollator->GetOptions() == collatorOptions) {
        VIntlMgr* clone = current->Clone();
        if (clone != nullptr) clone->fCollator->Reset();
        return clone;
    }

    uint32_t kind = ((collatorOptions & kCollatorOptionSystem) != 0 || !sICU_Available) ? kCollatorSystem : 2;
    auto* manager = new VIntlMgr(dialect, kind);
    if (!manager->_InitCollator(collationDialect, collatorOptions)) {
        manager->Release();
        _ThrowError(VE_NO_COLLATOR);
        return nullptr;
    }
    manager->_InitLocaleVariables();
    return manager;
}

VIntlMgr* VIntlMgr::Clone() const {
    auto* clone = new VIntlMgr(*this);
    if (fCollator != nullptr && clone->fCollator == nullptr) {
        clone->Release();
        _ThrowError(VE_NO_COLLATOR);
        return nullptr;
    }
    return clone;
}

bool VIntlMgr::_InitCollator(DialectCode collationDialect, uint8_t /*options*/) {
    if (fCollator == nullptr) {
        // The same dialect shares the manager's locale, which may carry the user's own region.
        fCollator = VCollator_system::Create(collationDialect, collationDialect == fDialect ? this : nullptr);
    }
    return fCollator != nullptr;
}

void VIntlMgr::_InitLocaleVariables() {
    const std::string& locale = fPlatform.GetLocaleID();

    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* number = unum_open(UNUM_DECIMAL, nullptr, 0, locale.c_str(), nullptr, &status);
    if (U_SUCCESS(status)) {
        auto readSymbol = [number](UNumberFormatSymbol symbol, VString& outText) {
            ReadICUText(outText, [number, symbol](UChar* buffer, int32_t size, UErrorCode* s) {
                return unum_getSymbol(number, symbol, buffer, size, s);
            });
        };
        readSymbol(UNUM_DECIMAL_SEPARATOR_SYMBOL, fDecimalSeparator);
        readSymbol(UNUM_GROUPING_SEPARATOR_SYMBOL, fThousandsSeparator);
        readSymbol(UNUM_CURRENCY_SYMBOL, fCurrencySymbol);
        // The generic currency sign means the locale names no currency.
        if (fCurrencySymbol.GetLength() == 1 && fCurrencySymbol.GetCPointer()[0] == 0x00A4) {
            UniChar euro = 0x20AC;
            fCurrencySymbol.FromUniString(&euro, 1);
        }
    }
    if (number != nullptr) unum_close(number);

    if (UDateFormat* time = OpenDateFormat(locale, UDAT_SHORT, UDAT_NONE)) {
        ReadICUText(fAMString, [time](UChar* buffer, int32_t size, UErrorCode* s) {
            return udat_getSymbols(time, UDAT_AM_PMS, 0, buffer, size, s);
        });
        ReadICUText(fPMString, [time](UChar* buffer, int32_t size, UErrorCode* s) {
            return udat_getSymbols(time, UDAT_AM_PMS, 1, buffer, size, s);
        });
        udat_close(time);
    }

    static const UDateFormatStyle kStyles[4] = {UDAT_SHORT, UDAT_MEDIUM, UDAT_LONG, UDAT_FULL};
    for (int i = 0; i < 4; ++i) {
        ReadPattern(locale, kStyles[i], UDAT_NONE, fTimePatterns[i]);
        ReadPattern(locale, UDAT_NONE, kStyles[i], fDatePatterns[i]);
    }
    _ScanTimePattern(fTimePatterns[0], fUse12HClock, fTimeSeparator);
    _ScanDatePattern(fDatePatterns[0], fDateOrder, fDateSeparator);
}

void VIntlMgr::Reset() {
    if (fCollator != nullptr) fCollator->Reset();
}

VIntlMgr* VIntlMgr::GetProcessMgr() {
    VIntlMgr* manager = sProcessMgr.load(std::memory_order_acquire);
    if (manager != nullptr) return manager;
    std::lock_guard<std::mutex> lock(sProcessMgrMutex);
    manager = sProcessMgr.load(std::memory_order_acquire);
    if (manager == nullptr) {
        // Kept for the life of the process.
        manager = Create(DC_NONE, DC_NONE, 1);
        sProcessMgr.store(manager, std::memory_order_release);
    }
    return manager;
}

void VIntlMgr::SetProcessMgr(VIntlMgr* manager) {
    if (manager == nullptr) return;
    manager->Retain();
    VIntlMgr* old;
    {
        std::lock_guard<std::mutex> lock(sProcessMgrMutex);
        old = sProcessMgr.exchange(manager, std::memory_order_acq_rel);
    }
    if (old != nullptr) old->Release();
}

VIntlMgr* VIntlMgr::GetDefaultMgr() {
    VTask* task = VTask::GetCurrent();
    if (task == nullptr) return GetProcessMgr();
    if (VIntlMgr* manager = task->_GetIntlManager()) return manager;
    // A task's first use: its own clone, since a collator's searches may not be shared.
    VIntlMgr* process = GetProcessMgr();
    if (process == nullptr) return nullptr;
    VIntlMgr* manager = process->Clone();
    if (manager == nullptr) return process;
    task->_SetIntlManager(manager);
    manager->Release();
    return manager;
}

void VIntlMgr::SetDefaultMgr(VIntlMgr* manager) {
    if (manager == nullptr) return;
    if (VTask* task = VTask::GetCurrent()) {
        task->_SetIntlManager(manager);
        return;
    }
    SetProcessMgr(manager);
}

UniChar VIntlMgr::GetWildChar() const { return fCollator->GetWildChar(); }

CompareResult VIntlMgr::CompareString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                                      bool withDiacritics) const {
    return fCollator->CompareString(text1, length1, text2, length2, withDiacritics);
}

bool VIntlMgr::EqualString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                           bool withDiacritics) const {
    return fCollator->EqualString(text1, length1, text2, length2, withDiacritics);
}

CompareResult VIntlMgr::CompareString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                           VIndex patternLength, bool withDiacritics) const {
    return fCollator->CompareString_Like(text, textLength, pattern, patternLength, withDiacritics);
}

bool VIntlMgr::EqualString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                VIndex patternLength, bool withDiacritics) const {
    return fCollator->EqualString_Like(text, textLength, pattern, patternLength, withDiacritics);
}

CompareResult VIntlMgr::CompareString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                                      const VCompareOptions& options) const {
    return options.IsLike() ? CompareString_Like(text1, length1, text2, length2, options.IsDiacritical())
                            : CompareString(text1, length1, text2, length2, options.IsDiacritical());
}

void VIntlMgr::GetStringComparisonAlgorithmSignature(VString& outSignature) const {
    fCollator->GetStringComparisonAlgorithmSignature(outSignature);
}

void VIntlMgr::GetKewordAlgorithmSignature(VString& ioSignature) const {
    if ((fCollatorKind & 1) != 0) {
        static const UniChar kAlphaNum[] = u"AlphaNum";
        ioSignature.FromUniString(kAlphaNum, 8);
    } else if ((fCollatorKind & 6) == 0) {
        ioSignature.Clear();
    }
}

}  // namespace nuxo
