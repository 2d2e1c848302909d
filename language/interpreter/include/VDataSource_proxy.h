// Working copies for commands that change a whole array or blob step by step (sorting, resizing,
// filling, byte operations): the proxy loads its source's value once into a cache, lets its kinds
// change the cache in place, and writes the result back once (at Flush, at the next full read, or
// at destruction). A standalone proxy holds a value that belongs to no variable (a temporary that
// a command builds and later hands out).
//
// The language's variables hand out copies of their values, not views of their storage, so the
// cache is the proxy's own copy: whatever changed in it, header or content, is stored back.
#pragma once

#include <cstdint>

#include "VDataSource.h"
#include "ZqArrays.h"

struct champoper_runtime;

class VDataSource_proxy : public nuxo::VObject {
public:
    // Over a variable of the context (a variable source with options 4).
    VDataSource_proxy(VDBLanguageContext* context, const vardef& variable);
    VDataSource_proxy(VDBLanguageContext* context, uint8_t scope, const uint8_t* name);
    VDataSource_proxy(VDBLanguageContext* context, uint8_t scope, const nuxo::VString& name);
    // Standalone: the empty value of the kind, read and written through a value source over it.
    VDataSource_proxy(uint8_t kind, int16_t width);
    // Over the source given (retained; may be null).
    explicit VDataSource_proxy(VDataSource* source);
    // From a run-time token: a temporary value the token carries (its flag 4 is reset), a
    // variable, or a parameter of the context's running block; no source for anything else.
    VDataSource_proxy(VDBLanguageContext* context, champoper_runtime* token);
    // The same source, an empty cache. A copy of a standalone proxy reaches that proxy's cache
    // through the source: it must not outlive the proxy it was copied from.
    VDataSource_proxy(const VDataSource_proxy& other);
    VDataSource_proxy& operator=(const VDataSource_proxy&) = delete;
    // Writes back what changed (the status is dropped), then lets go of the source.
    ~VDataSource_proxy() override;

    // Reads the source's value into the cache; the read status, -1 without source.
    virtual int32_t _Load() const;
    // Writes the cache back when it changed and forgets it; 0 for a standalone proxy.
    int32_t Flush();
    // The source's kind before loading, then the cache's.
    int32_t GetValueKind(int16_t* outKind, int16_t* outWidth = nullptr) const;
    // Flushes, then a view of the source's value; -1 without source.
    int32_t GetValue(champvar* outValue);
    // Standalone only (else -5): the cache's value moves to the caller, the cache becomes undefined.
    int32_t ForgetOwnedValue(champvar* outValue);
    bool CanChangeKind() const { return fSource != nullptr && fSource->CanChangeKind(); }

    VDataSource* GetSource() const { return fSource; }
    bool IsLoaded() const { return fLoaded; }
    bool IsStandalone() const { return fOwnsValue; }

protected:
    // Loads when not loaded yet; whether the cache holds the source's value.
    bool _EnsureLoaded() const;
    // Flush without the standalone test.
    int32_t _WriteBack();

    mutable champvar fCache;
    VDataSource* fSource = nullptr;
    mutable bool fLoaded = false;
    bool fModified = false;
    bool fTouchPending = false;
    bool fOwnsValue = false;
};

// The working copy of a blob. Sizes and offsets are computed in 64 bits: a blob would pass
// 2,147,483,647 bytes gives -3 and nothing changes.
class VDataSource_blob : public VDataSource_proxy {
public:
    explicit VDataSource_blob(VDataSource* source) : VDataSource_proxy(source) {}

    // The cache's handle (a view; null for a blob without bytes); -2 and null for another kind.
    int32_t GetBlob(Handle* outHandle) const;
    // The cache's own handle given back (changed by the caller) is stored once with its new size;
    // another handle is stored as a new blob (handed over with the flag).
    int32_t SetBlob(Handle handle, bool giveHandle);
    size_t GetSize() const;
    int32_t SetSize(size_t size, bool fill, uint8_t fillByte);
    // Writes the bytes at the offset, growing the blob (the gap zeroed) as needed.
    int32_t SetBytes(size_t offset, const void* bytes, size_t count);
    // Replaces the whole content.
    int32_t SetBytes(const void* bytes, size_t count);
    int32_t FillBytes(size_t offset, uint8_t byte, size_t count);
    int32_t AppendBytes(const void* bytes, size_t count);
    // Makes room for count bytes at the offset (their content is left as it was).
    int32_t InsertSpaces(size_t offset, size_t count);
    int32_t RemoveBytes(size_t offset, size_t count);
    // -5 when a byte asked for lies beyond the end.
    int32_t GetBytes(size_t offset, void* outBytes, size_t count) const;
    // Stores an empty blob into the source; -1 without source.
    int32_t Clear();

private:
    // The cache as a loaded blob, or null (-2 for the caller).
    champvar* _Blob() const;
    // Grows the blob so that offset + count fits (the gap zeroed); 0 or the resize's error.
    int32_t _Reach(size_t offset, size_t count);
    int32_t _Write(size_t offset, const void* bytes, uint8_t fill, size_t count);
};
