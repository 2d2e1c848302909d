// The international manager: everything that depends on a language and region. A manager holds its
// dialect, the collator that compares and searches texts by that dialect's rules, the number and
// date conventions read from its locale, and answers character-class, case and word questions.
// Static members convert dialect codes to and from ISO, RFC 3066bis and BCP 47 codes.
// A manager has no lock: each task uses its own (a clone of the process's).
#pragma once

#include <utility>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/Kernel.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/XLinuxIntlMgr.h"

namespace nuxo {

class VCollator;
class VCompareOptions;
class VTime;
class VDuration;

// The length of the platform's date and time styles.
enum EOSFormats : int32_t {
    eOS_SHORT_FORMAT = 0,
    eOS_MEDIUM_FORMAT = 1,
    eOS_LONG_FORMAT = 2,
};
class VFile;
class VFilePath;
class VFolder;

// Order of day, month and year in the short date pattern.
enum EDateOrder : int32_t {
    eDateOrder_Mdy = 0,
    eDateOrder_dMy = 1,
    eDateOrder_yMd = 2,
    eDateOrder_Myd = 3,
    eDateOrder_dyM = 4,
    eDateOrder_ydM = 5,
};

// Which occurrences FindStrings keeps, by where they lie against the words of the text.
enum EFindStringMode : int32_t {
    eFindWholeWords = 3,     // neither start nor end inside a word
    eFindAnywhere = 4,       // every occurrence
    eFindAtWordStarts = 5,   // not starting inside a word
    eFindAtWordEnds = 6,     // not ending inside a word
};

enum NormalizationMode : int32_t {
    eNormalizationDecomposed = 2,
    eNormalizationComposed = 4,
};

// Options of GetWordBoundariesWithOptions: bit 0 asks for the words.
constexpr uint32_t kWordBoundariesWords = 1;

// (start from 1, length) pairs: words of a text, occurrences of a search.
using VIndexRanges = std::vector<std::pair<VIndex, VIndex>>;

class VBidiRun : public VObject {
public:
    VBidiRun(VIndex start, VIndex end, int32_t level, int32_t direction)
        : fStart(start), fEnd(end), fLevel(level), fDirection(direction) {}
    VIndex fStart;
    VIndex fEnd;
    int32_t fLevel;
    int32_t fDirection;
};

class VIntlMgr : public VObject, public IRefCountable {
public:
    // Collator kinds.
    static constexpr uint32_t kCollatorSystem = 1;
    // A second collator kind, chosen only when this is true; it never is.
    static constexpr bool sICU_Available = false;
    // Collator options bit: always the system collator.
    static constexpr uint8_t kCollatorOptionSystem = 0x20;

    // A manager (count 1) for the dialect, comparing texts by the collation dialect (0: the system's),
    // or null with error 305 pushed when no collator can be made. An unknown dialect falls back to
    // its primary language's default dialect, then to 1033.
    static VIntlMgr* Create(DialectCode dialect, DialectCode collationDialect = DC_NONE,
                            uint8_t collatorOptions = 1);
    // A copy with a clone of the collator, or null with error 305 pushed.
    VIntlMgr* Clone() const;
    // Puts the collator's wildcard back to the default.
    void Reset();

    static bool Init() { return true; }
    static void ICU_Cleanup() {}

    // The current manager, which language-aware string code uses: the current task's own (a clone
    // of the process's, made on the task's first use), or the process's on a thread without a task.
    static VIntlMgr* GetDefaultMgr();
    // Installs (retains) the current task's manager, or the process's without a task; null is
    // ignored. The replaced manager is released: callers must not keep borrowing it.
    static void SetDefaultMgr(VIntlMgr* manager);
    // The process's manager, made for the system's dialect on first use and kept for the process.
    static VIntlMgr* GetProcessMgr();
    static void SetProcessMgr(VIntlMgr* manager);

    DialectCode GetDialectCode() const { return fDialect; }
    uint32_t GetCollatorKind() const { return fCollatorKind; }
    VCollator* GetCollator() const { return fCollator; }
    const XLinuxIntlMgr& GetPlatformPart() const { return fPlatform; }

    // Comparison, forwarded to the collator. With diacritics, case and accents matter.
    UniChar GetWildChar() const;
    CompareResult CompareString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                                bool withDiacritics = false) const;
    bool EqualString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                     bool withDiacritics = false) const;
    // The second text is a pattern in which the collator's wildcard stands for any run of units.
    CompareResult CompareString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern,
                                     VIndex patternLength, bool withDiacritics = false) const;
    bool EqualString_Like(const UniChar* text, VIndex textLength, const UniChar* pattern, VIndex patternLength,
                          bool withDiacritics = false) const;
    // The options' like switch chooses the pattern comparison; their diacritical switch is passed on.
    CompareResult CompareString(const UniChar* text1, VIndex length1, const UniChar* text2, VIndex length2,
                                const VCompareOptions& options) const;
    void GetStringComparisonAlgorithmSignature(VString& outSignature) const;
    // "AlphaNum" for the system collator; the spelling is the stored one.
    void GetKewordAlgorithmSignature(VString& ioSignature) const;

    // Dialect codes. Look-ups take the first matching row of the dialect table.
    static DialectCode ResolveDialectCode(DialectCode code);
    static bool IsDialectCode(DialectCode code);
    static void GetAllDialects(std::vector<DialectCode>& outDialects);
    static void GetDialectsHavingCollator(std::vector<std::pair<VString, DialectCode>>& outDialects);
    static const char* GetISO6391LanguageCode(DialectCode code);
    static const char* GetISO3166RegionCode(DialectCode code);
    static bool GetISO6391LanguageCode(DialectCode code, VString& outCode);
    static bool GetISO6392LanguageCode(DialectCode code, VString& outCode);
    static bool GetISOLanguageName(DialectCode code, VString& outName);
    static bool GetISO3166RegionCode(DialectCode code, VString& outCode);
    static bool GetRFC3066BisSubTagRegionCode(DialectCode code, VString& outCode);
    // "en-US", or the language alone when the row has no region ("es").
    static bool GetBCP47LanguageCode(DialectCode code, VString& outCode);
    // The language, then the separator and the RFC 3066bis subtag when there is one ("zh-Hans", "en").
    static bool GetRFC3066BisLanguageCodeWithDialectCode(DialectCode code, VString& outCode,
                                                         UniChar separator = u'-');
    // "en-GB", "EN_gb", "zh-CN", "fr": case and separator ("-" or "_") do not matter. A region is
    // matched against the subtag, then against the region column. With fallback, an unknown region
    // gives the language's default dialect; with defaultForm, a bare language gives its default
    // dialect. outCode is DC_SYSTEM when nothing matches.
    static bool GetDialectCodeWithRFC3066BisLanguageCode(const VString& languageCode, DialectCode& outCode,
                                                         bool fallback = true, bool defaultForm = true);
    static bool GetDialectCodeWithRFC3066BisLanguageCode(const char* language, const char* region,
                                                         DialectCode& outCode, bool fallback = true,
                                                         bool defaultForm = true);
    // "English" gives 1033; outCode is left alone when no row matches.
    static bool GetDialectCodeWithISOLanguageName(const VString& name, DialectCode& outCode);
    // 4 equal, 3 region against bare same language, 2 bare against region, 1 two regions of one
    // language, 0 different, -1 when either code is unknown.
    static int32_t Compare2RFC3066LanguageCodes(const VString& code1, const VString& code2);
    static DialectCode GetSystemUIDialectCode();
    static void GetSystemUIDialectCodes(std::vector<DialectCode>& outDialects);
    static bool IsSystemUIDialectIdeographic();
    static bool IsRightToLeftDialect(DialectCode code);
    // The platform's script number, 0xFFFFFFFF when the dialect has none.
    static uint32_t DialectCodeToScriptCode(DialectCode code);
    static DialectCode MAC_LanguageCodeToDialectCode(int32_t languageCode);
    // Appends the existing localization sub-folders of parent for the dialect, in this order:
    // "en-gb.lproj", "en_gb.lproj", "en.lproj", "en_GB.lproj", "English.lproj" (a name equal to the
    // first one, case aside, is not tried twice). False when none exists or parent is not valid.
    static bool GetLocalizationFoldersWithDialect(DialectCode dialect, const VFilePath& parent,
                                                  std::vector<VRefPtr<VFolder>>& ioFolders);
    // The named file in the first of those folders that has it, searched from the last folder to
    // the first (retained), or null; outFoundFolders tells whether any folder exists.
    static VFile* RetainLocalizationFile(const VFilePath& parent, const VString& fileName, DialectCode dialect,
                                         bool* outFoundFolders = nullptr);
    // No language names are localized here: false, the text left as it is.
    static bool GetLocalizedLanguageName(DialectCode /*code*/, VString& /*ioName*/) { return false; }
    static bool GetLocalizedLanguageNameFromBCP47(const VString& /*code*/, VString& /*ioName*/) { return false; }

    // Locale conventions, read once at creation. Pattern lengths: 0 short, 1 medium, 2 long, 3 full.
    const VString& GetAMString() const { return fAMString; }
    const VString& GetPMString() const { return fPMString; }
    bool Use12HClock() const { return fUse12HClock; }
    const VString& GetDecimalSeparator() const { return fDecimalSeparator; }
    const VString& GetThousandsSeparator() const { return fThousandsSeparator; }
    const VString& GetDateSeparator() const { return fDateSeparator; }
    const VString& GetTimeSeparator() const { return fTimeSeparator; }
    const VString& GetCurrencySymbol() const { return fCurrencySymbol; }
    const VString& GetDatePattern(int32_t length) const { return fDatePatterns[ClampPatternLength(length)]; }
    const VString& GetTimePattern(int32_t length) const { return fTimePatterns[ClampPatternLength(length)]; }
    EDateOrder GetDateOrder() const { return fDateOrder; }
    // How the conventions are read from the short patterns; quoted text does not count. Time: "a"
    // means a 12-hour clock, the first unit that is no ASCII letter is the separator. Date: the
    // order in which M, d and y first appear, and the separator likewise. Fields already set are kept.
    static void _ScanTimePattern(const VString& pattern, bool& outTwelveHours, VString& ioSeparator);
    static void _ScanDatePattern(const VString& pattern, EDateOrder& outOrder, VString& ioSeparator);

    // Dates, times and durations in the locale's styles, in UTC or in the process's default time
    // zone. Dates: short, medium, or full for eOS_LONG_FORMAT; another format leaves the text as it
    // is. Times: short, medium or long; another format gives an empty text. Seconds at most.
    void FormatDate(const VTime& time, VString& outText, EOSFormats format, bool inUTC) const;
    void FormatTime(const VTime& time, VString& outText, EOSFormats format, bool inUTC) const;
    // The duration's hours, minutes and seconds shown as a time of day.
    void FormatDuration(const VDuration& duration, VString& outText, EOSFormats format) const;
    // The time stamp after a pattern of letters with the library's own rules (not the locale's): a
    // run of one letter is one field ("yyyy", "MMM", "EEEE", "HH", "a" ...), quotes are copied like
    // any other unit, and "a" gives the English "AM" or "PM". monthName, when given, replaces the
    // locale's month name.
    void FormatDateTimeWithPattern(const VTime& time, const VString& pattern, bool inUTC, const VString* monthName,
                                   VString& outText) const;
    // Month 1 to 12 and weekday 0 (Sunday) to 6; another number empties the text.
    void GetMonthName(int32_t month, bool abbreviated, VString& outName) const;
    void GetWeekDayName(int32_t weekDay, bool abbreviated, VString& outName) const;

    // Character classes, from the library's own tables (not the platform's).
    static bool IsAlpha(UniChar c);
    static bool IsDigit(UniChar c);
    static bool IsPunctuation(UniChar c);
    // Blank, no-break space, the U+2000 spaces and the ideographic space; not tab nor line ends.
    static bool IsSpace(UniChar c, bool unused = false);
    // 0 to 9 for the ASCII digits, -1 for every other unit.
    static int32_t CharDigitValue(UniChar c);
    static bool IsUpper(UniChar) { return false; }
    static bool IsLower(UniChar) { return false; }
    static bool IsSymbol32(uint32_t) { return false; }
    static int32_t CharType(uint32_t) { return 0; }
    // Word-break unit: a control unit, or a unit that is neither letter nor digit.
    static bool _IsItaDeadChar(UniChar c);

    // Replaces the text by its full upper or lower case mapping, the same whatever the dialect.
    void ToUpperLowerCase(VString& ioText, bool unused, bool toUpperCase) const;
    // Texts are kept as they are.
    void NormalizeString(VString& /*ioText*/, NormalizationMode /*mode*/) const {}
    static void AdjustUniCharPosToCharacterBoundary(const UniChar* /*text*/, VIndex /*length*/, VIndex& /*ioPosition*/,
                                                    bool /*forward*/) {}

    // Words: maximal runs of units that are not word-break units, as (start from 1, length).
    bool GetWordBoundariesWithOptions(const VString& text, VIndexRanges& outWords, uint32_t options) const;
    // Whether the word occurs in the text as a whole word (or, with a wildcard and the like option,
    // whether some word of the text matches it).
    bool FindWord(const VString& text, const VString& word, const VCompareOptions& options) const;
    // Occurrences of searched in text, kept by mode; the first kept one only, unless all is set.
    void FindStrings(const VString& text, const VString& searched, EFindStringMode mode, bool withDiacritics,
                     VIndexRanges& outRanges, bool all) const;

    // Text is kept in logical order: one run over the whole text in the base direction.
    int32_t GetBidiRuns(const UniChar* text, VIndex count, std::vector<VBidiRun>& outRuns,
                        std::vector<int32_t>& outLevels, int32_t baseDirection, bool dropFinalReturn) const;
    bool TextLogicalToVisual(VString& ioText, int32_t direction) const;
    // Classes of Mac Roman characters (0 printable, 1 word, 2 word without digits, 3 identifier,
    // 4 identifier start, 5 digit).
    static bool IsAMacCharacter(uint8_t c, uint8_t charClass);
    // A range of more than 3 units whose second is an apostrophe and third a vowel ("l'arbre").
    static bool _HasApostropheSecondFollowedByVowel(const UniChar* text, VIndex start, VIndex length);
    // Cuts the range at its dots (keeping them as 1-unit pieces when asked); true when it had one.
    static bool _SplitWordRangeOnDot(const UniChar* text, VIndex start, VIndex length, VIndexRanges& outRanges,
                                     bool keepDots);

private:
    VIntlMgr(DialectCode dialect, uint32_t collatorKind);
    VIntlMgr(const VIntlMgr& other);
    ~VIntlMgr() override;

    bool _InitCollator(DialectCode collationDialect, uint8_t options);
    void _InitLocaleVariables();
    static int32_t ClampPatternLength(int32_t length) { return length < 0 ? 0 : (length > 3 ? 3 : length); }

    XLinuxIntlMgr fPlatform;
    uint32_t fCollatorKind;
    VCollator* fCollator = nullptr;
    DialectCode fDialect;

    VString fAMString;
    VString fPMString;
    bool fUse12HClock = false;
    VString fDecimalSeparator;
    VString fThousandsSeparator;
    VString fDateSeparator;
    VString fTimeSeparator;
    VString fCurrencySymbol;
    VString fDatePatterns[4];
    VString fTimePatterns[4];
    EDateOrder fDateOrder = eDateOrder_Mdy;
};

}  // namespace nuxo
