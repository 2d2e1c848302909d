// Resolution of "$ref" objects: a walk over the value that replaces each reference object by its
// target, then further walks over the targets (each with the resolver of the document it came
// from) until none is left. Every object is examined once per run, which ends reference cycles;
// every failure of a run is recorded as an entry of the resolver that started it.
#include "nuxo/VJSONPointerResolver.h"

#include <set>
#include <utility>

#include "JSONInternal.h"
#include "nuxo/IFileSystemObject.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VURL.h"
#include "nuxo/VValueBag.h"

namespace nuxo {

const VString VJSONPointerResolver::sRefPropertyName("$ref");

namespace {

constexpr uint32_t kDocumentParseOptions = kJSONParseUndefinedOnError | kJSONParseStrict | kJSONParseISODates;

struct VRawOrder {
    bool operator()(const VString& a, const VString& b) const { return a.CompareToStringRaw(b) < 0; }
};

bool IsUnit(const VString& inText, UniChar inUnit) { return inText.GetLength() == 1 && inText.GetUniChar(1) == inUnit; }

// RFC 6901: "~1" stands for "/" and "~0" for "~"; decoding in one pass gives "~01" as "~1".
VString UnescapeToken(const VString& inToken) {
    if (inToken.FindUniChar(u'~') == 0) return inToken;
    VString out;
    const UniChar* p = inToken.GetCPointer();
    for (int32_t i = 0, n = inToken.GetLength(); i < n; ++i) {
        if (p[i] == u'~' && i + 1 < n && (p[i + 1] == u'0' || p[i + 1] == u'1')) {
            out.AppendUniChar(p[i + 1] == u'0' ? u'~' : u'/');
            ++i;
        } else {
            out.AppendUniChar(p[i]);
        }
    }
    return out;
}

// A decimal index without leading zero ("0" alone excepted); false for anything else.
bool ParseIndex(const VString& inToken, uint64_t& outIndex) {
    int32_t n = inToken.GetLength();
    if (n == 0) return false;
    const UniChar* p = inToken.GetCPointer();
    if (p[0] == u'0' && n > 1) return false;
    uint64_t index = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (p[i] < u'0' || p[i] > u'9') return false;
        // Past any array's size: saturate rather than wrap.
        index = index > (UINT64_MAX - 9) / 10 ? UINT64_MAX : index * 10 + uint64_t(p[i] - u'0');
    }
    outIndex = index;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Cache

VJSONValue VJSONFileCache::GetValue(const VFilePath& inPath) const {
    VString key;
    inPath.GetPosixPath(key);
    auto found = fDocuments.find(key);
    return found == fDocuments.end() ? VJSONValue() : found->second;
}

void VJSONFileCache::SetValue(const VFilePath& inPath, const VJSONValue& inValue) {
    VString key;
    inPath.GetPosixPath(key);
    if (inValue.IsUndefined())
        fDocuments.erase(key);
    else
        fDocuments[key] = inValue;
}

// ---------------------------------------------------------------------------------------------
// Run state

struct VJSONPointerResolver::Context {
    std::set<const void*> fVisited;  // objects examined, arrays walked
    std::vector<const VJSONObject*> fResolving;
    std::vector<std::pair<VRefPtr<VJSONPointerResolver>, VJSONValue>> fPending;
    std::set<VString, VRawOrder> fFilePaths;
    std::vector<VRefPtr<IFile>> fFiles;  // in the order they were located
    bool fMerge = false;
    bool fFollow = true;
    VString fCurrentReference;
    // Where the entries of the run go: the resolver that started it, whatever document the
    // failing reference lies in.
    VJSONPointerResolver* fReporter = nullptr;
};

struct VJSONPointerResolver::Examined {
    bool fIsReference = false;  // the object had a string "$ref"
    bool fResolved = false;
    bool fDescend = false;
    VJSONValue fDocument;       // of a resolved reference, with its folder
    VRefPtr<IFolder> fFolder;
};

// ---------------------------------------------------------------------------------------------
// Resolver

VJSONPointerResolver::VJSONPointerResolver(const VJSONValue& inRoot, IFolder* inFolder,
                                           VFileSystemNamespace* inNamespace, VJSONFileCache* inCache)
    : fRoot(inRoot), fFolder(inFolder), fNamespace(inNamespace), fCache(inCache) {
    if (fFolder) fFolder->Retain();
    if (fNamespace) fNamespace->Retain();
    if (fCache)
        fCache->Retain();
    else
        fCache = new VJSONFileCache();
}

VJSONPointerResolver::~VJSONPointerResolver() {
    if (fErrors) fErrors->Release();
    fCache->Release();
    if (fNamespace) fNamespace->Release();
    if (fFolder) fFolder->Release();
}

void VJSONPointerResolver::ResolveRecursively(VJSONValue& ioValue, bool inMerge, std::vector<VRefPtr<IFile>>* outFiles) {
    StErrorContextInstaller errors(false, true);
    Context context;
    context.fMerge = inMerge;
    context.fFollow = true;
    context.fReporter = this;
    size_t entriesBefore = fErrors ? fErrors->GetCount() : 0;

    _Walk(context, ioValue);
    // Targets are walked after the walk that found them, in passes, each with its document's resolver.
    while (!context.fPending.empty()) {
        auto pending = std::move(context.fPending);
        context.fPending.clear();
        for (auto& entry : pending) entry.first->_Walk(context, entry.second);
    }

    if (outFiles) {
        outFiles->reserve(outFiles->size() + context.fFiles.size());
        for (const auto& file : context.fFiles) outFiles->push_back(file);
    }

    // A lower layer's failure that no entry describes still tells the caller that something failed.
    size_t entriesAfter = fErrors ? fErrors->GetCount() : 0;
    VErrorContext* scope = errors.GetContext();
    if (scope && !scope->IsEmpty() && entriesAfter == entriesBefore) {
        VJSONObject* entry = scope->GetLast()->CreateJSONObject();
        if (!fErrors) fErrors = new VJSONArray();
        fErrors->Push(VJSONValue(entry));
        entry->Release();
    }
}

bool VJSONPointerResolver::ResolveOnePointer(VJSONObject* inObject, bool inFollow, VJSONValue& outValue) {
    StErrorContextInstaller errors(false, true);
    Context context;
    context.fMerge = false;
    context.fFollow = inFollow;
    context.fReporter = this;
    outValue = VJSONValue(inObject);
    Examined examined;
    _Examine(context, outValue, examined);
    return examined.fIsReference;
}

bool VJSONPointerResolver::ResolveFragment(const VString& inFragment, VJSONValue& outValue) {
    Context context;
    context.fFollow = false;
    context.fReporter = this;
    context.fCurrentReference = VString("#");
    context.fCurrentReference.AppendString(inFragment);
    outValue = fRoot;
    if (_ApplyFragment(context, inFragment, outValue)) return true;
    outValue.SetUndefined();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Walk

bool VJSONPointerResolver::_Walk(Context& ioContext, VJSONValue& ioValue) {
    if (VJSONArray* array = ioValue.GetArray()) {
        // Arrays are walked once: a collection may hold itself.
        if (!ioContext.fVisited.insert(array).second) return false;
        VRefPtr<VJSONArray> hold(array);
        for (size_t i = 0; i < array->GetCount(); ++i) {
            VJSONValue element = array->GetAt(i);
            if (_Walk(ioContext, element)) array->SetAt(i, element);
        }
        return false;
    }
    if (!ioValue.IsObject()) return false;

    VRefPtr<VJSONObject> object(ioValue.GetObject());
    Examined examined;
    _Examine(ioContext, ioValue, examined);
    if (examined.fIsReference) {
        // A target that is itself a reference is resolved now, in its own document: left for a
        // later pass it would be replaced where nothing stores the result. References that lead
        // back into the chain are a cycle.
        std::set<const VJSONObject*> chain{object.Get()};
        while (examined.fResolved) {
            VRefPtr<VJSONPointerResolver> followUp = VRefPtr<VJSONPointerResolver>::Adopt(
                new VJSONPointerResolver(examined.fDocument, examined.fFolder.Get(), fNamespace, fCache));
            if (!_IsPendingReference(ioContext, ioValue)) {
                ioContext.fPending.emplace_back(followUp, ioValue);
                break;
            }
            if (!chain.insert(ioValue.GetObject()).second) {
                VString text;
                ioValue.GetProperty(sRefPropertyName).GetString(text);
                ioContext.fReporter->_ThrowError(VE_JSON_POINTER_CYCLE, text, "pointerURI");
                ioValue.SetUndefined();
                break;
            }
            examined = Examined();
            followUp->_Examine(ioContext, ioValue, examined);
        }
        return true;
    }
    if (!examined.fDescend) return false;

    std::vector<std::pair<VString, VJSONValue>> properties;
    object->GetOrderedProperties(properties);
    for (auto& property : properties) {
        // A failed reference object stays where it was.
        if (_Walk(ioContext, property.second) && !property.second.IsUndefined())
            object->SetProperty(property.first, property.second);
    }
    return false;
}

bool VJSONPointerResolver::_IsPendingReference(const Context& inContext, const VJSONValue& inValue) {
    const VJSONObject* object = inValue.GetObject();
    if (object == nullptr || inContext.fVisited.count(object) != 0) return false;
    for (const VJSONObject* resolving : inContext.fResolving)
        if (resolving == object) return false;
    return object->GetProperty(sRefPropertyName).IsString();
}

void VJSONPointerResolver::_Examine(Context& ioContext, VJSONValue& ioValue, Examined& outResult) {
    VJSONObject* object = ioValue.GetObject();
    if (object == nullptr) {
        outResult.fDescend = ioValue.IsArray();
        return;
    }
    for (const VJSONObject* resolving : ioContext.fResolving)
        if (resolving == object) return;
    if (!ioContext.fVisited.insert(object).second) return;

    VJSONValue reference = object->GetProperty(sRefPropertyName);
    if (!reference.IsString()) {
        outResult.fDescend = true;
        return;
    }
    outResult.fIsReference = true;
    VRefPtr<VJSONObject> hold(object);  // the value may drop it below
    VString text;
    reference.GetString(text);

    ioContext.fResolving.push_back(object);
    VJSONValue target;
    bool resolved = _ResolveText(ioContext, text, target, outResult.fFolder, outResult.fDocument);
    if (!resolved)
        ioValue.SetUndefined();
    else if (ioContext.fMerge)
        ioValue = _Merge(object, target);
    else
        ioValue = target;
    ioContext.fResolving.pop_back();

    // Met again elsewhere, the same reference object is resolved again.
    if (ioValue.GetObject() != object) ioContext.fVisited.erase(object);
    outResult.fResolved = resolved;
}

// ---------------------------------------------------------------------------------------------
// One reference

bool VJSONPointerResolver::_ResolveText(Context& ioContext, const VString& inText, VJSONValue& outTarget,
                                        VRefPtr<IFolder>& outFolder, VJSONValue& outDocument) {
    VString documentPart;
    VString fragment;
    if (VIndex sharp = inText.FindUniChar(u'#'); sharp > 0) {
        inText.GetSubString(1, sharp - 1, documentPart);
        inText.GetSubString(sharp + 1, inText.GetLength() - sharp, fragment);
    } else {
        documentPart = inText;
    }
    VURL::Decode(documentPart);
    VURL::Decode(fragment);
    documentPart.TrimeSpaces();

    if (documentPart.BeginsWith(VString("http:"), false) || documentPart.BeginsWith(VString("https:"), false) ||
        documentPart.BeginsWith(VString("file:"), false)) {
        ioContext.fReporter->_ThrowError(VE_JSON_POINTER_UNSUPPORTED, inText, "pointerURI");
        return false;
    }
    if (!_LoadDocument(ioContext, inText, documentPart, outDocument, outFolder)) return false;

    VString saved = ioContext.fCurrentReference;
    ioContext.fCurrentReference = inText;
    outTarget = outDocument;
    bool applied = _ApplyFragment(ioContext, fragment, outTarget);
    ioContext.fCurrentReference = saved;
    if (!applied) {
        outTarget.SetUndefined();
        outDocument.SetUndefined();
        outFolder.Clear();
    }
    return applied;
}

IFile* VJSONPointerResolver::_LocateFile(const VString& inDocumentPart) const {
    if (fNamespace) return fNamespace->RetainFile(inDocumentPart, fFolder, FSN_PUBLIC_ONLY | FSN_SEARCH_PARENTS, false);
    if (fFolder == nullptr || inDocumentPart.GetUniChar(1) == u'/') return nullptr;
    // Relative parts are POSIX text, as through a namespace.
    IFile* file = fFolder->_RetainRelativeIFile(inDocumentPart, FPS_POSIX);
    // A document confined to a file system may not reach out of its own folder.
    if (file && fFolder->GetFileSystem() != nullptr && !file->GetPath().IsChildOf(fFolder->GetPath())) {
        file->Release();
        file = nullptr;
    }
    return file;
}

bool VJSONPointerResolver::_LoadDocument(Context& ioContext, const VString& inReference, const VString& inDocumentPart,
                                         VJSONValue& outDocument, VRefPtr<IFolder>& outFolder) {
    if (inDocumentPart.IsEmpty()) {
        outDocument = fRoot;
        outFolder.Set(fFolder);
        return true;
    }
    VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(_LocateFile(inDocumentPart));
    if (!file) {
        ioContext.fReporter->_ThrowError(VE_JSON_POINTER_NO_DOCUMENT, inReference, "pointerURI", inDocumentPart,
                                         "referredPath");
        return false;
    }
    VFilePath path = file->GetPath();
    VString posixPath;
    path.GetPosixPath(posixPath);
    if (ioContext.fFilePaths.insert(posixPath).second) ioContext.fFiles.push_back(file);

    VJSONValue document = fCache->GetValue(path);
    if (document.IsUndefined()) {
        if (!file->Exists()) {
            ioContext.fReporter->_ThrowError(VE_JSON_POINTER_NO_DOCUMENT, inReference, "pointerURI", posixPath,
                                             "referredPath");
            return false;
        }
        VError error;
        {
            StErrorContextInstaller quiet(false, true);
            error = VJSONImporter::ParseFile(file.Get(), document, kDocumentParseOptions);
        }
        if (error != VE_OK || document.IsUndefined()) {
            ioContext.fReporter->_ThrowError(VE_JSON_POINTER_BAD_DOCUMENT, inReference, "pointerURI", posixPath,
                                             "referredPath");
            return false;
        }
        fCache->SetValue(path, document);
    }
    outDocument = document;
    outFolder = VRefPtr<IFolder>::Adopt(file->RetainParentFolder(true));
    return true;
}

bool VJSONPointerResolver::_ApplyFragment(Context& ioContext, const VString& inFragment, VJSONValue& ioValue) {
    if (inFragment.IsEmpty()) return true;
    if (inFragment.GetUniChar(1) != u'/') {
        _ThrowURIError(VE_JSON_POINTER_MALFORMED, ioContext);
        return false;
    }
    const UniChar* p = inFragment.GetCPointer();
    int32_t n = inFragment.GetLength();
    int32_t start = 1;  // after the leading "/"
    for (;;) {
        int32_t end = start;
        while (end < n && p[end] != u'/') ++end;
        VString token;
        token.AppendUniChars(p + start, end - start);
        if (!_ApplyToken(ioContext, UnescapeToken(token), ioValue)) return false;
        if (end >= n) return true;
        start = end + 1;
    }
}

bool VJSONPointerResolver::_ApplyToken(Context& ioContext, const VString& inToken, VJSONValue& ioValue) {
    if (ioContext.fFollow && ioValue.IsObject()) {
        // A reference met on the way is resolved first; one that leads back into the chain is a cycle.
        std::set<const VJSONObject*> chain;
        while (VJSONObject* object = ioValue.GetObject()) {
            bool resolving = false;
            for (const VJSONObject* underway : ioContext.fResolving) resolving = resolving || underway == object;
            if (resolving || !chain.insert(object).second) {
                _ThrowURIError(VE_JSON_POINTER_CYCLE, ioContext);
                return false;
            }
            Examined examined;
            _Examine(ioContext, ioValue, examined);
            // Its own failure is recorded already.
            if (examined.fIsReference && !examined.fResolved) return false;
            if (!examined.fIsReference || ioValue.GetObject() == object) break;
        }
    }
    if (VJSONArray* array = ioValue.GetArray()) {
        if (IsUnit(inToken, u'-')) {
            _ThrowURIError(VE_JSON_POINTER_UNSUPPORTED, ioContext);
            return false;
        }
        uint64_t index = 0;
        if (!ParseIndex(inToken, index)) {
            _ThrowURIError(VE_JSON_POINTER_MALFORMED, ioContext);
            return false;
        }
        VJSONValue element;
        if (index < array->GetCount()) element = array->GetAt(size_t(index));
        if (element.IsUndefined()) {
            _ThrowURIError(VE_JSON_POINTER_NOT_FOUND, ioContext);
            return false;
        }
        ioValue = element;
        return true;
    }
    if (VJSONObject* object = ioValue.GetObject()) {
        VJSONValue property = object->GetProperty(inToken);
        if (property.IsUndefined()) {
            _ThrowURIError(VE_JSON_POINTER_NOT_FOUND, ioContext);
            return false;
        }
        ioValue = property;
        return true;
    }
    _ThrowURIError(VE_JSON_POINTER_NOT_CONTAINER, ioContext);
    return false;
}

VJSONValue VJSONPointerResolver::_Merge(const VJSONObject* inReference, const VJSONValue& inTarget) {
    const VJSONObject* target = inTarget.GetObject();
    if (target == nullptr) return inTarget;
    std::vector<std::pair<VString, VJSONValue>> overrides;
    json_internal::GetAllProperties(inReference, overrides);
    bool onlyReference = true;
    for (const auto& property : overrides)
        if (!property.first.EqualToStringRaw(sRefPropertyName)) onlyReference = false;
    if (onlyReference) return inTarget;

    VJSONObject* merged = new VJSONObject();
    std::vector<std::pair<VString, VJSONValue>> base;
    json_internal::GetAllProperties(target, base);
    for (const auto& property : base) merged->SetProperty(property.first, property.second);
    for (const auto& property : overrides)
        if (!property.first.EqualToStringRaw(sRefPropertyName)) merged->SetProperty(property.first, property.second);
    VJSONValue result(merged);
    merged->Release();
    return result;
}

// ---------------------------------------------------------------------------------------------
// Entries

void VJSONPointerResolver::_ThrowError(VError inCode, const VString& inValue1, const char* inName1,
                                       const VString& inValue2, const char* inName2) {
    if (inCode == VE_OK) return;
    VRefPtr<VErrorBase> error = VRefPtr<VErrorBase>::Adopt(new VErrorBase(inCode));
    if (inName1 && *inName1) error->GetBag()->SetAttribute("p1", inValue1);
    if (inName2 && *inName2) error->GetBag()->SetAttribute("p2", inValue2);
    VJSONObject* entry = error->CreateJSONObject();
    if (inName1 && *inName1) entry->SetProperty(VString(inName1), VJSONValue(inValue1));
    if (inName2 && *inName2) entry->SetProperty(VString(inName2), VJSONValue(inValue2));
    if (!fErrors) fErrors = new VJSONArray();
    fErrors->Push(VJSONValue(entry));
    entry->Release();
}

void VJSONPointerResolver::_ThrowURIError(VError inCode, const Context& inContext) {
    inContext.fReporter->_ThrowError(inCode, inContext.fCurrentReference, "pointerURI");
}

}  // namespace nuxo
