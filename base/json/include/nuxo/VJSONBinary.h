// The binary form of JSON values: the writer into a memory buffer, the reader over borrowed
// bytes, and the factory of the native objects that write their own data in it.
// The form is stored by callers (blobs, streams, Base64 in text): integers little-endian, texts as
// UTF-16 units without terminator, a value as a tag byte and its payload; a container met again is
// written as a reference (a JSON pointer "#/a/0") to its first occurrence. The reader checks every
// count and length against the bytes that remain before it allocates or reads.
#pragma once

#include <functional>
#include <map>
#include <unordered_map>

#include "nuxo/VJSONValue.h"
#include "nuxo/VMemoryBuffer.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class IJSONObject;
class VJSONArray;
class VJSONObject;
class VJSONPointerResolver;
class VJSONStamp;

// Tags of values; 0 to 8 are the JSON types.
enum : uint8_t { kJSONBinaryReferenceTag = 255 };
// Entries of an object body after its properties.
enum : int16_t { kJSONBinaryEndOfObject = -1, kJSONBinaryUndefinedObject = -2, kJSONBinaryObjectBlock = -3 };
// The signature of a class block ('****').
constexpr uint32_t kJSONBinaryClassSignature = 0x2A2A2A2A;
// Names, store names and class names carry a signed 16-bit count.
constexpr int32_t kJSONBinaryMaxNameLength = 32767;

class VJSONBinaryWriter : public VObject {
public:
    explicit VJSONBinaryWriter(uint32_t inOptions = 0) : fOptions(inOptions) {}

    // Appends the value's binary form. A container written before through this writer is written
    // as a reference to its first place.
    VError StreamValue(const VJSONValue& inValue, VMemoryBuffer<>& ioBuffer);
    // The container itself is written in full even when it was met before, and is not recorded:
    // a container that holds itself is written once more below the top before references begin.
    VError StreamObject(const VJSONObject* inObject, VMemoryBuffer<>& ioBuffer);
    VError StreamArray(const VJSONArray* inArray, VMemoryBuffer<>& ioBuffer);

    // One step of the place being written: the parent step, then a property name or an index.
    struct PathPart {
        const PathPart* fParent;
        const VString* fName;  // null for an element
        size_t fIndex;
    };
    // "#", then "/name" (with "~" as "~0" and "/" as "~1") or "/index" for each step.
    static void BuildPathPointerString(const PathPart* inPath, VString& outText);

    uint32_t GetOptions() const { return fOptions; }

private:
    VError _StreamValue(const VJSONValue& inValue, const PathPart* inPath, VMemoryBuffer<>& ioBuffer);
    // True when the container was written before, and so written now as a reference.
    bool _StreamReference(const void* inContainer, const PathPart* inPath, VMemoryBuffer<>& ioBuffer, VError& outError);
    VError _StreamObject(const VJSONObject* inObject, const PathPart* inPath, VMemoryBuffer<>& ioBuffer);
    VError _StreamArray(const VJSONArray* inArray, const PathPart* inPath, VMemoryBuffer<>& ioBuffer);
    VError _StreamClass(const VJSONObject* inObject, VMemoryBuffer<>& ioBuffer);

    uint32_t fOptions;
    std::unordered_map<const void*, VString> fWrittenPaths;
    int32_t fDepth = 0;  // containers being written, one inside the other
};

class VJSONBinaryImporter : public VObject {
public:
    // Reads the bytes in place: they must outlive the importer. With a stamp, every object and
    // array made is given it.
    VJSONBinaryImporter(const void* inData, VSize inSize, VJSONStamp* inStamp = nullptr);
    ~VJSONBinaryImporter() override;
    VJSONBinaryImporter(const VJSONBinaryImporter&) = delete;
    VJSONBinaryImporter& operator=(const VJSONBinaryImporter&) = delete;

    // Reads one value and everything inside it. No data gives undefined. A form that runs past the
    // end or states impossible counts fails with VE_STREAM_EOF; nesting deeper than the text parser
    // accepts fails with VE_JSON_TOO_DEEP. The value keeps what was built up to a failure.
    VError GetValue(VJSONValue& outValue);

    // The deepest nesting of objects and arrays accepted, as for JSON text.
    static constexpr int32_t kMaxDepth = 512;

private:
    VError _GetValue(VJSONValue& outValue, bool& outNeedsContents);
    VError _GetValueContents(VJSONValue& ioValue);
    VError _GetObjectContents(VJSONObject* inObject);
    VError _GetArrayContents(VJSONArray* inArray);
    VError _CreateObjectWithClass(VJSONObject* inObject, const uint8_t* inData, int64_t inSize);
    VError _ReadUnits(int32_t inCount, VString& outText);
    bool _Read(void* outBytes, VSize inCount);
    VSize _Remaining() const { return fCursor == nullptr ? 0 : VSize(fStart + fSize - fCursor); }
    VError _Truncated();

    VJSONStamp* fStamp = nullptr;  // retained
    const uint8_t* fCursor = nullptr;
    const uint8_t* fStart = nullptr;
    VSize fSize = 0;
    VJSONPointerResolver* fResolver = nullptr;  // retained, made once the top value is read
    int32_t fDepth = 0;
};

// Makes the native delegate of an object read with the signature, from the data its delegate
// wrote; may set the object's class through ioClassObject. Null when it cannot.
using JSONObjectCreator = std::function<IJSONObject*(VJSONObject* inObject, uint32_t inSignature, const void* inData,
                                                     VSize inSize, VRefPtr<VJSONObject>& ioClassObject,
                                                     VError* outError)>;

class VJSONObjectFactory : public VObject {
public:
    // The one factory of the process, made on first use.
    static VJSONObjectFactory* Get();

    // Sets or replaces the creator of the signature.
    void RegisterSignature(uint32_t inSignature, const JSONObjectCreator& inCreator);
    void UnRegisterSignature(uint32_t inSignature);
    bool IsSignatureSupported(uint32_t inSignature) const;
    // The creator's delegate (one reference for the caller), or null when none is registered.
    // The creator runs outside the factory's lock: it may use the factory.
    IJSONObject* CreateForSignature(VJSONObject* inObject, uint32_t inSignature, const void* inData, VSize inSize,
                                    VRefPtr<VJSONObject>& ioClassObject, VError* outError) const;

private:
    VJSONObjectFactory() = default;

    std::map<uint32_t, JSONObjectCreator> fCreators;
    mutable VCriticalSection fMutex;
};

}  // namespace nuxo
