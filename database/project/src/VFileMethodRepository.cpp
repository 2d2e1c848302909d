// Method text files and the method file repository: the attributes line, reading and writing
// method files, identifiers, cached tokens, class functions, saving, moving, deleting and the map.
#include "VFileMethodRepository.h"

#include <cmath>
#include <limits>

#include "CommandComments.h"
#include "TableHelpers.h"
#include "TokenStrings.h"
#include "VMethodPath.h"
#include "VZqCoreApplication.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "LanguageDatabase.h"
#include "VDBZqTableProxy.h"
#include "VZqTokens.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileError.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VFolder.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VJSONWriter.h"

using namespace nuxo;

const VString VFileMethodRepository::kConstructorFunctionName("#");
const VString VFileMethodRepository::MapKeys::id("id");
const VString VFileMethodRepository::MapKeys::path("path");
const VString VFileMethodRepository::MapKeys::function("function");
const VString VFileMethodRepository::MapKeys::parameters("parameters");
const VString VFileMethodRepository::MapKeys::parameterName("parameterName");
const VString VFileMethodRepository::MapKeys::parameterType("parameterType");

namespace {

const VString kAttributesMark("//%attributes");
const VString kAttributesKeyword("%attributes");

std::u16string Key(const VString& text) { return std::u16string(text.GetCPointer(), size_t(text.GetLength())); }

VString PathText(const IFileSystemObject* item) {
    VString text;
    item->GetPlatformPath(text, FPS_POSIX);
    return text;
}

// A JSON number as a signed 32-bit integer: false unless it is a whole number in range.
bool ToInt32(const VJSONValue& value, int32_t& outNumber) {
    if (!value.IsNumber()) return false;
    const double number = value.GetNumber();
    if (!std::isfinite(number) || number < double(INT32_MIN) || number > double(INT32_MAX)) return false;
    outNumber = int32_t(number);
    return true;
}

// The project of the database, retained, or null.
VRefPtr<VZqProject> RetainProjectOf(const VZqDatabase* database) {
    return VRefPtr<VZqProject>::Adopt(database != nullptr ? database->RetainProject() : nullptr);
}

// The first token of a line: with block-comment pieces (the walk of trailing lines) or without.
champoper FirstToken(calcrec** line, bool withComments, int16_t* outPosition = nullptr) {
    champoper token{};
    int16_t position = 0;
    if (withComments) {
        getchampWithComment(line, &token, &position);
    } else {
        getchamp(line, &token, &position);
    }
    if (outPosition != nullptr) *outPosition = position;
    return token;
}

// The text of a comment token (its first piece).
VString CommentText(const champoper& token) {
    VString text;
    TokenStringToVString(reinterpret_cast<const uint8_t*>(&token) + 4, text);
    return text;
}

}  // namespace

// ---- The file format ----

void VFileMethodRepository::_BuildAttributesLine(const VJSONObject* attributes, VString& outLine) {
    outLine = kAttributesMark;
    outLine.AppendString(VString(" = "));
    VString json;
    bool written = false;
    if (attributes != nullptr) {
        StErrorContextInstaller quiet(false, true);
        VJSONWriter writer(kJSONWriteQuoted);
        written = writer.StringifyObject(attributes, json) == VE_OK;
    }
    outLine.AppendString(written ? json : VString("{}"));
    outLine.AppendUniChar(u'\r');
}

int32_t VFileMethodRepository::_FindAttributesLineLength(const VString& text) {
    const int32_t cr = text.FindUniChar(u'\r');
    if (cr == 0) return 0;
    VString line;
    text.GetSubString(1, cr, line);
    if (VString::FindRawString(line.GetCPointer(), line.GetLength(), kAttributesMark.GetCPointer(),
                               kAttributesMark.GetLength()) == 0)
        return 0;
    line.RemoveWhiteSpaces();
    return line.BeginsWithRawString(kAttributesMark) ? cr : 0;
}

VJSONObject* VFileMethodRepository::CreateAttributesFromMethodCode(const VString& text) {
    const int32_t length = _FindAttributesLineLength(text);
    if (length == 0) return nullptr;
    VString line;
    text.GetSubString(1, length, line);
    line.RemoveWhiteSpaces();
    const int32_t equal = line.FindUniChar(u'=');
    const int32_t open = equal > 0 ? line.FindUniChar(u'{', equal) : 0;
    const int32_t close = line.FindUniChar(u'}', line.GetLength(), true);
    if (equal == 0 || open == 0 || close < open) return nullptr;
    VString json;
    line.GetSubString(open, close - open + 1, json);
    VJSONValue value;
    StErrorContextInstaller quiet(false, true);
    VJSONImporter importer(json, kJSONParseStrict);
    if (importer.Parse(value) != VE_OK || !value.IsObject()) return nullptr;
    // Text after the object (a "}" further on the line took it in) makes it no object.
    VError error = VE_OK;
    if (importer.GetNextJSONToken(&error) != VJSONImporter::jsonNone || error != VE_OK) return nullptr;
    return value.RetainObject();
}

int32_t VFileMethodRepository::GetTableNoFromMethodFile(VZqDatabase* database, const IFile* file) {
    VRefPtr<VZqProject> project = RetainProjectOf(database);
    if (!project || file == nullptr) return 0;
    const VFilePath path = file->GetPath();
    // Triggers/table_N.zqm
    VRefPtr<IFolder> triggers = VRefPtr<IFolder>::Adopt(project->RetainTriggersFolder(eFAM_None));
    VRefPtr<IFolder> parent = VRefPtr<IFolder>::Adopt(file->RetainParentFolder());
    if (triggers && parent && parent->GetPath().GetPath().EqualToStringRaw(triggers->GetPath().GetPath())) {
        VString name;
        file->GetNameWithoutExtension(name);
        if (name.BeginsWithRawString(VString("table_")) && name.GetLength() > 6) {
            int32_t number = 0;
            for (int32_t i = 7; i <= name.GetLength(); ++i) {
                const UniChar c = name.GetUniChar(i);
                if (c < u'0' || c > u'9' || number > 32767) return 0;
                number = number * 10 + (c - u'0');
            }
            return number <= 32767 ? number : 0;
        }
        return 0;
    }
    // TableForms/N/... in the sources or in the trash.
    for (const VString* root : {&VZqProjectFileSystems::sources, &VZqProjectFileSystems::trash}) {
        VRefPtr<IFolder> tableForms = VRefPtr<IFolder>::Adopt(
            project->RetainFolderProperty(VZqProjectKeys::tableFormsFolder, *root, VString("TableForms"), eFAM_None));
        VString relative;
        if (!tableForms || !path.GetRelativePosixPath(tableForms->GetPath(), relative)) continue;
        const int32_t slash = relative.FindUniChar(u'/');
        if (slash <= 1 || slash > 6) continue;
        int32_t number = 0;
        bool digits = true;
        for (int32_t i = 1; i < slash && digits; ++i) {
            const UniChar c = relative.GetUniChar(i);
            digits = c >= u'0' && c <= u'9';
            number = number * 10 + (c - u'0');
        }
        if (digits && number <= 32767) return number;
    }
    return 0;
}

VZqTokens* VFileMethodRepository::CreateTokensFromFile(VZqDatabase* database, const IFile* file) {
    if (file == nullptr) return nullptr;
    VString text;
    if (file->GetContentAsString(text, VTC_UTF_8, eCRM_CR) != VE_OK) return nullptr;
    return CreateTokensFromText(database, file, text);
}

VZqTokens* VFileMethodRepository::CreateTokensFromText(VZqDatabase* database, const IFile* file, const VString& text) {
    VLegacyLanguage* english =
        VZqCoreApplication::sSingleton != nullptr ? VZqCoreApplication::sSingleton->GetLegacyLanguage_EnglishUS() : nullptr;
    // The table the file was written with, so that its field names read back.
    const int32_t tableNo = GetTableNoFromMethodFile(database, file);
    VDBZqTableProxy* table = tableNo > 0 ? GetCritHandle(database, int16_t(tableNo)) : nullptr;
    VZqTokens* tokens = VZqTokens::CreateTokens(database, english, false, table, text);
    if (tokens == nullptr) return nullptr;
    if (tokens->GetLineCount() >= 1) {
        const champoper first = FirstToken(tokens->GetLine(1), true);
        if (first.type == comment) {
            const VString comment = CommentText(first);
            if (comment.GetLength() > kAttributesKeyword.GetLength() && comment.BeginsWithRawString(kAttributesKeyword))
                tokens->DeleteLine(1);
        }
    }
    return tokens;
}

VError VFileMethodRepository::SaveMethodFile(const IFile* file, const VZqTokens* tokens, const VJSONObject* attributes,
                                             VDBZqTableProxy* table, uint32_t flags) {
    if (file == nullptr || tokens == nullptr) return VE_INVALID_PARAMETER;
    VString code;
    if (!tokens->GetText(table, flags, code)) return VE_UNIMPLEMENTED;
    VString text;
    if (attributes != nullptr) _BuildAttributesLine(attributes, text);
    text.AppendString(code);
    text.Exchange(u'\r', u'\n');
    return file->SetContentAsString(text, VTC_UTF_8, eCRM_NONE, false);
}

// ---- Identifiers ----

VFileMethodRepository::VFileMethodRepository(VZqDatabase* database) : fDatabase(database) {}

VFileMethodRepository::~VFileMethodRepository() = default;

int32_t VFileMethodRepository::_NewID() {
    // Identifiers run down and never reach 0, which means no method; one a restored map holds
    // is passed over.
    while (fNextID >= 1) {
        const int32_t id = fNextID--;
        if (fIDs.count(id) == 0) return id;
    }
    // Nothing is left below the lowest identifier in use: the first free one from the top.
    for (int32_t id = INT32_MAX; id >= 1; --id)
        if (fIDs.count(id) == 0) return id;
    return 0;
}

size_t VFileMethodRepository::_Append(Entry&& entry) {
    fEntries.push_back(std::move(entry));
    return fEntries.size() - 1;
}

VFileMethodRepository::Entry* VFileMethodRepository::_Find(int32_t id) {
    auto found = fIDs.find(id);
    return found == fIDs.end() ? nullptr : &fEntries[found->second];
}

const VFileMethodRepository::Entry* VFileMethodRepository::_Find(int32_t id) const {
    auto found = fIDs.find(id);
    return found == fIDs.end() ? nullptr : &fEntries[found->second];
}

int32_t VFileMethodRepository::_GetMethodID(IFile* file, bool create, const VString* functionName, bool mustExist) {
    if (file == nullptr) return 0;
    StLocker<VCriticalSection> lock(fLock);
    const std::u16string path = Key(PathText(file));
    VString function;
    if (functionName != nullptr) function = functionName->IsEmpty() ? kConstructorFunctionName : *functionName;
    auto known = fPaths.find(path);
    if (known == fPaths.end()) {
        if (!create || (mustExist && !file->Exists())) return 0;
        const size_t position = fEntries.size();
        const int32_t fileID = _NewID();
        fPaths.emplace(path, position);
        fIDs.emplace(fileID, position);
        Entry fileEntry;
        fileEntry.id = fileID;
        fileEntry.file = VRefPtr<IFile>(file);
        _Append(std::move(fileEntry));
        if (functionName == nullptr) return fileID;
        fEntries[position].functions = std::make_shared<FunctionTable>();
        fEntries[position].functions->emplace(Key(function), position + 1);
        const int32_t functionID = _NewID();
        fIDs.emplace(functionID, position + 1);
        Entry functionEntry;
        functionEntry.id = functionID;
        functionEntry.file = VRefPtr<IFile>(file);
        functionEntry.functionName = function;
        _Append(std::move(functionEntry));
        return functionID;
    }
    const size_t position = known->second;
    if (functionName == nullptr) return fEntries[position].id;
    if (const auto& functions = fEntries[position].functions; functions) {
        auto named = functions->find(Key(function));
        if (named != functions->end() && fEntries[named->second].id != 0) return fEntries[named->second].id;
    }
    if (!create) return 0;
    if (!fEntries[position].functions) fEntries[position].functions = std::make_shared<FunctionTable>();
    const size_t next = fEntries.size();
    const int32_t functionID = _NewID();
    fEntries[position].functions->emplace(Key(function), next);
    fIDs.emplace(functionID, next);
    Entry functionEntry;
    functionEntry.id = functionID;
    functionEntry.file = fEntries[position].file;
    functionEntry.functionName = function;
    _Append(std::move(functionEntry));
    return functionID;
}

int32_t VFileMethodRepository::RetainTemporaryID() {
    StLocker<VCriticalSection> lock(fLock);
    if (!fReleasedIDs.empty()) {
        const int32_t id = fReleasedIDs.back();
        fReleasedIDs.pop_back();
        return id;
    }
    return _NewID();
}

void VFileMethodRepository::ReleaseTemporaryID(int32_t id) {
    StLocker<VCriticalSection> lock(fLock);
    fReleasedIDs.push_back(id);
}

bool VFileMethodRepository::Exists(int32_t id) const {
    StLocker<VCriticalSection> lock(fLock);
    return fIDs.count(id) != 0;
}

IFile* VFileMethodRepository::RetainMethodFile(int32_t id) const {
    StLocker<VCriticalSection> lock(fLock);
    const Entry* entry = _Find(id);
    if (entry == nullptr || !entry->file) return nullptr;
    entry->file->Retain();
    return entry->file.Get();
}

int16_t VFileMethodRepository::GetLastModifiedDate(int32_t id, VTime& outTime) const {
    StLocker<VCriticalSection> lock(fLock);
    const Entry* entry = _Find(id);
    if (entry == nullptr || !entry->file) return kMethodRepositoryUnknownID;
    if (!entry->file->Exists()) return kMethodRepositoryMissingFile;
    entry->file->GetTimeAttributes(&outTime, nullptr, nullptr);
    return 0;
}

// ---- Tokens ----

VZqTokens* VFileMethodRepository::RetainTokens(int32_t id, VParameters** outParameters, int16_t* outError) {
    StLocker<VCriticalSection> lock(fLock);
    int16_t error = 0;
    auto found = fIDs.find(id);
    if (found == fIDs.end()) {
        if (outError != nullptr) *outError = kMethodRepositoryUnknownID;
        if (outParameters != nullptr) *outParameters = nullptr;
        return nullptr;
    }
    const size_t position = found->second;
    {
        Entry& entry = fEntries[position];
        const bool current = entry.tokens && !entry.modificationTime.IsNull() && !entry.reload;
        if (!current) {
            if (!entry.file || !entry.file->Exists()) {
                error = kMethodRepositoryMissingFile;
            } else {
                VTime modified;
                entry.file->GetTimeAttributes(&modified, nullptr, nullptr);
                if (!(entry.tokens && !entry.modificationTime.IsNull() && entry.modificationTime == modified)) {
                    VRefPtr<VZqTokens> loaded;
                    if (entry.functionName.IsEmpty()) {
                        loaded = VRefPtr<VZqTokens>::Adopt(CreateTokensFromFile(fDatabase, entry.file.Get()));
                    } else {
                        // May append entries: the entry is found again by position afterwards.
                        loaded = VRefPtr<VZqTokens>::Adopt(_ExtractFunction(entry));
                    }
                    Entry& again = fEntries[position];
                    if (loaded) {
                        again.tokens = loaded;
                        again.modificationTime.FromTime(modified);
                    } else {
                        error = kMethodRepositoryNoTokens;
                    }
                    again.reload = false;
                }
            }
        }
    }
    Entry& entry = fEntries[position];
    if (entry.tokens) error = 0;
    if (outError != nullptr) *outError = error;
    if (outParameters != nullptr) *outParameters = entry.parameters ? VRefPtr<VParameters>(entry.parameters).Forget() : nullptr;
    return entry.tokens ? VRefPtr<VZqTokens>(entry.tokens).Forget() : nullptr;
}

VZqTokens* VFileMethodRepository::_ExtractFunction(Entry& inEntry) {
    const VString wanted = inEntry.functionName;
    VRefPtr<IFile> classFile = inEntry.file;
    // The entry's position, before anything is appended.
    const size_t position = size_t(&inEntry - fEntries.data());
    const int32_t classID = _GetMethodID(classFile.Get(), true, nullptr, true);
    int16_t classError = 0;
    VRefPtr<VZqTokens> classTokens = VRefPtr<VZqTokens>::Adopt(RetainTokens(classID, nullptr, &classError));
    Entry& entry = fEntries[position];
    entry.parameters = VRefPtr<VParameters>::Adopt(new VParameters);
    if (!classTokens) return nullptr;
    VRefPtr<VZqTokens> result = VRefPtr<VZqTokens>::Adopt(VZqTokens::Create());
    if (!result) return nullptr;
    const bool constructor = wanted.EqualToStringRaw(kConstructorFunctionName);
    bool inside = false;
    bool found = false;
    for (int32_t i = 1; i <= classTokens->GetLineCount(); ++i) {
        calcrec** line = classTokens->GetLine(i);
        int16_t position_ = 0;
        const champoper first = FirstToken(line, false, &position_);
        if (!inside) {
            bool starts = false;
            if (first.type == tokenClassFunction) {
                starts = GetTokenFunctionName(&first, nullptr).EqualToStringRaw(wanted);
            } else if (first.type == tokenClassConstructor) {
                starts = constructor;
            }
            if (starts) {
                inside = found = true;
                VParameters::GetParametersFromFunction(line, position_, entry.parameters.Get(),
                                                       first.type == tokenClassFunction);
            }
            continue;
        }
        if (first.type == tokenClassFunction || first.type == tokenClassConstructor || first.type == tokenClassExtends)
            break;
        calcrec** copy = DuplicateFormula(line);
        if (copy == nullptr || !result->AddLine(copy)) {
            if (copy != nullptr) DisposeFormula(copy);
            return nullptr;
        }
    }
    if (!found) return nullptr;
    while (result->GetLineCount() > 1) {
        const champoper last = FirstToken(result->GetLine(result->GetLineCount()), true);
        const bool empty = last.type == plusrien;
        if (!empty && !(last.type == comment && IsCommentWithoutInstruction(&last))) break;
        result->DeleteLine(result->GetLineCount());
    }
    return result.Forget();
}

// ---- Saving, moving, deleting ----

VError VFileMethodRepository::SaveMethod(int32_t id, int32_t pathKind, VDBZqTableProxy* table, VZqTokens* tokens) {
    StLocker<VCriticalSection> lock(fLock);
    Entry* entry = _Find(id);
    if (entry == nullptr || !entry->file) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    entry->tokens = VRefPtr<VZqTokens>(tokens);
    VRefPtr<VJSONObject> attributes;
    if (pathKind == eMethodPath_ProjectMethod && fDatabase != nullptr)
        attributes = VRefPtr<VJSONObject>::Adopt(fDatabase->RetainMethodAttributesByID(id));
    VRefPtr<VZqProject> project = RetainProjectOf(fDatabase);
    const uint32_t flags = (project && !project->ShouldSaveCodeWithTextTokens())
                               ? kSaveIndented | kSaveEnglishUS
                               : kSaveWithTokens | kSaveIndented | kSaveEnglishUS;
    const VError error = SaveMethodFile(entry->file.Get(), tokens, attributes.Get(), table, flags);
    if (error == VE_OK) {
        // Every entry of that file, a class's functions included, reads it again next time.
        const VString path = PathText(entry->file.Get());
        for (Entry& other : fEntries) {
            if (other.file && PathText(other.file.Get()).EqualToStringRaw(path)) other.modificationTime.SetNull(true);
        }
    }
    return error;
}

VError VFileMethodRepository::SaveMethodAttributes(int32_t id, const VJSONObject* attributes) {
    StLocker<VCriticalSection> lock(fLock);
    Entry* entry = _Find(id);
    if (entry == nullptr || !entry->file) return VE_OK;
    VString text;
    VError error = entry->file->GetContentAsString(text, VTC_UTF_8, eCRM_CR);
    if (error != VE_OK) return error;
    const int32_t length = _FindAttributesLineLength(text);
    if (length > 0) text.Remove(1, length);
    VString line;
    _BuildAttributesLine(attributes, line);
    line.AppendString(text);
    line.Exchange(u'\r', u'\n');
    return entry->file->SetContentAsString(line, VTC_UTF_8, eCRM_NONE, false);
}

VError VFileMethodRepository::Move(int32_t id, const VFile* destination) {
    StLocker<VCriticalSection> lock(fLock);
    auto found = fIDs.find(id);
    if (found == fIDs.end() || destination == nullptr || !fEntries[found->second].file) {
        _ThrowError(VE_INVALID_PARAMETER);
        return VE_INVALID_PARAMETER;
    }
    const size_t position = found->second;
    Entry& entry = fEntries[position];
    auto* onDisk = dynamic_cast<VFile*>(entry.file.Get());
    // Only a file on disk moves, and never over another one.
    if (onDisk == nullptr || destination->Exists()) return VFileError::Throw(entry.file->GetPath(), VE_FILE_CANNOT_MOVE, 0);
    const VError error = onDisk->Move(*destination, FO_Default);
    if (error != VE_OK) return error;
    fPaths.erase(Key(PathText(entry.file.Get())));
    entry.file = VRefPtr<IFile>::Adopt(new VFile(*destination));
    fPaths[Key(PathText(destination))] = position;
    entry.functions.reset();
    return VE_OK;
}

VError VFileMethodRepository::Delete(int32_t id) {
    StLocker<VCriticalSection> lock(fLock);
    auto found = fIDs.find(id);
    if (found == fIDs.end()) return VE_OK;
    const size_t position = found->second;
    Entry& entry = fEntries[position];
    if (!entry.file) return VE_OK;
    const VError error = entry.file->Delete();
    if (!entry.file->Exists()) {
        fPaths.erase(Key(PathText(entry.file.Get())));
        fIDs.erase(found);
        entry.id = 0;
        entry.file = VRefPtr<IFile>();
        entry.tokens = VRefPtr<VZqTokens>();
    }
    return error;
}

// ---- The map ----

void VFileMethodRepository::GetMap(VJSONValue& outMap) const {
    VRefPtr<VZqProject> project = RetainProjectOf(fDatabase);
    VRefPtr<VJSONArray> array = VRefPtr<VJSONArray>::Adopt(new VJSONArray);
    if (!project) {
        outMap.SetArray(array.Get());
        return;
    }
    const VFilePath projectFolder = project->GetProjectFolder()->GetPath();
    VFileSystemMap roots;
    project->GetNamespace()->RetainMapOfFileSystems(roots, FSN_PUBLIC_ONLY | FSN_SEARCH_PARENTS);
    StLocker<VCriticalSection> lock(fLock);
    for (const Entry& entry : fEntries) {
        if (entry.id == 0 || !entry.file) continue;
        const VFilePath path = entry.file->GetPath();
        VString relative;
        if (path.IsSameOrChildOf(projectFolder) && path.GetRelativePosixPath(projectFolder, relative)) {
            // In the project folder: relative to it.
        } else {
            // In another root of the project: "/ROOT/relative".
            VString inRoot;
            for (const auto& [name, fileSystem] : roots) {
                if (name.EqualToStringRaw(VZqProjectFileSystems::project)) continue;
                if (path.IsSameOrChildOf(fileSystem->GetRoot()) && path.GetRelativePosixPath(fileSystem->GetRoot(), inRoot) &&
                    !inRoot.IsEmpty()) {
                    relative = VString("/");
                    relative.AppendString(name);
                    relative.AppendUniChar(u'/');
                    relative.AppendString(inRoot);
                    break;
                }
            }
            if (relative.IsEmpty()) continue;
        }
        VRefPtr<VJSONObject> object = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
        object->SetProperty(MapKeys::id, VJSONValue(double(entry.id)));
        object->SetProperty(MapKeys::path, VJSONValue(relative));
        if (!entry.functionName.IsEmpty()) object->SetProperty(MapKeys::function, VJSONValue(entry.functionName));
        if (entry.parameters) {
            VRefPtr<VJSONArray> parameters = VRefPtr<VJSONArray>::Adopt(new VJSONArray);
            for (int32_t i = 0; i < entry.parameters->GetCount(); ++i) {
                const Parameter& parameter = entry.parameters->Get(i);
                VRefPtr<VJSONObject> item = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
                item->SetProperty(MapKeys::parameterName, VJSONValue(parameter.name));
                item->SetProperty(MapKeys::parameterType, VJSONValue(double(parameter.type)));
                parameters->Push(VJSONValue(item.Get()));
            }
            object->SetProperty(MapKeys::parameters, VJSONValue(parameters.Get()));
        }
        array->Push(VJSONValue(object.Get()));
    }
    outMap.SetArray(array.Get());
}

IFile* VFileMethodRepository::_ResolveMapPath(const VString& path) const {
    VRefPtr<VZqProject> project = RetainProjectOf(fDatabase);
    if (!project || path.IsEmpty()) return nullptr;
    VFileSystemNamespace* ns = project->GetNamespace();
    VRefPtr<VFileSystem> root;
    VString relative;
    if (path.GetUniChar(1) == u'/') {
        // "/ROOT/relative": strictly inside the root.
        if (!ns->ParsePathWithFileSystem(path, root, relative, FSN_PUBLIC_ONLY | FSN_SEARCH_PARENTS)) return nullptr;
    } else {
        root = VRefPtr<VFileSystem>::Adopt(ns->RetainFileSystem(VZqProjectFileSystems::project, FSN_PUBLIC_ONLY | FSN_SEARCH_PARENTS));
        if (!root) return nullptr;
        const VFilePath resolved(root->GetRoot(), path, FPS_POSIX, false);
        if (!resolved.IsValid() || !resolved.IsSameOrChildOf(root->GetRoot()) ||
            !resolved.GetRelativePosixPath(root->GetRoot(), relative))
            return nullptr;
    }
    if (relative.IsEmpty() || relative.GetUniChar(relative.GetLength()) == u'/') return nullptr;
    VString rootPath("/");
    rootPath.AppendString(root->GetName());
    rootPath.AppendUniChar(u'/');
    rootPath.AppendString(relative);
    return ns->RetainFile(rootPath, nullptr, FSN_PUBLIC_ONLY | FSN_SEARCH_PARENTS, false);
}

void VFileMethodRepository::SetMap(const VJSONValue& map) {
    if (!map.IsArray()) return;
    StLocker<VCriticalSection> lock(fLock);
    struct Deferred {
        int32_t id;
        std::u16string path;
        VString function;
    };
    std::vector<Deferred> deferred;
    int32_t lowest = fNextID;
    auto addFunction = [this, &lowest](size_t filePosition, int32_t id, const VString& function,
                                       VRefPtr<VParameters> parameters) {
        if (!fEntries[filePosition].functions) fEntries[filePosition].functions = std::make_shared<FunctionTable>();
        const size_t next = fEntries.size();
        fEntries[filePosition].functions->emplace(Key(function), next);
        fIDs.emplace(id, next);
        Entry entry;
        entry.id = id;
        entry.file = fEntries[filePosition].file;
        entry.functionName = function;
        entry.parameters = parameters;
        _Append(std::move(entry));
        if (id < lowest) lowest = id;
    };
    const VJSONArray* array = map.GetArray();
    for (size_t i = 0; i < array->GetCount(); ++i) {
        const VJSONValue element = array->GetAt(i);
        if (!element.IsObject()) continue;
        int32_t id = 0;
        const VJSONValue pathValue = element.GetProperty(MapKeys::path);
        if (!ToInt32(element.GetProperty(MapKeys::id), id) || id == 0 || !pathValue.IsString()) continue;
        VString pathText;
        pathValue.GetString(pathText);
        VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(_ResolveMapPath(pathText));
        if (!file) continue;
        const std::u16string path = Key(PathText(file.Get()));
        VString function;
        const VJSONValue functionValue = element.GetProperty(MapKeys::function);
        if (functionValue.IsString()) functionValue.GetString(function);
        if (function.IsEmpty()) {
            const size_t next = fEntries.size();
            fPaths.emplace(path, next);
            fIDs.emplace(id, next);
            Entry entry;
            entry.id = id;
            entry.file = file;
            _Append(std::move(entry));
            if (id < lowest) lowest = id;
            continue;
        }
        auto known = fPaths.find(path);
        if (known == fPaths.end()) {
            deferred.push_back(Deferred{id, path, function});
            continue;
        }
        VRefPtr<VParameters> parameters;
        const VJSONValue list = element.GetProperty(MapKeys::parameters);
        if (!list.IsUndefined()) {
            parameters = VRefPtr<VParameters>::Adopt(new VParameters);
            if (const VJSONArray* items = list.GetArray(); items != nullptr) {
                for (size_t p = 0; p < items->GetCount(); ++p) {
                    const VJSONValue item = items->GetAt(p);
                    if (!item.IsObject()) continue;
                    Parameter parameter;
                    const VJSONValue name = item.GetProperty(MapKeys::parameterName);
                    if (name.IsString()) name.GetString(parameter.name);
                    if (!ToInt32(item.GetProperty(MapKeys::parameterType), parameter.type))
                        parameter.type = VParameters::kVariantType;
                    parameters->Add(parameter);
                }
            }
        }
        addFunction(known->second, id, function, parameters);
    }
    for (const Deferred& item : deferred) {
        auto known = fPaths.find(item.path);
        if (known != fPaths.end()) addFunction(known->second, item.id, item.function, VRefPtr<VParameters>());
    }
    // New identifiers start below every restored one.
    if (lowest <= fNextID) fNextID = lowest > 1 ? lowest - 1 : 0;
}
