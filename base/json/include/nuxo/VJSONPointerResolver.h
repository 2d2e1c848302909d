// JSON references: objects {"$ref": "document#/json/pointer"} replaced by what they point to,
// within one document or across documents located beside it or through named file systems.
// A run never stops on a bad reference: each failure becomes an entry of the resolver's error
// array (and not an error on the task's stack). Parsed documents are kept by path in a cache that
// resolvers may share, and references resolved inside a cached document stay resolved.
#pragma once

#include <map>
#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"

namespace nuxo {

class IFile;
class IFolder;
class VJSONArray;
class VJSONObject;
class VFileSystemNamespace;

// Error numbers of references ('nuxo' signature).
constexpr VError VE_JSON_POINTER_NOT_FOUND = MakeNuxoError(906);      // a token names no value
constexpr VError VE_JSON_POINTER_MALFORMED = MakeNuxoError(907);      // bad fragment or index
constexpr VError VE_JSON_POINTER_CYCLE = MakeNuxoError(908);          // a reference leads back to itself
constexpr VError VE_JSON_POINTER_UNSUPPORTED = MakeNuxoError(909);    // "-" or a remote document
constexpr VError VE_JSON_POINTER_NOT_CONTAINER = MakeNuxoError(910);  // a token applied to a scalar
constexpr VError VE_JSON_POINTER_BAD_DOCUMENT = MakeNuxoError(912);   // the file is no valid JSON
constexpr VError VE_JSON_POINTER_NO_DOCUMENT = MakeNuxoError(913);    // the file cannot be found

// Parsed documents by the POSIX form of their path. Paths are compared unit by unit: on Linux two
// names that differ only in case are two files.
class VJSONFileCache : public VObject, public IRefCountable {
public:
    VJSONFileCache() = default;
    VJSONFileCache(const VJSONFileCache&) = delete;
    VJSONFileCache& operator=(const VJSONFileCache&) = delete;

    // The document, sharing its objects and arrays, or undefined.
    VJSONValue GetValue(const VFilePath& inPath) const;
    // Undefined removes the entry.
    void SetValue(const VFilePath& inPath, const VJSONValue& inValue);

private:
    struct VRawOrder {
        bool operator()(const VString& a, const VString& b) const { return a.CompareToStringRaw(b) < 0; }
    };
    std::map<VString, VJSONValue, VRawOrder> fDocuments;
};

class VJSONPointerResolver : public VObject, public IRefCountable {
public:
    // The root is the document that "#..." refers to; the folder locates relative document parts;
    // with a namespace, document parts are located through it. Each may be null; without a cache
    // the resolver makes its own.
    VJSONPointerResolver(const VJSONValue& inRoot, IFolder* inFolder, VFileSystemNamespace* inNamespace,
                         VJSONFileCache* inCache = nullptr);
    ~VJSONPointerResolver() override;
    VJSONPointerResolver(const VJSONPointerResolver&) = delete;
    VJSONPointerResolver& operator=(const VJSONPointerResolver&) = delete;

    // Resolves every reference inside the value, in place. With inMerge the other properties of a
    // reference object are laid over a copy of its target. The files located are appended to
    // outFiles, each once.
    void ResolveRecursively(VJSONValue& ioValue, bool inMerge, std::vector<VRefPtr<IFile>>* outFiles = nullptr);
    // Resolves the one reference object into outValue (undefined when it fails); false when the
    // object has no string "$ref". With inFollow, references met along the pointer are resolved.
    bool ResolveOnePointer(VJSONObject* inObject, bool inFollow, VJSONValue& outValue);
    // Applies a pointer fragment ("/a/0/b", tokens escaped with "~0" and "~1" only, no URL
    // encoding) to the root; undefined and an error entry when it names nothing.
    bool ResolveFragment(const VString& inFragment, VJSONValue& outValue);

    // The error entries of every run so far: null while there are none.
    VJSONArray* GetErrors() const { return fErrors; }
    VJSONFileCache* GetCache() const { return fCache; }

    static const VString sRefPropertyName;

private:
    struct Context;
    struct Examined;

    bool _Walk(Context& ioContext, VJSONValue& ioValue);
    void _Examine(Context& ioContext, VJSONValue& ioValue, Examined& outResult);
    // An object with a string "$ref" that this run has not examined yet.
    static bool _IsPendingReference(const Context& inContext, const VJSONValue& inValue);
    bool _ResolveText(Context& ioContext, const VString& inText, VJSONValue& outTarget, VRefPtr<IFolder>& outFolder,
                      VJSONValue& outDocument);
    bool _LoadDocument(Context& ioContext, const VString& inReference, const VString& inDocumentPart,
                       VJSONValue& outDocument, VRefPtr<IFolder>& outFolder);
    IFile* _LocateFile(const VString& inDocumentPart) const;
    bool _ApplyFragment(Context& ioContext, const VString& inFragment, VJSONValue& ioValue);
    bool _ApplyToken(Context& ioContext, const VString& inToken, VJSONValue& ioValue);
    static VJSONValue _Merge(const VJSONObject* inReference, const VJSONValue& inTarget);

    // Records an entry: the error's JSON object with the named texts, also its "p1" and "p2".
    void _ThrowError(VError inCode, const VString& inValue1, const char* inName1, const VString& inValue2 = VString(),
                     const char* inName2 = nullptr);
    void _ThrowURIError(VError inCode, const Context& inContext);

    VJSONValue fRoot;
    IFolder* fFolder = nullptr;                   // retained
    VFileSystemNamespace* fNamespace = nullptr;   // retained
    VJSONFileCache* fCache = nullptr;             // retained
    VJSONArray* fErrors = nullptr;                // retained, made on the first error
};

}  // namespace nuxo
