// The class store of a project: classes made from the class files (reading only their declaration
// lines) or from the compiled class definitions ("classes.json"), with their superclasses made
// first, cycles of inheritance cut, and the data-model classes of a remote database.
#include <algorithm>

#include "IClassFunctionFactory.h"
#include "TokenStrings.h"
#include "VFileMethodRepository.h"
#include "VZqCoreApplication.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "VZqRepository_file.h"
#include "VZqTokens.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFileError.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VStorageLocker.h"
#include "vzqtokens.h"

using namespace nuxo;

const VString VClassDefinitionKeys::extends("extends");
const VString VClassDefinitionKeys::constructorID("constructorID");
const VString VClassDefinitionKeys::functions("functions");
const VString VClassDefinitionKeys::_id("id");
const VString VClassDefinitionKeys::local("local");
const VString VClassDefinitionKeys::exposed("exposed");

namespace {

using Keys = VClassDefinitionKeys;
using FunctionList = std::vector<std::pair<VString, VRefPtr<VJSONObject>>>;

std::u16string Key(const VString& name) {
    return std::u16string(reinterpret_cast<const char16_t*>(name.GetCPointer()), size_t(name.GetLength()));
}

bool IsClassFile(const IFile* file) {
    return file != nullptr && file->GetPath().MatchExtension(VString("zqm"), true);
}

VString ClassNameOf(const IFile* file) {
    VString name;
    file->GetNameWithoutExtension(name);
    return DecodeReservedFileCharacters(name);
}

// The files of the Classes folder (not its sub-folders), in name order.
std::vector<VRefPtr<IFile>> ListClassFiles(const VZqDatabase* database) {
    std::vector<VRefPtr<IFile>> files;
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(database != nullptr ? database->RetainProject() : nullptr);
    VRefPtr<IFolder> folder;
    if (project) folder = VRefPtr<IFolder>::Adopt(project->RetainClassesFolder(eFAM_MustExist));
    if (!folder) return files;
    folder->GetElements(&files, nullptr);
    std::sort(files.begin(), files.end(), [](const VRefPtr<IFile>& a, const VRefPtr<IFile>& b) {
        VString first;
        VString second;
        a->GetPath().GetFileName(first);
        b->GetPath().GetFileName(second);
        return first.CompareToStringRaw(second) == CR_SMALLER;
    });
    return files;
}

// 1 DataClass, 2 Entity, 3 EntitySelection, 4 DataStoreImplementation, exactly; only for a
// database opened by a remote client.
int32_t DataModelKind(const VZqDatabase* database, const VString& superclassName) {
    if (database == nullptr || !database->IsRemote() || superclassName.IsEmpty()) return 0;
    static const char* const kNames[] = {"DataClass", "Entity", "EntitySelection", "DataStoreImplementation"};
    for (int32_t i = 0; i < 4; ++i)
        if (superclassName.EqualToStringRaw(VString(kNames[i]))) return i + 1;
    return 0;
}

VJSONObject* RemoteDataModelFunction(VJSONObject* classObject, const VString& name, int32_t kind) {
    VZqCoreApplication* application = VZqCoreApplication::sSingleton;
    CDBZqManager* manager = application != nullptr ? application->GetDBZqManager() : nullptr;
    return manager != nullptr ? manager->CreateRemoteDataModelFunction(classObject, name, kind) : nullptr;
}

VJSONObject* NewFunction(VZqDatabase* database, VJSONClass* owner, const VString& name, int32_t id) {
    IClassFunctionFactory* factory = IClassFunctionFactory::Get();
    return factory != nullptr ? factory->CreateFunctionObject(database, owner, name, id) : nullptr;
}

VJSONObject* NewConstructor(VZqDatabase* database, VJSONClass* owner, int32_t id) {
    IClassFunctionFactory* factory = IClassFunctionFactory::Get();
    return factory != nullptr ? factory->CreateConstructorObject(database, owner, id) : nullptr;
}

void SetOwn(VJSONObject* function, const VString& name, const VJSONValue& value) {
    VJSONUser user{VJSONValue(function)};
    function->SetOwnProperty(name, value);
}

// A number as an identifier, truncated toward zero.
int32_t Identifier(const VJSONValue& value) {
    if (!value.IsNumber()) return 0;
    const double number = value.GetNumber();
    if (number != number) return 0;
    if (number <= double(INT32_MIN)) return INT32_MIN;
    if (number >= double(INT32_MAX)) return INT32_MAX;
    return int32_t(number);
}

void AddClass(VJSONClassStore* store, VJSONClass* part, VJSONObject* classObject, const FunctionList& functions,
              VJSONObject* constructor, JSONInstantiator instantiator) {
    VJSONClass::FunctionPairs pairs;
    for (const auto& function : functions) pairs.emplace_back(function.first, function.second.Get());
    part->SetFunctions(pairs, constructor, instantiator);
    store->AddClass(classObject, 0);
}

}  // namespace

void VZqRepository_file::_MakeFilesMap(const std::vector<VRefPtr<IFile>>& inFiles, FilesMap& outMap) {
    for (const auto& file : inFiles)
        if (IsClassFile(file.Get())) outMap.emplace(ClassNameOf(file.Get()), file);
}

VJSONClassStore* VZqRepository_file::CreateClassStore(bool inFromCompiledDefinitions) {
    VString id;
    if (fDatabase != nullptr) fDatabase->GetID(id);
    auto* store = new VJSONClassStore(id);
    if (CDBZqBase* base = fDatabase != nullptr ? fDatabase->GetDBZqBase() : nullptr) base->SetClassStore(store);
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(fDatabase != nullptr ? fDatabase->RetainProject() : nullptr);
    if (!project) return store;
    if (inFromCompiledDefinitions) {
        VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(project->RetainCompiledClassDefinitionsFile(eFAM_CreateFolders));
        LoadClassDefinitionsFromJSONFile(store, file.Get());
        return store;
    }
    VRefPtr<IFolder> folder = VRefPtr<IFolder>::Adopt(project->RetainClassesFolder(eFAM_MustExist));
    if (!folder) return store;
    const std::vector<VRefPtr<IFile>> files = ListClassFiles(fDatabase);
    FilesMap map;
    _MakeFilesMap(files, map);
    ClassesInProgress inProgress;
    for (const auto& file : files) {
        if (!IsClassFile(file.Get())) continue;
        StErrorContextInstaller errors(false, false);
        _CreateClassFromFile(store, file.Get(), folder.Get(), inProgress, map);
    }
    return store;
}

bool VZqRepository_file::_CreateClassFromFile(VJSONClassStore* inStore, IFile* inFile, IFolder* inFolder,
                                              ClassesInProgress& ioInProgress, const FilesMap& inFiles) {
    VRefPtr<VZqTokens> tokens = VRefPtr<VZqTokens>::Adopt(VFileMethodRepository::CreateTokensFromFile(fDatabase, inFile));
    if (!tokens) return false;
    const VString name = ClassNameOf(inFile);
    if (ioInProgress.count(Key(name)) != 0) return false;
    if (inStore->GetClassObject(name, false)) return true;
    ioInProgress.insert(Key(name));

    const int32_t count = tokens->GetLineCount();
    VString superclassName;
    for (int32_t line = 1; line <= count; ++line) {
        champoper token{};
        int16_t position = 0;
        getchamp(tokens->GetLine(line), &token, &position);
        if (token.type == tokenClassExtends) TokenStringToVString(token.payload, superclassName);
    }
    VRefPtr<VJSONObject> superclass;
    if (!superclassName.IsEmpty()) {
        superclass = inStore->GetClassObject(superclassName, false);
        if (!superclass) {
            auto found = inFiles.find(superclassName);
            if (found != inFiles.end() && found->second->Exists()) {
                _CreateClassFromFile(inStore, found->second.Get(), inFolder, ioInProgress, inFiles);
                superclass = inStore->GetClassObject(superclassName, false);
            }
        }
    }
    VJSONClass* superPart = superclass ? VJSONClass::FromClassObject(superclass.Get()) : nullptr;
    VRefPtr<VJSONObject> classObject;
    VJSONClass* part = VJSONClass::Create(classObject, name, superclass.Get(), inFile, inStore->GetName(), 0);
    const VRefPtr<VJSONClass> made = VRefPtr<VJSONClass>::Adopt(part);  // the creation reference
    if (part == nullptr) {
        ioInProgress.erase(Key(name));
        return false;
    }
    const int32_t kind = DataModelKind(fDatabase, superclassName);

    VRefPtr<VJSONObject> constructor;
    FunctionList functions;
    for (int32_t line = 1; line <= count; ++line) {
        champoper token{};
        int16_t position = 0;
        getchamp(tokens->GetLine(line), &token, &position);
        if (token.type == tokenClassConstructor) {
            if (constructor) continue;
            if (superPart != nullptr && (superPart->GetFlags() & VJSONClass::kFinalConstructor) != 0) {
                constructor = VRefPtr<VJSONObject>::Adopt(VJSONMemberFunction::Create(
                    &VJSONClass::do_errorOverridingFinalFunction, VString("constructor"), part, 0));
            } else {
                const VString empty;
                const int32_t id = fMethodFiles->_GetMethodID(inFile, true, &empty, true);
                if (id != 0) constructor = VRefPtr<VJSONObject>::Adopt(NewConstructor(fDatabase, part, id));
            }
        } else if (token.type == tokenClassFunction) {
            std::map<int32_t, int32_t> keywords;
            const VString function = GetTokenFunctionName(&token, &keywords);
            const bool local = keywords.count(1) != 0;
            VRefPtr<VJSONObject> object;
            VJSONObject* inherited = superPart != nullptr ? superPart->GetFunction(function) : nullptr;
            if (inherited != nullptr && inherited->GetProperty(VJSONClass::sFunctionProperty_final).GetType() == kJSONTrue) {
                object = VRefPtr<VJSONObject>::Adopt(VJSONMemberFunction::Create(
                    &VJSONClass::do_errorOverridingFinalFunction, function, part, VJSONClass::kFinalFunction));
            } else if (kind != 0 && !local) {
                object = VRefPtr<VJSONObject>::Adopt(RemoteDataModelFunction(classObject.Get(), function, kind));
            } else {
                const int32_t id = fMethodFiles->_GetMethodID(inFile, true, &function, true);
                if (id != 0) object = VRefPtr<VJSONObject>::Adopt(NewFunction(fDatabase, part, function, id));
            }
            if (!object) continue;
            if (local) SetOwn(object.Get(), VJSONClass::sFunctionProperty_local, VJSONValue(kJSONTrue));
            if (keywords.count(2) != 0) SetOwn(object.Get(), VJSONClass::sFunctionProperty_exposed, VJSONValue(kJSONTrue));
            functions.emplace_back(function, object);
        }
    }
    JSONInstantiator instantiator = &VJSONClass::GenericInstantiator;
    if (superPart != nullptr) {
        instantiator = (superPart->GetFlags() & VJSONClass::kInstantiatorNotInherited) == 0 ? superPart->GetInstantiator()
                                                                                            : nullptr;
    }
    AddClass(inStore, part, classObject.Get(), functions, constructor.Get(), instantiator);
    ioInProgress.erase(Key(name));
    return true;
}

void VZqRepository_file::LoadClassDefinitionsFromJSONFile(VJSONClassStore* inStore, const IFile* inFile) {
    if (inFile == nullptr || !inFile->Exists()) return;
    StErrorContextInstaller errors(false, true);
    VJSONValue value;
    if (inFile->GetContentAsJSON(value) != VE_OK) return;
    LoadClassDefinitionsFromJSON(inStore, value.GetObject());
}

void VZqRepository_file::LoadClassDefinitionsFromJSON(VJSONClassStore* inStore, const VJSONObject* inDefinitions) {
    if (inDefinitions == nullptr) return;
    std::vector<std::pair<VString, VJSONValue>> classes;
    inDefinitions->GetOrderedProperties(classes);
    ClassesInProgress inProgress;
    for (const auto& entry : classes)
        _CreateClassFromJSON(inStore, entry.first, entry.second.GetObject(), inDefinitions, inProgress);
}

void VZqRepository_file::_CreateClassFromJSON(VJSONClassStore* inStore, const VString& inName,
                                              const VJSONObject* inDefinition, const VJSONObject* inDefinitions,
                                              ClassesInProgress& ioInProgress) {
    if (inDefinition == nullptr || ioInProgress.count(Key(inName)) != 0 || inStore->GetClassObject(inName, false)) return;
    ioInProgress.insert(Key(inName));
    VString superclassName;
    const VJSONValue extends = inDefinition->GetProperty(Keys::extends);
    if (extends.IsString()) extends.GetString(superclassName);
    VRefPtr<VJSONObject> superclass;
    if (!superclassName.IsEmpty()) {
        superclass = inStore->GetClassObject(superclassName, false);
        if (!superclass) {
            const VJSONValue definition = inDefinitions->GetProperty(superclassName);
            if (definition.IsObject()) {
                _CreateClassFromJSON(inStore, superclassName, definition.GetObject(), inDefinitions, ioInProgress);
                superclass = inStore->GetClassObject(superclassName, false);
            }
        }
    }
    VRefPtr<VJSONObject> classObject;
    VJSONClass* part = VJSONClass::Create(classObject, inName, superclass.Get(), nullptr, inStore->GetName(), 0);
    const VRefPtr<VJSONClass> made = VRefPtr<VJSONClass>::Adopt(part);  // the creation reference
    if (part == nullptr) {
        ioInProgress.erase(Key(inName));
        return;
    }
    VRefPtr<VJSONObject> constructor;
    const int32_t constructorID = Identifier(inDefinition->GetProperty(Keys::constructorID));
    if (constructorID != 0) constructor = VRefPtr<VJSONObject>::Adopt(NewConstructor(fDatabase, part, constructorID));
    const int32_t kind = DataModelKind(fDatabase, superclassName);
    FunctionList functions;
    const VJSONValue members = inDefinition->GetProperty(Keys::functions);
    if (const VJSONObject* list = members.GetObject()) {
        std::vector<std::pair<VString, VJSONValue>> entries;
        list->GetOrderedProperties(entries);
        for (const auto& entry : entries) {
            const VJSONObject* member = entry.second.GetObject();
            const bool local = member != nullptr && member->GetProperty(Keys::local).GetType() == kJSONTrue;
            VRefPtr<VJSONObject> object;
            if (kind != 0 && !local) {
                object = VRefPtr<VJSONObject>::Adopt(RemoteDataModelFunction(classObject.Get(), entry.first, kind));
            } else if (member != nullptr) {
                object = VRefPtr<VJSONObject>::Adopt(
                    NewFunction(fDatabase, part, entry.first, Identifier(member->GetProperty(Keys::_id))));
            } else if (entry.second.IsNumber()) {
                object = VRefPtr<VJSONObject>::Adopt(NewFunction(fDatabase, part, entry.first, Identifier(entry.second)));
            }
            if (!object) continue;
            if (member != nullptr) {
                SetOwn(object.Get(), VJSONClass::sFunctionProperty_local, member->GetProperty(Keys::local));
                SetOwn(object.Get(), VJSONClass::sFunctionProperty_exposed, member->GetProperty(Keys::exposed));
            }
            functions.emplace_back(entry.first, object);
        }
    }
    AddClass(inStore, part, classObject.Get(), functions, constructor.Get(), &VJSONClass::GenericInstantiator);
    ioInProgress.erase(Key(inName));
}

void VZqRepository_file::UpdateClassStore(std::vector<VString>& outAdded, std::vector<VString>& ioRemoved) {
    CDBZqBase* base = fDatabase != nullptr ? fDatabase->GetDBZqBase() : nullptr;
    if (base != nullptr) base->NotifyClassesUpdated(false);
    VJSONClassStore* store = fDatabase != nullptr ? fDatabase->GetClassStore() : nullptr;
    if (store == nullptr) return;
    const std::vector<VRefPtr<IFile>> files = ListClassFiles(fDatabase);
    FilesMap map;
    _MakeFilesMap(files, map);
    store->RemoveObsoleteClasses(map, ioRemoved);
    const bool removedAny = !ioRemoved.empty();
    VJSONClassMap before;
    store->GetClasses(before);
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(fDatabase->RetainProject());
    VRefPtr<IFolder> folder;
    if (project) folder = VRefPtr<IFolder>::Adopt(project->RetainClassesFolder(eFAM_MustExist));
    ClassesInProgress inProgress;
    for (const auto& file : files) {
        if (!IsClassFile(file.Get()) || store->GetClassObject(ClassNameOf(file.Get()), false)) continue;
        StErrorContextInstaller errors(false, false);
        _CreateClassFromFile(store, file.Get(), folder.Get(), inProgress, map);
    }
    VJSONClassMap after;
    store->GetClasses(after);
    // In name order, so that the lists do not depend on the map's order.
    std::vector<VString> made;
    for (const auto& entry : after)
        if (before.count(entry.first) == 0) made.push_back(entry.first);
    std::sort(made.begin(), made.end(),
              [](const VString& a, const VString& b) { return a.CompareToStringRaw(b) == CR_SMALLER; });
    for (const auto& name : made) {
        auto changed = std::find_if(ioRemoved.begin(), ioRemoved.end(),
                                    [&](const VString& removed) { return removed.EqualToStringRaw(name); });
        if (changed != ioRemoved.end())
            ioRemoved.erase(changed);
        else
            outAdded.push_back(name);
    }
    if (base != nullptr && (!outAdded.empty() || removedAny)) base->NotifyClassesUpdated(true);
}
