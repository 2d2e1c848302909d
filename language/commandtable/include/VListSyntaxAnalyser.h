// The prototype compilers: a command prototype ("R <== Name : theme : a ; L' | o") becomes the
// syntax form the interpreter walks to check a call's arguments, or the grammar form handed to the
// method compiler. Both forms are stored with command records and read by entry number, so their
// byte layouts (below) are fixed. Neither compiler reports errors: a malformed prototype keeps the
// entries made before the scan stopped, and no text can make them read or write out of bounds.
#pragma once

#include <cstdint>

#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {
class VStream;
}

// Syntax form: two int16 (entry count, 0), then 12-byte entries numbered from 1.
constexpr uint32_t kSyntaxHeaderSize = 4;
constexpr uint32_t kSyntaxEntrySize = 12;
// Grammar form: three int16 (entry count, result type, result size), then 8-byte entries.
constexpr uint32_t kGrammarHeaderSize = 6;
constexpr uint32_t kGrammarEntrySize = 8;

// Grammar entry flags.
constexpr uint8_t kGrammarOptional = 0x80;
constexpr uint8_t kGrammarSeparated = 0x40;
constexpr uint8_t kGrammarNoWayOut = 0x20;
constexpr uint8_t kGrammarClosedGroupStart = 0x10;
constexpr uint8_t kGrammarRepeatMask = 0x03;

// Repeat kinds of "{ ... }" groups.
constexpr uint8_t kRepeatNone = 0;
constexpr uint8_t kRepeatFirst = 1;
constexpr uint8_t kRepeatLast = 2;
constexpr uint8_t kRepeatOnly = 3;

// Value of an unset group link.
constexpr uint16_t kUnsetGroupLink = 0xAAAA;

// One decoded entry of the syntax form, as the interpreter reads it.
struct SyntaxFormEntry {
    uint8_t type = 0;
    int16_t alternative = -1;
    uint8_t optional = 0;
    uint8_t repeatKind = 0;
    uint8_t separated = 0;
    int16_t next = -1;
    int16_t alternativeNext = 0;
};

// Reading a compiled syntax form (entry numbers from 1); out-of-range reads give false.
int32_t CountSyntaxFormEntries(const void* form, size_t size);
bool GetSyntaxFormEntry(const void* form, size_t size, int32_t entry, SyntaxFormEntry& outEntry);

class VListSyntaxAnalyser : public nuxo::VObject {
public:
    // The stream, when one is given, is rewound; the compilers use none.
    explicit VListSyntaxAnalyser(nuxo::VStream* stream = nullptr);
    ~VListSyntaxAnalyser() override;
    VListSyntaxAnalyser(const VListSyntaxAnalyser&) = delete;
    VListSyntaxAnalyser& operator=(const VListSyntaxAnalyser&) = delete;

    // Given a length-prefixed prototype: false when it is empty; otherwise the position (from 1)
    // and the length in bytes of the command's name.
    static bool ExtractCommandName(const uint8_t* prototype, int32_t& outPosition, int32_t& outLength);

protected:
    static constexpr int kMaxLevel = 10;

    // The entry fields the scanner reads and writes, whatever the form's layout.
    struct Entry {
        uint8_t type = 0;
        int16_t alternative = -1;
        int16_t next = -1;
        uint8_t optional = 0;
        uint8_t separated = 0;
        uint8_t repeatKind = 0;
        int16_t groupLink = static_cast<int16_t>(kUnsetGroupLink);
        bool closedGroupStart = false;
    };

    struct Level {
        bool inherit = false;
        int16_t groupStart = 0;
        int16_t result = -1;
        int16_t pendingAlternative = -1;
    };

    // Puts the prototype's UTF-8 form, cut at 255 bytes, in the buffer and resets the scanner.
    void _Load(const nuxo::VString& prototype);
    // Cuts the buffer before the first "//".
    void _CutAtComment();
    // Scans the parameter list from the read position.
    void _ScanList();

    // The code of a token starting with byte c (the second byte of "<=", ">=", "><", "+-" is read
    // and consumed here).
    virtual uint16_t _TokenCode(uint8_t c) = 0;
    // Whether a byte after a token stands for "not separated".
    virtual bool _IsUnseparatedMark(uint8_t c) const { return c == '"'; }
    // The grammar form forgets a level's pending alternative when a group opens.
    virtual bool _ClearsPendingAlternativeOnOpen() const { return false; }

    bool _AtEnd() const { return fPosition > fBuffer[0]; }
    uint8_t _Peek() const { return _AtEnd() ? 0 : fBuffer[fPosition]; }
    void _SkipBlanks();
    // The next non-blank byte (0 at the end), without moving.
    uint8_t _PeekNonBlank() const;

    Entry* _EntryAt(int32_t number);

    uint8_t fBuffer[256];  // length byte, then at most 255 bytes
    int32_t fPosition = 1;
    bool fEmpty = true;
    int16_t fLevel = 0;
    int16_t fCount = 0;
    Level fLevels[kMaxLevel + 1];
    Entry fEntries[256];
    // The scan stops for good past the nesting limit or at an unmatched closing bracket.
    bool fStopped = false;

private:
    void _Scan(bool inherit, bool groupOpening, int16_t& ioResult);
    void _Close(uint8_t c, bool inherit, int16_t& ioResult);
    void _Token(uint8_t c, bool inherit, bool groupOpening, int16_t& ioResult);
};

// The syntax form, with the name and the theme.
class VMakeSYNT : public VListSyntaxAnalyser {
public:
    explicit VMakeSYNT(nuxo::VStream* stream = nullptr) : VListSyntaxAnalyser(stream) {}

    void CompilePrototype(const nuxo::VString& prototype, nuxo::VMemoryBuffer<>& outForm, nuxo::VString& outName,
                          uint64_t& outTheme);

protected:
    uint16_t _TokenCode(uint8_t c) override;
    bool _IsUnseparatedMark(uint8_t c) const override { return c == '"' || c == 0xA1; }
};

// The grammar form, with the result type.
class VMakeGRAM : public VListSyntaxAnalyser {
public:
    explicit VMakeGRAM(nuxo::VStream* stream = nullptr) : VListSyntaxAnalyser(stream) {}

    void CompilePrototype(const nuxo::VString& prototype, nuxo::VMemoryBuffer<>& outForm);

    // The grammar code of a single-byte token (the two-byte operators are read by the scanner).
    static uint16_t GrammarCode(uint8_t c);

protected:
    uint16_t _TokenCode(uint8_t c) override;
    bool _ClearsPendingAlternativeOnOpen() const override { return true; }

private:
    // Whether the list can end after entry j (afterEntry) or from entry i on.
    bool _HasAWayOut(int32_t entry, bool afterEntry, int depth) const;
    uint8_t _Low(int16_t value) const { return static_cast<uint8_t>(value & 0xFF); }
    int32_t _Link(uint8_t stored) const { return stored == 0xFF ? -1 : stored; }

    // The entries as their bytes will hold them, for the way-out test.
    struct Stored {
        uint16_t type;
        uint8_t alternative;
        uint8_t next;
        int16_t groupLink;
        uint8_t flags;
    };
    Stored fStored[256];
};
