// The description table, the parser of the description file and the two walkers.
// File format: lines end with CR, LF, CR LF or LF CR; words are separated by blanks, tabs, "["
// and "]"; a line's first word is its keyword, matched as a prefix of the keywords in table order.
// A description is "name slot", its item lines, then ".". Counters and selectors name earlier WORD
// or LONG items of the description that holds them; element descriptions name descriptions
// registered earlier, so the records form no cycle.
#include "SwapDescriptions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

thread_local int16_t errSwap = 0;

namespace {

std::mutex sTableLock;

// Keywords in matching order; their index is their kind.
const char* const kKeywords[] = {"Rien",   "CHAR",        "WORD", "LONG",   "STRVAR", "STRFIX",
                                 "TABVAR", "TABFIX",      ".",    "Title",  "End of File", "REAL",
                                 "SWITCH", "CASE",        "ENDSWITCH", "ENDCASE", "PADWORD", "PADLONG"};

// Nested descriptions, switches and cases deeper than this are not read: a file cannot make the
// parser or the walkers recurse without bound.
constexpr int32_t kMaxDepth = 32;
constexpr size_t kMaxLineLength = 255;

void Reverse(uint8_t* p, int32_t width) {
    for (int32_t i = 0; i < width / 2; ++i) std::swap(p[i], p[width - 1 - i]);
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '[' || c == ']'; }

// Every digit counts, each minus sign turns the sign; other characters are ignored.
int32_t NumberOf(const std::string& word) {
    int64_t value = 0;
    bool negative = false;
    for (char c : word) {
        if (c >= '0' && c <= '9') value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
        if (c == '-') negative = !negative;
    }
    return int32_t(negative ? -value : value);
}

struct Word {
    std::string fText;
    bool fAfterBracket = false;  // a "[" came before it
};

std::vector<Word> SplitWords(const std::string& line) {
    std::vector<Word> words;
    bool bracket = false;
    size_t i = 0;
    while (i < line.size()) {
        if (IsSeparator(line[i])) {
            if (line[i] == '[') bracket = true;
            ++i;
            continue;
        }
        size_t start = i;
        while (i < line.size() && !IsSeparator(line[i])) ++i;
        words.push_back(Word{line.substr(start, i - start), bracket});
        bracket = false;
    }
    return words;
}

}  // namespace

// Reads the file line by line into records.
class VSwapParser {
public:
    VSwapParser(VSwapMgr& table, const char* text, size_t length) : fTable(table), fText(text), fLength(length) {}

    void Run() {
        std::vector<Word> words;
        while (_NextLine(words)) {
            bool endOfFile = false;
            TokenInv* record = _Parse(words, nullptr, 0, endOfFile);
            if (endOfFile) return;  // the block "End of File" ended is dropped
            if (record != nullptr && record->fKind == kSwapTitle && !record->fInert && record->fParameter > 0 &&
                record->fParameter <= VSwapMgr::kMaxSlot)
                fTable._Register(record->fParameter, record);
        }
    }

private:
    // The next line that holds a word; false at the end of the text.
    bool _NextLine(std::vector<Word>& outWords) {
        while (fAt < fLength) {
            size_t start = fAt;
            while (fAt < fLength && fText[fAt] != '\r' && fText[fAt] != '\n') ++fAt;
            std::string line(fText + start, std::min(fAt - start, kMaxLineLength));
            if (fAt < fLength) {
                const char first = fText[fAt++];
                if (fAt < fLength && (fText[fAt] == '\r' || fText[fAt] == '\n') && fText[fAt] != first) ++fAt;
            }
            outWords = SplitWords(line);
            if (!outWords.empty()) return true;
        }
        return false;
    }

    // The index of the named WORD or LONG item among the holder's items so far, or -1.
    static int32_t _FindCounter(const TokenInv* holder, const std::string& name) {
        if (holder == nullptr) return -1;
        for (size_t i = 0; i < holder->fItems.size(); ++i) {
            const TokenInv* item = holder->fItems[i];
            if ((item->fKind == kSwapWord || item->fKind == kSwapLong) && item->fName == name) return int32_t(i);
        }
        return -1;
    }

    // The first registered description of that name, by increasing slot.
    TokenInv* _FindDescription(const std::string& name) const {
        for (TokenInv* slot : fTable.fSlots)
            if (slot != nullptr && slot->fName == name) return slot;
        return nullptr;
    }

    static void _AddItem(TokenInv* to, TokenInv* item) {
        if (item != nullptr && to->fItems.size() < VSwapMgr::kMaxItems) to->fItems.push_back(item);
    }

    // Reads the block that starts with these words (and the lines it spans). `holder` is the
    // description whose items counters and selectors refer to.
    TokenInv* _Parse(const std::vector<Word>& words, TokenInv* holder, int32_t depth, bool& endOfFile) {
        const std::string& first = words[0].fText;
        const int32_t kind = VSwapMgr::AnalyseToken(first);
        auto word = [&](size_t i) { return i < words.size() ? words[i].fText : std::string(); };
        TokenInv* record = fTable._New();
        record->fKind = kind;
        switch (kind) {
            case kSwapRien:
            case kSwapTitle: {
                record->fKind = kSwapTitle;
                if (kind == kSwapTitle) {  // reserved: describes no data
                    record->fInert = true;
                    return record;
                }
                record->fName = first;
                record->fParameter = NumberOf(word(1));
                _ReadItemsUntil(record, record, kSwapEnd, depth, endOfFile);
                return record;
            }
            case kSwapChar:
            case kSwapWord:
            case kSwapLong:
            case kSwapReal:
                record->fParameter = 1;
                if (words.size() > 1) {
                    if (words[1].fAfterBracket)
                        record->fParameter = NumberOf(words[1].fText);
                    else
                        record->fName = words[1].fText;
                }
                return record;
            case kSwapStrFix:
                record->fParameter = NumberOf(word(1));
                return record;
            case kSwapTabFix:
                record->fParameter = NumberOf(word(1));
                record->fElement = _FindDescription(word(2));
                return record;
            case kSwapTabVar:
                record->fParameter = _FindCounter(holder, word(1));
                record->fElement = _FindDescription(word(2));
                return record;
            case kSwapSwitch:
                record->fParameter = _FindCounter(holder, word(1));
                _ReadItemsUntil(record, holder, kSwapEndSwitch, depth, endOfFile);
                return record;
            case kSwapCase:
                record->fParameter = NumberOf(word(1));
                _ReadItemsUntil(record, holder, kSwapEndCase, depth, endOfFile);
                return record;
            case kSwapEndOfFile:
                endOfFile = true;
                return nullptr;
            default:  // ".", the ends and the pads take no arguments
                return record;
        }
    }

    // Item lines up to the line of the closing kind (not kept), the end of the text or "End of File".
    void _ReadItemsUntil(TokenInv* record, TokenInv* holder, int32_t closing, int32_t depth, bool& endOfFile) {
        std::vector<Word> words;
        while (!endOfFile && _NextLine(words)) {
            const int32_t kind = VSwapMgr::AnalyseToken(words[0].fText);
            if (kind == closing) return;
            if (kind == kSwapEndOfFile) {
                endOfFile = true;
                return;
            }
            const bool opens = kind == kSwapRien || kind == kSwapSwitch || kind == kSwapCase;
            if (opens && depth + 1 >= kMaxDepth) {
                _SkipBlock(kind, endOfFile);  // too deep: dropped
                continue;
            }
            // A nested description is its items' holder; a switch's cases refer to the switch's.
            TokenInv* item = _Parse(words, holder, depth + 1, endOfFile);
            if (item == nullptr) continue;
            if (record->fKind == kSwapSwitch && item->fKind != kSwapCase) continue;  // only cases count
            _AddItem(record, item);
        }
    }

    static int32_t _Closing(int32_t opening) {
        return opening == kSwapSwitch ? kSwapEndSwitch : opening == kSwapCase ? kSwapEndCase : kSwapEnd;
    }

    // Reads past the block that a line of that kind opened, nested blocks included, without
    // recursing.
    void _SkipBlock(int32_t opening, bool& endOfFile) {
        std::vector<int32_t> closings{_Closing(opening)};
        std::vector<Word> words;
        while (!closings.empty() && _NextLine(words)) {
            const int32_t kind = VSwapMgr::AnalyseToken(words[0].fText);
            if (kind == kSwapEndOfFile) {
                endOfFile = true;
                return;
            }
            if (kind == closings.back())
                closings.pop_back();
            else if (kind == kSwapRien || kind == kSwapSwitch || kind == kSwapCase)
                closings.push_back(_Closing(kind));
        }
    }

    VSwapMgr& fTable;
    const char* fText;
    size_t fLength;
    size_t fAt = 0;
};

VSwapMgr& VSwapMgr::Get() {
    static VSwapMgr sSwapper;
    return sSwapper;
}

TokenInv* VSwapMgr::_New() {
    fRecords.push_back(std::make_unique<TokenInv>());
    return fRecords.back().get();
}

void VSwapMgr::_Register(int32_t slot, TokenInv* record) {
    if (slot <= 0 || slot > kMaxSlot) return;
    if (size_t(slot) >= fSlots.size()) fSlots.resize(size_t(slot) + 1, nullptr);
    fSlots[size_t(slot)] = record;
}

int16_t VSwapMgr::Load(const char* text, size_t length) {
    std::lock_guard<std::mutex> lock(sTableLock);
    fSlots.assign(1, nullptr);
    fRecords.clear();
    if (text != nullptr) VSwapParser(*this, text, length).Run();
    return 0;
}

void VSwapMgr::Clear() { Load(nullptr, 0); }

TokenInv* VSwapMgr::GetSlot(int32_t slot) const {
    std::lock_guard<std::mutex> lock(sTableLock);
    return slot > 0 && size_t(slot) < fSlots.size() ? fSlots[size_t(slot)] : nullptr;
}

void VSwapMgr::Register(int32_t slot, std::unique_ptr<TokenInv> description) {
    std::lock_guard<std::mutex> lock(sTableLock);
    TokenInv* record = description.get();
    fRecords.push_back(std::move(description));
    _Register(slot, record);
}

int32_t VSwapMgr::AnalyseToken(const std::string& word) {
    if (word.empty()) return 0;
    for (size_t kind = 0; kind < sizeof(kKeywords) / sizeof(kKeywords[0]); ++kind) {
        const size_t length = std::strlen(kKeywords[kind]);
        if (word.size() <= length && std::memcmp(word.data(), kKeywords[kind], word.size()) == 0) return int32_t(kind);
    }
    return 0;
}

uint8_t* VSwapMgr::InvertBytes(TokenInv* record, uint8_t* position, TokenInv* parent, const uint8_t* end) {
    return _Walk(record, position, parent, end, true, 0);
}

uint8_t* VSwapMgr::InvertBytesEnvoi(TokenInv* record, uint8_t* position, TokenInv* parent, const uint8_t* end) {
    return _Walk(record, position, parent, end, false, 0);
}

uint8_t* VSwapMgr::_Walk(TokenInv* record, uint8_t* p, TokenInv* parent, const uint8_t* end, bool toNative,
                         int32_t depth) {
    if (record == nullptr || depth > kMaxDepth * 4) return p;
    auto reached = [&](const uint8_t* at) { return end != nullptr && at >= end; };
    // A skip that would pass a bounded walk's end stops just past it, however far it would go.
    auto skip = [&](int64_t bytes) -> uint8_t* {
        if (end != nullptr && bytes > end - p) return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(end) + 1);
        return p + bytes;
    };
    auto counterValue = [&](int32_t index) {
        return parent != nullptr && index >= 0 && size_t(index) < parent->fItems.size() ? parent->fItems[size_t(index)]->fValue
                                                                                        : 0;
    };
    switch (record->fKind) {
        case kSwapChar:
        case kSwapStrFix:
            return skip(std::max<int32_t>(record->fParameter, 0));
        case kSwapReal:
            return skip(10 * int64_t(std::max<int32_t>(record->fParameter, 0)));
        case kSwapStrVar:
            if (reached(p)) return skip(1);
            return skip(1 + int64_t(*p));
        case kSwapWord:
        case kSwapLong: {
            const int32_t width = record->fKind == kSwapWord ? 2 : 4;
            for (int32_t i = 0; i < record->fParameter; ++i) {
                if (end != nullptr && (p > end || end - p < width)) return skip(width);
                auto read = [&] {
                    if (width == 2) {
                        int16_t v;
                        std::memcpy(&v, p, 2);
                        return int32_t(v);
                    }
                    int32_t v;
                    std::memcpy(&v, p, 4);
                    return v;
                };
                if (!toNative) record->fValue = read();
                Reverse(p, width);
                if (toNative) record->fValue = read();
                p += width;
            }
            return p;
        }
        case kSwapTabFix:
        case kSwapTabVar: {
            if (record->fElement == nullptr) return p;
            const int32_t count = record->fKind == kSwapTabFix ? record->fParameter : counterValue(record->fParameter);
            for (int32_t i = 0; i < count && !reached(p); ++i) {
                uint8_t* next = _Walk(record->fElement, p, record->fElement, end, toNative, depth + 1);
                if (next == p) break;  // an element of no bytes: the rest would be the same
                p = next;
            }
            return p;
        }
        case kSwapTitle:
        case kSwapCase: {
            TokenInv* holder = record->fKind == kSwapTitle ? record : parent;
            for (TokenInv* item : record->fItems) {
                if (reached(p)) break;
                p = _Walk(item, p, holder, end, toNative, depth + 1);
            }
            return p;
        }
        case kSwapSwitch: {
            const int32_t selector = counterValue(record->fParameter);
            if (record->fParameter < 0) return p;
            for (TokenInv* item : record->fItems)
                if (item->fKind == kSwapCase && item->fParameter == selector)
                    return _Walk(item, p, parent, end, toNative, depth + 1);
            return p;
        }
        case kSwapPadWord:
            return skip(int64_t(reinterpret_cast<uintptr_t>(p) & 1));
        case kSwapPadLong:
            return skip(int64_t(reinterpret_cast<uintptr_t>(p) % 4));
        default:
            return p;
    }
}

namespace {

int16_t Swap(int16_t slot, void* data, int32_t skipMarker, int32_t* outConsumed, int32_t length, bool toNative) {
    if (outConsumed != nullptr) *outConsumed = 0;
    if (skipMarker == -1 || data == nullptr) return 0;
    errSwap = 0;
    VSwapMgr& table = VSwapMgr::Get();
    TokenInv* description = table.GetSlot(slot);
    if (description == nullptr) return 0;
    auto* start = static_cast<uint8_t*>(data);
    const uint8_t* end = length < 0 ? nullptr : start + length;
    uint8_t* after = toNative ? table.InvertBytes(description, start, description, end)
                              : table.InvertBytesEnvoi(description, start, description, end);
    if (outConsumed != nullptr) *outConsumed = int32_t(after - start);
    if (end != nullptr && after > end) {
        errSwap = 1;
        return kSwapPastEnd;
    }
    return 0;
}

}  // namespace

int16_t SwapBytes2(int16_t slot, void* data, int32_t skipMarker, int32_t* outConsumed, int32_t length) {
    return Swap(slot, data, skipMarker, outConsumed, length, true);
}

int16_t SwapBytesEnvoi2(int16_t slot, void* data, int32_t skipMarker, int32_t* outConsumed, int32_t length) {
    return Swap(slot, data, skipMarker, outConsumed, length, false);
}

void VSwapMgr::Unregister(int32_t slot) {
    std::lock_guard<std::mutex> lock(sTableLock);
    if (slot > 0 && size_t(slot) < fSlots.size()) fSlots[size_t(slot)] = nullptr;
}

void RegisterSwapDescription(int16_t slot, const std::vector<int16_t>& fields) {
    VSwapMgr& table = VSwapMgr::Get();
    if (fields.empty()) {
        table.Unregister(slot);
        return;
    }
    auto description = std::make_unique<TokenInv>();
    description->fKind = kSwapTitle;
    description->fParameter = slot;
    for (int16_t width : fields) {
        auto item = std::make_unique<TokenInv>();
        item->fKind = width == 2 ? kSwapWord : width == 4 ? kSwapLong : kSwapStrFix;
        item->fParameter = width == 2 || width == 4 ? 1 : std::abs(width);
        description->fItems.push_back(item.get());
        table.Register(0, std::move(item));  // kept by the table, in no slot
    }
    table.Register(slot, std::move(description));
}
