// The UTF-16 string of the older toolbox code (method lexer, report writer, built-in dialogs).
// One pointer to zero-terminated text; the buffer (a header of reference count, length and
// capacity just before the text) is shared between copies and copied before a change. A
// negative count marks a buffer never to share: the static empty buffer every empty string points
// to, which is never written. Counts change without atomics: a string and its copies belong to
// one task. Not interchangeable with nuxo::VString.
#pragma once

#include <cstdint>

#include "nuxo/Kernel.h"

class BGString {
public:
    using UniChar = nuxo::UniChar;

    BGString();
    BGString(const UniChar* text);
    BGString(UniChar unit, int32_t count);
    // Bytes of the legacy 8-bit script.
    BGString(const char* text);
    BGString(const BGString& other);
    ~BGString();

    BGString& operator=(const BGString& other);
    BGString& operator=(const UniChar* text);
    BGString& operator=(UniChar unit);
    void FromUniBlock(const UniChar* units, int32_t count);
    // The text of a message-list item; an item of 0 or less leaves the string as it is.
    void gs(int32_t list, int32_t item);
    void Empty();

    // 8-bit text of the legacy script (Mac) or of the system code page (Ansi).
    void FromMacBytes(const void* bytes, int32_t count);
    void FromAnsiBytes(const void* bytes, int32_t count);

    const UniChar* GetCPointer() const { return fText; }
    operator const UniChar*() const { return fText; }
    int32_t GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }
    UniChar operator[](int32_t index) const { return fText[index]; }

    void ConcatInPlace(const UniChar* units, int32_t count);
    BGString& operator+=(const BGString& other);
    BGString& operator+=(UniChar unit);
    BGString& operator+=(const char* text);
    friend BGString operator+(const BGString& a, const BGString& b);

    // Indexes from 0; -1 when not found.
    int32_t Find(UniChar unit) const;
    int32_t Find(UniChar unit, int32_t start) const;
    // The current collator's search, without diacritics.
    int32_t FindNoCase(const BGString& pattern, int32_t start) const;
    // Unit by unit as signed 16-bit numbers: -1, 0 or 1.
    static int BGstrcmp(const UniChar* a, const UniChar* b);

    BGString Left(int32_t count) const;
    BGString Right(int32_t count) const;
    BGString Mid(int32_t start, int32_t count) const;
    BGString Mid(int32_t start) const;

    // Answers the length before the call.
    int32_t Delete(int32_t index, int32_t count);
    // Answers the new length.
    int32_t Insert(int32_t index, UniChar unit);
    // Replaces every non-overlapping occurrence, left to right; answers their number.
    int32_t Replace(const UniChar* oldText, const UniChar* newText);
    int32_t Replace(const char* oldText, const char* newText);
    void TrimLeft();
    void TrimRight();

    // The decimal digits after an optional leading "-", negated after one.
    int32_t GetIntValue() const;

    // "<name>", "<name;12>", "</name>" (closing), "<!--name-->" (comment): the index of "<" and
    // the tag's length, and its number; -1 when there is none.
    int32_t FindTag(int32_t start, const BGString& name, int32_t* outLength, bool closing, int32_t* outNumber,
                    bool comment) const;
    // The text between an opening and a closing tag: the index past the closing tag, -1 without
    // an opening tag, -2 without a closing one.
    int32_t FindTagContent(int32_t start, const BGString& name, int32_t* outNumber, BGString& outText,
                           bool comment) const;

    // The buffer's reference count and capacity (diagnostics and tests).
    int32_t GetRefCount() const;
    int32_t GetCapacity() const;

private:
    struct Header {
        int32_t refCount;
        int32_t length;
        int32_t capacity;
    };

    Header* _Header() const { return reinterpret_cast<Header*>(reinterpret_cast<char*>(fText) - sizeof(Header)); }
    bool _IsEmptyBuffer() const;
    // A buffer for `length` units with count 1, length set and terminator written; the empty
    // buffer for 0.
    static UniChar* _AllocBuffer(int32_t length);
    void _Release();
    void _AssignUnits(const UniChar* units, int32_t count);
    // Gives the string a buffer of its own before a change.
    void _MakeExclusive();
    void _FromLegacyBytes(const void* bytes, int32_t count, bool ansi);

    UniChar* fText;
};
