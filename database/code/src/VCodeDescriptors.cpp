// Code descriptors of the open database: names, labels, titles, method paths, the JSON and stream
// forms, and the conversions between a class file's lines and its functions' lines.
#include "VCodeDescriptors.h"

#include <cmath>
#include <map>

#include "LegacyServices.h"
#include "TableHelpers.h"
#include "TokenStrings.h"
#include "VDBZqTableProxy.h"
#include "VFileMethodRepository.h"
#include "VFormList.h"
#include "VMethodInfo.h"
#include "VMethodPath.h"
#include "VZqDatabase.h"
#include "VZqDatabase_application.h"
#include "VZqProject.h"
#include "VZqTokens.h"
#include "nuxo/VFile.h"
#include "nuxo/VFileSystemNamespace.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VStream.h"
#include "vzqtokens.h"

using namespace nuxo;

const VString VCodeDescriptorJSONKeys::type("type");
const VString VCodeDescriptorJSONKeys::database("database");
const VString VCodeDescriptorJSONKeys::methodName("methodName");
const VString VCodeDescriptorJSONKeys::table("table");
const VString VCodeDescriptorJSONKeys::formName("formName");
const VString VCodeDescriptorJSONKeys::objectName("objectName");
const VString VCodeDescriptorJSONKeys::methodPath("methodPath");
const VString VCodeDescriptorJSONKeys::databaseMethod("databaseMethod");
const VString VCodeDescriptorJSONKeys::className("className");
const VString VCodeDescriptorJSONKeys::functionName("functionName");

using Keys = VCodeDescriptorJSONKeys;

namespace {

constexpr int32_t kMaxSubTableSteps = 5;

// A JSON number as a whole number of the range, truncated toward zero; 0 for what is no number.
int32_t NumberToInt32(const VJSONValue& value) {
    const double number = value.GetNumber();
    if (std::isnan(number)) return 0;
    if (number <= double(INT32_MIN)) return INT32_MIN;
    if (number >= double(INT32_MAX)) return INT32_MAX;
    return int32_t(number);
}

int16_t NumberToInt16(const VJSONValue& value) {
    const int32_t number = NumberToInt32(value);
    return number < INT16_MIN ? INT16_MIN : (number > INT16_MAX ? INT16_MAX : int16_t(number));
}

bool ReadString(const VJSONObject& object, const VString& key, VString& outText) {
    VJSONValue value = object.GetProperty(key);
    if (!value.IsString()) return false;
    value.GetString(outText);
    return true;
}

VFileMethodRepository* FileRepositoryOf(const VZqDatabase* database) {
    return database != nullptr ? database->GetFileMethodRepository() : nullptr;
}

// The form list of a table, or the project forms' list without a table.
VFormList* FormListOf(const VZqDatabase* database, const VDBZqTableProxy* table) {
    if (database == nullptr) return nullptr;
    return table != nullptr ? database->GetTableFormList(table) : database->GetProjectFormList();
}

void TableName(const VDBZqTableProxy* table, VString& outName) {
    outName.Clear();
    if (table != nullptr) VDBZqTableProxy::GetName(table, outName);
}

// Form number from the form list, when the list exists.
int32_t FormNumberFromName(const VZqDatabase* database, const VDBZqTableProxy* table, const VString& name) {
    VFormList* list = FormListOf(database, table);
    return list != nullptr ? list->GetFormIDFromName(name) : 0;
}

// Validation of a form's name by its number.
bool ValidateForm(const VZqDatabase* database, const VDBZqTableProxy* table, int32_t formNumber, VString& ioName,
                  bool& ioValidated) {
    if (ioValidated) return true;
    if (database == nullptr || formNumber == 0) return false;
    VFormList* list = FormListOf(database, table);
    if (list == nullptr) return false;
    ioValidated = list->GetFormNameFromID(formNumber, ioName);
    return ioValidated;
}

VFormInfo* RetainFormOf(const VZqDatabase* database, const VDBZqTableProxy* table, int32_t number,
                        const VString& name) {
    if (database == nullptr) return nullptr;
    return number != 0 ? database->RetainFormInfo(table, number) : database->RetainFormInfo(table, name);
}

VDBZqTableProxy* TableFromJSON(const VJSONObject& object, const VZqDatabase* database) {
    const VJSONValue table = object.GetProperty(Keys::table);
    return database != nullptr ? database->GetCritHandle(table.IsNumber() ? NumberToInt16(table) : 0) : nullptr;
}

// The part both form kinds write after the base: the table as a field reference, the form number.
VError ReadFormPart(VStream& stream, int32_t version, const VZqDatabase* database, VDBZqTableProxy*& outTable,
                    int32_t& outFormNumber) {
    const VError error = wReadCritFromStream(stream, version, database, &outTable, nullptr);
    if (error != VE_OK) return error;
    stream.Get(&outFormNumber);
    return stream.GetLastError();
}

void WriteFormPart(VStream& stream, const VDBZqTableProxy* table, int32_t formNumber) {
    wWriteCritToStream(stream, table, 0);
    stream.Put(formNumber);
}

// "table" (a number; none for 0 or another type) and "formName" of both form kinds, with the form
// number that the form list gives for the name.
void LoadFormFromJSON(const VJSONObject& object, const VZqDatabase* database, VDBZqTableProxy*& outTable,
                      VString& ioFormName, int32_t& outFormNumber) {
    outTable = TableFromJSON(object, database);
    ReadString(object, Keys::formName, ioFormName);
    outFormNumber = FormNumberFromName(database, outTable, ioFormName);
}

// The first token of a line of tokens.
champoper FirstTokenOf(const VZqTokens* tokens, int32_t line) {
    champoper token{};
    int16_t position = 0;
    getchamp(tokens->GetLine(line), &token, &position);
    return token;
}

// The tokens given (retained) or the repository's of the identifier.
VRefPtr<VZqTokens> TokensFor(const VZqDatabase* database, const VZqTokens* given, int32_t id) {
    if (given != nullptr) return VRefPtr<VZqTokens>(const_cast<VZqTokens*>(given));
    VFileMethodRepository* repository = FileRepositoryOf(database);
    if (repository == nullptr) return VRefPtr<VZqTokens>();
    int16_t error = 0;
    return VRefPtr<VZqTokens>::Adopt(repository->RetainTokens(id, nullptr, &error));
}

void SetTitle(const char* key, const VString& name, VString& outTitle) {
    outTitle = gs(VString(key), nullptr);
    outTitle.AppendString(name);
}

}  // namespace

VZqDatabase* GetCodeDescDatabase(const VCodeDescriptor& descriptor) {
    return dynamic_cast<VZqDatabase*>(descriptor.GetDatabase());
}

void GetDatabaseMethodName(int16_t index, VString& ioName) {
    static const char* const kKeys[] = {
        "DatabaseMethodName_OnStartup",           "DatabaseMethodName_OnServerStartup",
        "DatabaseMethodName_OnExit",              "DatabaseMethodName_OnServerShutdown",
        "DatabaseMethodName_OnServerOpenConnection", "DatabaseMethodName_OnWebConnection",
        "DatabaseMethodName_OnServerCloseConnection", "DatabaseMethodName_OnWebAuthentication",
        "DatabaseMethodName_OnBackupStartup",     "DatabaseMethodName_OnBackupShutdown",
        "DatabaseMethodName_OnDrop",              "DatabaseMethodName_OnSQLAuthentication",
        "DatabaseMethodName_OnWebSessionClose",   "DatabaseMethodName_OnSystemEvents",
        "DatabaseMethodName_OnHostDatabaseEvent", "DatabaseMethodName_OnRESTAuthentication",
        "DatabaseMethodName_OnMobileAppAuthentication", "DatabaseMethodName_OnMobileAppAction"};
    if (index < 1 || index > VMethodPath::kDatabaseMethodCount) return;
    ioName = gs(VString(kKeys[index - 1]), nullptr);
}

VError wWriteCritToStream(VStream& stream, const VDBZqTableProxy* table, int16_t field) {
    const int16_t number = table != nullptr ? GetTableNo(table) : 0;
    stream.Put(number);
    if (number == 0) return stream.GetLastError();
    stream.Put(field);
    stream.Put(int16_t(0));  // the tables of this database are reached without sub-table steps
    return stream.GetLastError();
}

VError wReadCritFromStream(VStream& stream, int32_t, const VZqDatabase* database, VDBZqTableProxy** outTable,
                           int16_t* outField) {
    *outTable = nullptr;
    if (outField != nullptr) *outField = 0;
    int16_t number = 0;
    stream.Get(&number);
    if (number == 0 || stream.GetLastError() != VE_OK) return stream.GetLastError();
    int16_t field = 0;
    int16_t steps = 0;
    stream.Get(&field);
    stream.Get(&steps);
    if (stream.GetLastError() != VE_OK) return stream.GetLastError();
    if (steps < 0 || steps > kMaxSubTableSteps) return VE_UNKNOWN_ERROR;
    for (int16_t i = 0; i < steps; ++i) {
        int16_t step = 0;
        stream.Get(&step);
    }
    if (stream.GetLastError() != VE_OK) return stream.GetLastError();
    *outTable = database != nullptr ? database->GetCritHandle(number) : nullptr;
    if (outField != nullptr) *outField = field;
    return VE_OK;
}

// ---- the base's shared parts (declared with the language's base class) ----

VCodeDescriptor* VCodeDescriptor::NewCodeDesc(int32_t kind) {
    switch (kind) {
        case kProjectMethod: return new VProjectMethodDesc;
        case kFormObjectMethod: return new VFormObjectMethodDesc;
        case kFormMethod: return new VFormMethodDesc;
        case kDatabaseMethod: return new VDatabaseMethodDesc;
        case kTrigger: return new VTriggerMethodDesc;
        case kClassFunction: return new VClassMethodDesc;
        case kClass: return new VClassDesc;
        default: return nullptr;
    }
}

void VCodeDescriptor::SaveToJSON(VJSONValue& outValue, bool readable) const {
    VRefPtr<VJSONObject> object = VRefPtr<VJSONObject>::Adopt(new VJSONObject);
    const char* name = readable ? GetReadableKindName(fKind) : nullptr;
    if (name != nullptr)
        object->SetProperty(Keys::type, VJSONValue(VString(name)));
    else
        object->SetProperty(Keys::type, VJSONValue(double(fKind)));
    VZqDatabase* database = GetCodeDescDatabase(*this);
    if (database != nullptr && database->IsComponent()) {
        VString id;
        database->GetID(id);
        object->SetProperty(Keys::database, VJSONValue(id));
    }
    DoSaveToJSON(*object, readable);
    outValue = VJSONValue(object.Get());
}

VCodeDescriptor* VCodeDescriptor::CreateFromJSON(VZqDatabase* database, const VJSONValue& value) {
    const VJSONObject* object = value.GetObject();
    if (object == nullptr) return nullptr;
    VString id;
    if (ReadString(*object, Keys::database, id)) database = VZqDatabase::GetDatabaseFromID(id);
    VJSONValue type = object->GetProperty(Keys::type);
    const int32_t kind = type.IsNumber() ? NumberToInt32(type) : 0;
    if (database == nullptr) return nullptr;
    VCodeDescriptor* descriptor = NewCodeDesc(kind);
    if (descriptor == nullptr) return nullptr;
    descriptor->fKind = kind;
    descriptor->fDatabase = database;
    descriptor->DoLoadFromJSON(*object);
    return descriptor;
}

void VCodeDescriptor::SaveMethodPathToJSON(VJSONObject& object) const {
    VFileMethodRepository* repository = FileRepositoryOf(GetCodeDescDatabase(*this));
    if (repository == nullptr) return;
    VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(repository->RetainMethodFile(fMethodID));
    if (file) object.SetProperty(Keys::methodPath, VJSONValue(file->GetPathWithFileSystem()));
}

void VCodeDescriptor::LoadMethodPathFromJSON(const VJSONObject& object, const VString* functionName) {
    VString path;
    if (!ReadString(object, Keys::methodPath, path)) return;
    VZqDatabase* database = GetCodeDescDatabase(*this);
    VFileMethodRepository* repository = FileRepositoryOf(database);
    // The project registers its roots in its namespace; a database without project has its own.
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(database != nullptr ? database->RetainProject() : nullptr);
    VFileSystemNamespace* ns = project ? project->GetNamespace()
                                       : (database != nullptr ? database->GetFileSystemNamespace() : nullptr);
    VRefPtr<IFile> file;
    // Only paths inside the database's named file systems: a stored path never reaches further.
    if (ns != nullptr) file = VRefPtr<IFile>::Adopt(ns->RetainFile(path, nullptr, 3, false));
    fMethodID = file && repository != nullptr ? repository->_GetMethodID(file.Get(), true, functionName, true) : 0;
}

VError VCodeDescriptor::WriteCodeDescToStream(VStream& stream, const VCodeDescriptor* descriptor) {
    stream.Put(int16_t(descriptor->fKind));
    if (stream.GetLastError() != VE_OK) return stream.GetLastError();
    return descriptor->WriteToStream(stream);
}

VError VCodeDescriptor::ReadCodeDescFromStream(VStream& stream, int32_t version, VCodeDescriptor** outDescriptor) {
    *outDescriptor = nullptr;
    int16_t kind = 0;
    stream.Get(&kind);
    if (stream.GetLastError() != VE_OK) return stream.GetLastError();
    VCodeDescriptor* descriptor = NewCodeDesc(kind);
    if (descriptor == nullptr) return stream.GetLastError();
    VError error = descriptor->ReadFromStream(stream, version);
    if (error != VE_OK) {
        descriptor->Release();
        return error;
    }
    *outDescriptor = descriptor;
    return VE_OK;
}

VError VCodeDescriptor::_WriteBaseToStream(VStream& stream) const {
    stream.Put(fMethodID);
    stream.Put(int16_t(fKind));
    VString id;
    if (VZqDatabase* database = GetCodeDescDatabase(*this)) database->GetID(id);
    stream.PutValue(id, false);
    return stream.GetLastError();
}

VError VCodeDescriptor::_ReadBaseFromStream(VStream& stream, int32_t) {
    int32_t id = 0;
    int16_t kind = 0;
    stream.Get(&id);
    stream.Get(&kind);
    VString databaseID;
    if (stream.GetLastError() == VE_OK) databaseID.ReadFromStream(&stream);
    const VError error = stream.GetLastError();
    if (error != VE_OK) return error;
    fMethodID = id;
    fKind = kind;
    fDatabase = VZqDatabase::GetDatabaseFromID(databaseID);
    return VE_OK;
}

// ---- project method ----

VProjectMethodDesc::VProjectMethodDesc(VZqDatabase* database, int32_t methodID)
    : VCodeDescriptor(database, kProjectMethod, methodID) {}

VProjectMethodDesc::VProjectMethodDesc(VZqDatabase* database, const VString& name, int32_t methodID)
    : VCodeDescriptor(database, kProjectMethod, methodID), fName(name), fNameResolved(true) {}

VMethodInfo* VProjectMethodDesc::RetainMethodInfo() const {
    VZqDatabase* database = GetCodeDescDatabase(*this);
    return database != nullptr ? database->RetainMethodInfo(GetMethodID()) : nullptr;
}

bool VProjectMethodDesc::Validate() const {
    if (!fNameResolved && GetDatabase() != nullptr) {
        VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(RetainMethodInfo());
        if (info) {
            info->GetName(fName);
            fNameResolved = true;
        }
    }
    return fNameResolved;
}

void VProjectMethodDesc::GetLabelString(VString& outLabel, bool decorated) const {
    if (!fName.IsEmpty()) {
        outLabel = fName;
        return;
    }
    VRefPtr<VMethodInfo> info = VRefPtr<VMethodInfo>::Adopt(RetainMethodInfo());
    if (!info)
        outLabel = fName;
    else if (decorated)
        info->GetDecoratedName(outLabel);
    else
        info->GetName(outLabel);
}

bool VProjectMethodDesc::IsCompilerMethod() const {
    VString label;
    GetLabelString(label, false);
    return label.BeginsWith(VString("Compiler_"), false);
}

void VProjectMethodDesc::GetEditorWindowTitle(VString& outTitle) const {
    // A renamed method shows its new name.
    if (GetMethodID() != 0) fNameResolved = false;
    if (!Validate()) {
        outTitle.Clear();
        return;
    }
    SetTitle("common_method", fName, outTitle);
}

VError VProjectMethodDesc::ReadFromStream(VStream& stream, int32_t version) {
    fNameResolved = false;
    return _ReadBaseFromStream(stream, version);
}

VError VProjectMethodDesc::WriteToStream(VStream& stream) const { return _WriteBaseToStream(stream); }

bool VProjectMethodDesc::GetMethodPath(VMethodPath& outPath) const {
    outPath.Clear();
    if (!Validate()) return false;
    outPath.InitFromProjectMethod(fName);
    return true;
}

bool VProjectMethodDesc::DoMatch(const VCodeDescriptor& other) const {
    const auto& that = static_cast<const VProjectMethodDesc&>(other);
    return Validate() && that.Validate() && fName.EqualToString(that.fName, false);
}

void VProjectMethodDesc::DoLoadFromJSON(const VJSONObject& object) {
    ReadString(object, Keys::methodName, fName);
    VZqDatabase* database = GetCodeDescDatabase(*this);
    SetMethodID(database != nullptr ? database->GetMethodIDFromName(fName) : 0);
    if (GetMethodID() != 0) fNameResolved = true;
}

void VProjectMethodDesc::DoSaveToJSON(VJSONObject& object, bool) const {
    object.SetProperty(Keys::methodName, VJSONValue(fName));
}

// ---- form method ----

VFormMethodDesc::VFormMethodDesc(VZqDatabase* database, VDBZqTableProxy* table, int32_t methodID, int32_t formNumber,
                                 const VString& formName)
    : VCodeDescriptor(database, kFormMethod, methodID),
      fFormNumber(formNumber),
      fFormName(formName),
      fTable(table),
      fValidated(true) {}

VCodeDescriptor* VFormMethodDesc::Create(const VFormInfo* form, VZqDatabase* database) {
    if (form == nullptr) return nullptr;
    VString name;
    if (database != nullptr && form->GetMethodID() != 0 && database->GetMethodNameFromId(form->GetMethodID(), name))
        return new VProjectMethodDesc(database, form->GetMethodID());
    form->GetName(name);
    return new VFormMethodDesc(database, form->GetTable(), form->GetMethodID(), form->GetFormNumber(), name);
}

bool VFormMethodDesc::Validate() const {
    return ValidateForm(GetCodeDescDatabase(*this), fTable, fFormNumber, fFormName, fValidated);
}

void VFormMethodDesc::GetLabelString(VString& outLabel, bool decorated) const {
    Validate();
    if (decorated)
        VFormInfo::GetDecoratedName(GetCodeDescDatabase(*this), fTable, fFormName, outLabel);
    else
        outLabel = fFormName;
}

void VFormMethodDesc::GetEditorWindowTitle(VString& outTitle) const {
    if (!Validate()) {
        outTitle.Clear();
        return;
    }
    VFormInfo::GetWindowTitle(fTable, fFormName, outTitle, true);
}

VFormInfo* VFormMethodDesc::RetainFormInfo() const {
    if (!Validate()) return nullptr;
    return RetainFormOf(GetCodeDescDatabase(*this), fTable, fFormNumber, fFormName);
}

VError VFormMethodDesc::ReadFromStream(VStream& stream, int32_t version) {
    fValidated = false;
    const VError error = _ReadBaseFromStream(stream, version);
    if (error != VE_OK) return error;
    return ReadFormPart(stream, version, GetCodeDescDatabase(*this), fTable, fFormNumber);
}

VError VFormMethodDesc::WriteToStream(VStream& stream) const {
    _WriteBaseToStream(stream);
    WriteFormPart(stream, fTable, fFormNumber);
    return stream.GetLastError();
}

bool VFormMethodDesc::GetMethodPath(VMethodPath& outPath) const {
    outPath.Clear();
    if (!Validate()) return false;
    if (fTable != nullptr) {
        VString table;
        TableName(fTable, table);
        outPath.InitFromTableFormMethod(table, fFormName);
    } else {
        outPath.InitFromProjectFormMethod(fFormName);
    }
    return true;
}

bool VFormMethodDesc::DoMatch(const VCodeDescriptor& other) const {
    const auto& that = static_cast<const VFormMethodDesc&>(other);
    return Validate() && that.Validate() && fTable == that.fTable && fFormName.EqualToString(that.fFormName, false);
}

void VFormMethodDesc::DoLoadFromJSON(const VJSONObject& object) {
    LoadFormFromJSON(object, GetCodeDescDatabase(*this), fTable, fFormName, fFormNumber);
    LoadMethodPathFromJSON(object, nullptr);
}

void VFormMethodDesc::DoSaveToJSON(VJSONObject& object, bool) const {
    if (fTable != nullptr) object.SetProperty(Keys::table, VJSONValue(double(GetTableNo(fTable))));
    object.SetProperty(Keys::formName, VJSONValue(fFormName));
    SaveMethodPathToJSON(object);
}

// ---- form object method ----

VFormObjectMethodDesc::VFormObjectMethodDesc(VZqDatabase* database, VDBZqTableProxy* table, int32_t formNumber,
                                             int32_t methodID, const VString& formName, const VString& objectName,
                                             const VString& methodReference)
    : VCodeDescriptor(database, kFormObjectMethod, methodID),
      fTable(table),
      fFormNumber(formNumber),
      fFormName(formName),
      fObjectName(objectName),
      fMethodReference(methodReference),
      fValidated(true) {}

VFormObjectMethodDesc::~VFormObjectMethodDesc() {
    if (fDefiningForm != nullptr) fDefiningForm->Release();
}

void VFormObjectMethodDesc::SetDefiningForm(VFormInfo* form) {
    if (form != nullptr) form->Retain();
    if (fDefiningForm != nullptr) fDefiningForm->Release();
    fDefiningForm = form;
}

bool VFormObjectMethodDesc::Validate() const {
    return ValidateForm(GetCodeDescDatabase(*this), fTable, fFormNumber, fFormName, fValidated);
}

void VFormObjectMethodDesc::GetLabelString(VString& outLabel, bool decorated) const {
    outLabel.Clear();
    VZqDatabase* database = GetCodeDescDatabase(*this);
    if (database == nullptr || !Validate()) return;
    if (fDefiningForm != nullptr) {
        VString name;
        fDefiningForm->GetName(name);
        if (decorated)
            VFormInfo::GetDecoratedName(database, fDefiningForm->GetTable(), name, outLabel);
        else
            outLabel = name;
    } else if (decorated) {
        VFormInfo::GetDecoratedName(database, fTable, fFormName, outLabel);
    } else {
        outLabel = fFormName;
    }
    outLabel.AppendUniChar(u'.');
    outLabel.AppendString(fObjectName);
    if (decorated && database->IsComponent()) {
        VString name;
        database->GetName(name, false);
        outLabel.AppendString(VString(" ("));
        outLabel.AppendString(name);
        outLabel.AppendUniChar(u')');
    }
}

void VFormObjectMethodDesc::GetEditorWindowTitle(VString& outTitle) const {
    VString label;
    GetLabelString(label, true);
    SetTitle("common_objectMethod", label, outTitle);
}

VFormInfo* VFormObjectMethodDesc::RetainFormInfo() const {
    if (!Validate()) return nullptr;
    return RetainFormOf(GetCodeDescDatabase(*this), fTable, fFormNumber, fFormName);
}

VError VFormObjectMethodDesc::ReadFromStream(VStream& stream, int32_t version) {
    fValidated = false;
    VError error = _ReadBaseFromStream(stream, version);
    if (error != VE_OK) return error;
    error = ReadFormPart(stream, version, GetCodeDescDatabase(*this), fTable, fFormNumber);
    if (error != VE_OK) return error;
    fObjectName.ReadFromStream(&stream);
    return stream.GetLastError();
}

VError VFormObjectMethodDesc::WriteToStream(VStream& stream) const {
    _WriteBaseToStream(stream);
    WriteFormPart(stream, fTable, fFormNumber);
    stream.PutValue(fObjectName, false);
    return stream.GetLastError();
}

bool VFormObjectMethodDesc::GetMethodPath(VMethodPath& outPath) const {
    outPath.Clear();
    if (!Validate()) return false;
    if (fTable != nullptr) {
        VString table;
        TableName(fTable, table);
        outPath.InitFromTableFormObjectMethod(table, fFormName, fObjectName);
    } else {
        outPath.InitFromProjectFormObjectMethod(fFormName, fObjectName);
    }
    return true;
}

bool VFormObjectMethodDesc::DoMatch(const VCodeDescriptor& other) const {
    const auto& that = static_cast<const VFormObjectMethodDesc&>(other);
    return fTable == that.fTable && fFormName.EqualToString(that.fFormName, false) &&
           fObjectName.EqualToString(that.fObjectName, false);
}

void VFormObjectMethodDesc::DoLoadFromJSON(const VJSONObject& object) {
    LoadFormFromJSON(object, GetCodeDescDatabase(*this), fTable, fFormName, fFormNumber);
    ReadString(object, Keys::objectName, fObjectName);
    LoadMethodPathFromJSON(object, nullptr);
}

void VFormObjectMethodDesc::DoSaveToJSON(VJSONObject& object, bool readable) const {
    if (fTable != nullptr) object.SetProperty(Keys::table, VJSONValue(double(GetTableNo(fTable))));
    object.SetProperty(Keys::formName, VJSONValue(fFormName));
    object.SetProperty(Keys::objectName, VJSONValue(fObjectName));
    if (!readable) SaveMethodPathToJSON(object);
}

// ---- trigger ----

VTriggerMethodDesc::VTriggerMethodDesc(VDBZqTableProxy* table)
    : VCodeDescriptor(table != nullptr ? GetTableDatabase(table) : nullptr, kTrigger, 0), fTable(table) {
    if (VZqDatabase* database = GetCodeDescDatabase(*this)) SetMethodID(database->GetTriggerMethodID(table));
}

void VTriggerMethodDesc::GetLabelString(VString& outLabel, bool decorated) const {
    outLabel = gs(852, 52);
    if (fTable == nullptr) return;
    VString name;
    if (decorated)
        GetDecoratedTableName(fTable, name);
    else
        TableName(fTable, name);
    outLabel.AppendString(name);
}

void VTriggerMethodDesc::GetEditorWindowTitle(VString& outTitle) const {
    VString name;
    TableName(fTable, name);
    SetTitle("common_Trigger", name, outTitle);
}

VError VTriggerMethodDesc::ReadFromStream(VStream& stream, int32_t version) {
    VError error = _ReadBaseFromStream(stream, version);
    if (error != VE_OK) return error;
    return wReadCritFromStream(stream, version, GetCodeDescDatabase(*this), &fTable, nullptr);
}

VError VTriggerMethodDesc::WriteToStream(VStream& stream) const {
    _WriteBaseToStream(stream);
    return wWriteCritToStream(stream, fTable, 0);
}

bool VTriggerMethodDesc::GetMethodPath(VMethodPath& outPath) const {
    outPath.Clear();
    VString name;
    TableName(fTable, name);
    outPath.InitFromTriggerMethod(name);
    return true;
}

bool VTriggerMethodDesc::DoMatch(const VCodeDescriptor& other) const {
    return fTable == static_cast<const VTriggerMethodDesc&>(other).fTable;
}

void VTriggerMethodDesc::DoLoadFromJSON(const VJSONObject& object) {
    VZqDatabase* database = GetCodeDescDatabase(*this);
    fTable = TableFromJSON(object, database);
    SetMethodID(database != nullptr ? database->GetTriggerMethodID(fTable) : 0);
}

void VTriggerMethodDesc::DoSaveToJSON(VJSONObject& object, bool) const {
    object.SetProperty(Keys::table, VJSONValue(double(fTable != nullptr ? GetTableNo(fTable) : 0)));
}

// ---- database method ----

VDatabaseMethodDesc::VDatabaseMethodDesc(VZqDatabase* database, int16_t index)
    : VCodeDescriptor(database, kDatabaseMethod, database != nullptr ? database->GetDatabaseMethodID(index) : 0),
      fIndex(index) {}

void VDatabaseMethodDesc::GetLabelString(VString& outLabel, bool) const { GetDatabaseMethodName(fIndex, outLabel); }

void VDatabaseMethodDesc::GetEditorWindowTitle(VString& outTitle) const { GetDatabaseMethodName(fIndex, outTitle); }

VError VDatabaseMethodDesc::ReadFromStream(VStream& stream, int32_t version) {
    VError error = _ReadBaseFromStream(stream, version);
    if (error != VE_OK) return error;
    stream.Get(&fIndex);
    return stream.GetLastError();
}

VError VDatabaseMethodDesc::WriteToStream(VStream& stream) const {
    _WriteBaseToStream(stream);
    stream.Put(fIndex);
    return stream.GetLastError();
}

bool VDatabaseMethodDesc::GetMethodPath(VMethodPath& outPath) const {
    outPath.Clear();
    VString name;
    if (!VMethodPath::GetDatabaseMethodPathName(fIndex, name)) return false;
    outPath.InitFromDatabaseMethod(name);
    return true;
}

bool VDatabaseMethodDesc::DoMatch(const VCodeDescriptor& other) const {
    return fIndex == static_cast<const VDatabaseMethodDesc&>(other).fIndex;
}

void VDatabaseMethodDesc::DoLoadFromJSON(const VJSONObject& object) {
    const VJSONValue index = object.GetProperty(Keys::databaseMethod);
    if (index.IsNumber()) fIndex = NumberToInt16(index);
    VZqDatabase* database = GetCodeDescDatabase(*this);
    SetMethodID(database != nullptr ? database->GetDatabaseMethodID(fIndex) : 0);
}

void VDatabaseMethodDesc::DoSaveToJSON(VJSONObject& object, bool) const {
    object.SetProperty(Keys::databaseMethod, VJSONValue(double(fIndex)));
}

// ---- tag parser ----

VTagParserDesc::VTagParserDesc(VZqDatabase* database, int32_t methodID) : VCodeDescriptor(database, kFormula, methodID) {}

void VTagParserDesc::GetLabelString(VString& outLabel, bool) const { outLabel = gs(852, 50); }

bool VTagParserDesc::GetMethodPath(VMethodPath& outPath) const {
    outPath.Clear();
    return false;
}

// ---- class ----

VClassDesc::VClassDesc(VZqDatabase* database, const VString& className, int32_t methodID)
    : VCodeDescriptor(database, kClass, methodID), fClassName(className) {}

namespace {
// The identifier of the class file (of a function of it when a name is given), 0 when none.
int32_t ClassFileID(VZqDatabase* database, const VString& className, bool inTrash, const VString* functionName) {
    if (database == nullptr) return 0;
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(database->RetainProject());
    VFileMethodRepository* repository = database->GetFileMethodRepository();
    if (!project || repository == nullptr) return 0;
    VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(project->RetainClassFile(className, eFAM_None, inTrash));
    if (!file || !file->Exists()) return 0;
    return repository->_GetMethodID(file.Get(), true, functionName, true);
}
}  // namespace

VClassDesc* VClassDesc::Create(VZqDatabase* database, const VString& className, bool inTrash) {
    const int32_t id = ClassFileID(database, className, inTrash, nullptr);
    return id != 0 ? new VClassDesc(database, className, id) : nullptr;
}

void VClassDesc::GetLabelString(VString& outLabel, bool) const { outLabel = fClassName; }

void VClassDesc::GetEditorWindowTitle(VString& outTitle) const {
    outTitle = VString("Class: ");
    outTitle.AppendString(fClassName);
}

VError VClassDesc::ReadFromStream(VStream& stream, int32_t version) { return _ReadBaseFromStream(stream, version); }

VError VClassDesc::WriteToStream(VStream& stream) const { return _WriteBaseToStream(stream); }

bool VClassDesc::GetMethodPath(VMethodPath& outPath) const {
    outPath.Clear();
    if (GetDatabase() == nullptr) return false;
    outPath.InitFromClass(fClassName);
    return true;
}

VCodeDescriptor* VClassDesc::RetainCodeDescriptorForBreakpoint(int32_t* ioLine, const VZqTokens* tokens) const {
    VZqDatabase* database = GetCodeDescDatabase(*this);
    VRefPtr<VZqTokens> lines = TokensFor(database, tokens, GetMethodID());
    if (!lines || ioLine == nullptr) return nullptr;
    const int32_t last = std::min(*ioLine, lines->GetLineCount());
    int32_t declaration = 0;
    VString function;
    for (int32_t line = 1; line <= last; ++line) {
        const champoper first = FirstTokenOf(lines.Get(), line);
        if (first.type == tokenClassConstructor) {
            function.Clear();
            declaration = line;
        } else if (first.type == tokenClassFunction) {
            function = GetTokenFunctionName(&first, nullptr);
            declaration = line;
        }
    }
    if (declaration == 0 || *ioLine <= declaration) return nullptr;
    VFileMethodRepository* repository = FileRepositoryOf(database);
    if (repository == nullptr) return nullptr;
    VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(repository->RetainMethodFile(GetMethodID()));
    const int32_t id = file ? repository->_GetMethodID(file.Get(), true, &function, true) : 0;
    *ioLine -= declaration;
    return new VClassMethodDesc(database, fClassName, function, id);
}

bool VClassDesc::DoMatch(const VCodeDescriptor& other) const {
    return fClassName.EqualToStringRaw(static_cast<const VClassDesc&>(other).fClassName);
}

void VClassDesc::DoLoadFromJSON(const VJSONObject& object) {
    ReadString(object, Keys::className, fClassName);
    LoadMethodPathFromJSON(object, nullptr);
}

void VClassDesc::DoSaveToJSON(VJSONObject& object, bool readable) const {
    object.SetProperty(Keys::className, VJSONValue(fClassName));
    if (!readable) SaveMethodPathToJSON(object);
}

// ---- class function ----

VClassMethodDesc::VClassMethodDesc(VZqDatabase* database, const VString& className, const VString& functionName,
                                   int32_t methodID)
    : VCodeDescriptor(database, kClassFunction, methodID), fClassName(className), fFunctionName(functionName) {}

VClassMethodDesc* VClassMethodDesc::Create(VZqDatabase* database, const VString& className,
                                           const VString& functionName) {
    const int32_t id = ClassFileID(database, className, false, &functionName);
    return id != 0 ? new VClassMethodDesc(database, className, functionName, id) : nullptr;
}

void VClassMethodDesc::GetLabelString(VString& outLabel, bool) const {
    outLabel = fClassName;
    if (fFunctionName.IsEmpty()) {
        outLabel.AppendString(VString(":constructor"));
    } else {
        outLabel.AppendUniChar(u'.');
        outLabel.AppendString(fFunctionName);
    }
}

void VClassMethodDesc::GetEditorWindowTitle(VString& outTitle) const {
    VString label;
    GetLabelString(label, true);
    SetTitle("common_classFunction", label, outTitle);
}

bool VClassMethodDesc::GetMethodPath(VMethodPath& outPath) const {
    outPath.Clear();
    if (GetDatabase() == nullptr) return false;
    outPath.InitFromClassMethod(fClassName, fFunctionName);
    return true;
}

VCodeDescriptor* VClassMethodDesc::RetainCodeDescriptorForEdition(int32_t* ioLine, const VCodeDescriptor* other,
                                                                  const VZqTokens* tokens) const {
    if (other != nullptr) {
        if ((other->GetKind() != kClassFunction && other->GetKind() != kClass) || other->GetDatabase() != GetDatabase())
            return nullptr;
        if (other->GetKind() == kClassFunction) {
            if (other->GetMethodID() != GetMethodID()) return nullptr;
            Retain();
            return const_cast<VClassMethodDesc*>(this);
        }
    }
    VZqDatabase* database = GetCodeDescDatabase(*this);
    VFileMethodRepository* repository = FileRepositoryOf(database);
    if (repository == nullptr) return nullptr;
    VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(repository->RetainMethodFile(GetMethodID()));
    const int32_t classID = file ? repository->_GetMethodID(file.Get(), true, nullptr, true) : 0;
    if (other != nullptr && other->GetMethodID() != classID) return nullptr;
    if (ioLine != nullptr) {
        VRefPtr<VZqTokens> lines = TokensFor(database, tokens, classID);
        for (int32_t line = 1; lines && line <= lines->GetLineCount(); ++line) {
            const champoper first = FirstTokenOf(lines.Get(), line);
            const bool match = fFunctionName.IsEmpty()
                                   ? first.type == tokenClassConstructor
                                   : first.type == tokenClassFunction &&
                                         GetTokenFunctionName(&first, nullptr).EqualToStringRaw(fFunctionName);
            if (match) {
                *ioLine += line;
                break;
            }
        }
    }
    return new VClassDesc(database, fClassName, classID);
}

bool VClassMethodDesc::DoMatch(const VCodeDescriptor& other) const {
    const auto& that = static_cast<const VClassMethodDesc&>(other);
    return fClassName.EqualToStringRaw(that.fClassName) && fFunctionName.EqualToStringRaw(that.fFunctionName);
}

void VClassMethodDesc::DoLoadFromJSON(const VJSONObject& object) {
    ReadString(object, Keys::className, fClassName);
    ReadString(object, Keys::functionName, fFunctionName);
    LoadMethodPathFromJSON(object, &fFunctionName);
}

void VClassMethodDesc::DoSaveToJSON(VJSONObject& object, bool readable) const {
    object.SetProperty(Keys::className, VJSONValue(fClassName));
    object.SetProperty(Keys::functionName, VJSONValue(fFunctionName));
    if (!readable) SaveMethodPathToJSON(object);
}
