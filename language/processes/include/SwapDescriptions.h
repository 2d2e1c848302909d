// Structure descriptions: how a record stored in the other byte order is turned around in place,
// item by item. The descriptions are data, read at start-up from the text file "ByteSwap.TXT" of
// the resources folder into numbered slots; a slot without a description converts nothing.
// The walkers remember the last value of each WORD and LONG item in the shared records (counters
// and selectors read them), so one walk runs at a time per description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// Whether the last conversion of this thread failed (1) or not (0).
extern thread_local int16_t errSwap;

// Result of a bounded walk that went past its end.
constexpr int16_t kSwapPastEnd = -193;

// The kinds of description records (the keywords' numbers; a description line is kind 9).
enum ESwapKind : int32_t {
    kSwapRien = 0,
    kSwapChar = 1,
    kSwapWord = 2,
    kSwapLong = 3,
    kSwapStrVar = 4,
    kSwapStrFix = 5,
    kSwapTabVar = 6,
    kSwapTabFix = 7,
    kSwapEnd = 8,
    kSwapTitle = 9,
    kSwapEndOfFile = 10,
    kSwapReal = 11,
    kSwapSwitch = 12,
    kSwapCase = 13,
    kSwapEndSwitch = 14,
    kSwapEndCase = 15,
    kSwapPadWord = 16,
    kSwapPadLong = 17,
};

// One item, description, switch or case of a description.
struct TokenInv {
    int32_t fKind = 0;
    std::string fName;           // empty for none
    int32_t fParameter = 0;      // count, slot, counter or selector index (-1: none), case number
    int32_t fValue = 0;          // the last WORD (sign-extended) or LONG value walked
    TokenInv* fElement = nullptr;  // the element description of TABFIX and TABVAR
    std::vector<TokenInv*> fItems;  // at most kMaxItems
    // A description record of no data: a "Title" line.
    bool fInert = false;
};

// The description table: slots 1 up to the count; empty slots hold none.
class VSwapMgr {
public:
    static constexpr size_t kMaxItems = 60;
    static constexpr int32_t kMaxSlot = 0x7FFF;

    // The process's table (gSwapper).
    static VSwapMgr& Get();

    // Parses a whole description file into the table (replacing what it held). Returns 0.
    int16_t Load(const char* text, size_t length);
    void Clear();
    int32_t GetCount() const { return int32_t(fSlots.size()) - 1; }
    // Null for slot 0, a slot above the count or an empty one.
    TokenInv* GetSlot(int32_t slot) const;
    // Puts a description made elsewhere (the table keeps it) in its slot; slot 0 only keeps it.
    void Register(int32_t slot, std::unique_ptr<TokenInv> description);
    void Unregister(int32_t slot);

    // The keyword's kind: a word that begins a keyword selects the first such keyword in table
    // order; 0 for a word that is none.
    static int32_t AnalyseToken(const std::string& word);
    // The walkers: to this machine's order (counts read after the swap) and from it (read
    // before). Each returns the position after what it walked, beyond end when a word or long
    // did not fit before it; a null end walks without bound.
    uint8_t* InvertBytes(TokenInv* record, uint8_t* position, TokenInv* parent, const uint8_t* end);
    uint8_t* InvertBytesEnvoi(TokenInv* record, uint8_t* position, TokenInv* parent, const uint8_t* end);

private:
    uint8_t* _Walk(TokenInv* record, uint8_t* position, TokenInv* parent, const uint8_t* end, bool toNative,
                   int32_t depth);
    TokenInv* _New();
    void _Register(int32_t slot, TokenInv* record);

    std::vector<TokenInv*> fSlots{nullptr};   // slot 0 is never used
    std::deque<std::unique_ptr<TokenInv>> fRecords;  // every record parsed, also those replaced
    friend class VSwapParser;
};

// Walks slot's description over data to this machine's order (SwapBytes2) or from it
// (SwapBytesEnvoi2). A skip marker of -1 does nothing. A negative length walks without bound;
// otherwise the walk stops at data + length and answers -193 (errSwap 1) when it went past it.
// outConsumed receives the bytes walked. 0 otherwise, also for an empty or unknown slot.
int16_t SwapBytes2(int16_t slot, void* data, int32_t skipMarker, int32_t* outConsumed, int32_t length);
int16_t SwapBytesEnvoi2(int16_t slot, void* data, int32_t skipMarker, int32_t* outConsumed, int32_t length);

// A description of plain fields, for records whose layout the program knows itself: 2 or 4 swaps
// an integer of that width, -n skips n bytes. An empty list empties the slot.
void RegisterSwapDescription(int16_t slot, const std::vector<int16_t>& fields);
