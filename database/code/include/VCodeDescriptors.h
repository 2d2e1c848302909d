// The kinds of code descriptors: a project method, a form method, a form object method, a
// trigger, a database method, the page tag parser's formulas, a class and a function of a class.
// Each names its unit, gives its label, editor window title, icon and method path, and is stored
// as JSON and in streams (see VCodeDescriptor). Names read from catalogues are resolved lazily.
#pragma once

#include "VCodeDescriptor.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"

class VFileMethodRepository;
class VFormInfo;
class VMethodInfo;
class VZqDatabase;

// The keys of the JSON form.
struct VCodeDescriptorJSONKeys {
    static const nuxo::VString type;
    static const nuxo::VString database;
    static const nuxo::VString methodName;
    static const nuxo::VString table;
    static const nuxo::VString formName;
    static const nuxo::VString objectName;
    static const nuxo::VString methodPath;
    static const nuxo::VString databaseMethod;
    static const nuxo::VString className;
    static const nuxo::VString functionName;
};

// The database of a descriptor as the open database, or null.
VZqDatabase* GetCodeDescDatabase(const VCodeDescriptor& descriptor);
// The localized name of database method 1 to 18; any other index leaves the text as it is.
void GetDatabaseMethodName(int16_t index, nuxo::VString& ioName);
// A table as a field reference in a stream: 16-bit table (0 and nothing more for none), field,
// count of sub-table steps (at most 5) and the steps.
nuxo::VError wWriteCritToStream(nuxo::VStream& stream, const VDBZqTableProxy* table, int16_t field);
nuxo::VError wReadCritFromStream(nuxo::VStream& stream, int32_t version, const VZqDatabase* database,
                                 VDBZqTableProxy** outTable, int16_t* outField);

class VProjectMethodDesc : public VCodeDescriptor {
public:
    // Empty, for NewCodeDesc.
    VProjectMethodDesc() : VCodeDescriptor(nullptr, 0, 0) {}
    // The name is read from the catalogue when it is needed.
    VProjectMethodDesc(VZqDatabase* database, int32_t methodID);
    VProjectMethodDesc(VZqDatabase* database, const nuxo::VString& name, int32_t methodID);

    const nuxo::VString& GetMethodName() const { return fName; }
    // The catalogue entry of the identifier, retained, or null.
    VMethodInfo* RetainMethodInfo() const;

    void GetLabelString(nuxo::VString& outLabel, bool decorated) const override;
    bool IsCompilerMethod() const override;
    void GetEditorWindowTitle(nuxo::VString& outTitle) const override;
    nuxo::VError ReadFromStream(nuxo::VStream& stream, int32_t version) override;
    nuxo::VError WriteToStream(nuxo::VStream& stream) const override;
    bool Validate() const override;
    bool GetMethodPath(VMethodPath& outPath) const override;
    bool DoMatch(const VCodeDescriptor& other) const override;
    void DoLoadFromJSON(const nuxo::VJSONObject& object) override;
    void DoSaveToJSON(nuxo::VJSONObject& object, bool readable) const override;

private:
    mutable nuxo::VString fName;
    mutable bool fNameResolved = false;
};

class VFormMethodDesc : public VCodeDescriptor {
public:
    VFormMethodDesc() : VCodeDescriptor(nullptr, 0, 0) {}
    VFormMethodDesc(VZqDatabase* database, VDBZqTableProxy* table, int32_t methodID, int32_t formNumber,
                    const nuxo::VString& formName);
    // A project method's descriptor when the form's method is a project method, else the form's.
    static VCodeDescriptor* Create(const VFormInfo* form, VZqDatabase* database);

    int32_t GetFormNumber() const { return fFormNumber; }
    const nuxo::VString& GetFormName() const { return fFormName; }

    int32_t GetIconID() const override { return 870; }
    void GetLabelString(nuxo::VString& outLabel, bool decorated) const override;
    void GetEditorWindowTitle(nuxo::VString& outTitle) const override;
    VDBZqTableProxy* GetAssociatedTable() const override { return fTable; }
    bool BelongsToForm(int32_t formNumber) const override { return formNumber == fFormNumber; }
    VFormInfo* RetainFormInfo() const override;
    nuxo::VError ReadFromStream(nuxo::VStream& stream, int32_t version) override;
    nuxo::VError WriteToStream(nuxo::VStream& stream) const override;
    bool Validate() const override;
    bool GetMethodPath(VMethodPath& outPath) const override;
    bool DoMatch(const VCodeDescriptor& other) const override;
    void DoLoadFromJSON(const nuxo::VJSONObject& object) override;
    void DoSaveToJSON(nuxo::VJSONObject& object, bool readable) const override;

private:
    int32_t fFormNumber = 0;
    mutable nuxo::VString fFormName;
    VDBZqTableProxy* fTable = nullptr;
    mutable bool fValidated = false;
};

class VFormObjectMethodDesc : public VCodeDescriptor {
public:
    VFormObjectMethodDesc() : VCodeDescriptor(nullptr, 0, 0) {}
    VFormObjectMethodDesc(VZqDatabase* database, VDBZqTableProxy* table, int32_t formNumber, int32_t methodID,
                          const nuxo::VString& formName, const nuxo::VString& objectName,
                          const nuxo::VString& methodReference);
    ~VFormObjectMethodDesc() override;

    const nuxo::VString& GetObjectName() const { return fObjectName; }
    const nuxo::VString& GetMethodReference() const { return fMethodReference; }
    // The form that the object's record names (retained), which labels show instead of the
    // descriptor's own form.
    void SetDefiningForm(VFormInfo* form);

    int32_t GetIconID() const override { return 869; }
    void GetLabelString(nuxo::VString& outLabel, bool decorated) const override;
    void GetEditorWindowTitle(nuxo::VString& outTitle) const override;
    VDBZqTableProxy* GetAssociatedTable() const override { return fTable; }
    bool BelongsToForm(int32_t formNumber) const override { return formNumber == fFormNumber; }
    VFormInfo* RetainFormInfo() const override;
    nuxo::VError ReadFromStream(nuxo::VStream& stream, int32_t version) override;
    nuxo::VError WriteToStream(nuxo::VStream& stream) const override;
    bool Validate() const override;
    bool GetMethodPath(VMethodPath& outPath) const override;
    bool DoMatch(const VCodeDescriptor& other) const override;
    void DoLoadFromJSON(const nuxo::VJSONObject& object) override;
    void DoSaveToJSON(nuxo::VJSONObject& object, bool readable) const override;

private:
    VDBZqTableProxy* fTable = nullptr;
    int32_t fFormNumber = 0;
    mutable nuxo::VString fFormName;
    nuxo::VString fObjectName;
    nuxo::VString fMethodReference;
    mutable bool fValidated = false;
    VFormInfo* fDefiningForm = nullptr;  // retained
};

class VTriggerMethodDesc : public VCodeDescriptor {
public:
    VTriggerMethodDesc() : VCodeDescriptor(nullptr, 0, 0) {}
    // The table's database and its trigger's identifier.
    explicit VTriggerMethodDesc(VDBZqTableProxy* table);

    void GetLabelString(nuxo::VString& outLabel, bool decorated) const override;
    void GetEditorWindowTitle(nuxo::VString& outTitle) const override;
    VDBZqTableProxy* GetAssociatedTable() const override { return fTable; }
    nuxo::VError ReadFromStream(nuxo::VStream& stream, int32_t version) override;
    nuxo::VError WriteToStream(nuxo::VStream& stream) const override;
    bool GetMethodPath(VMethodPath& outPath) const override;
    bool DoMatch(const VCodeDescriptor& other) const override;
    void DoLoadFromJSON(const nuxo::VJSONObject& object) override;
    void DoSaveToJSON(nuxo::VJSONObject& object, bool readable) const override;

private:
    VDBZqTableProxy* fTable = nullptr;
};

class VDatabaseMethodDesc : public VCodeDescriptor {
public:
    VDatabaseMethodDesc() : VCodeDescriptor(nullptr, 0, 0) {}
    // The identifier is the database's database method of that index.
    VDatabaseMethodDesc(VZqDatabase* database, int16_t index);

    int16_t GetIndex() const { return fIndex; }

    void GetLabelString(nuxo::VString& outLabel, bool decorated) const override;
    void GetEditorWindowTitle(nuxo::VString& outTitle) const override;
    nuxo::VError ReadFromStream(nuxo::VStream& stream, int32_t version) override;
    nuxo::VError WriteToStream(nuxo::VStream& stream) const override;
    bool GetMethodPath(VMethodPath& outPath) const override;
    bool DoMatch(const VCodeDescriptor& other) const override;
    void DoLoadFromJSON(const nuxo::VJSONObject& object) override;
    void DoSaveToJSON(nuxo::VJSONObject& object, bool readable) const override;

private:
    int16_t fIndex = 0;
};

// The formulas the web server's page tag parser runs: no file, no path, never edited.
class VTagParserDesc : public VCodeDescriptor {
public:
    VTagParserDesc(VZqDatabase* database, int32_t methodID);

    int32_t GetIconID() const override { return 693; }
    void GetLabelString(nuxo::VString& outLabel, bool decorated) const override;
    bool IsEditionAllowed() const override { return false; }
    bool SupportsPersistency() const override { return false; }
    nuxo::VError ReadFromStream(nuxo::VStream&, int32_t) override { return 0; }
    nuxo::VError WriteToStream(nuxo::VStream&) const override { return 0; }
    bool GetMethodPath(VMethodPath& outPath) const override;
    bool DoMatch(const VCodeDescriptor&) const override { return false; }
};

class VClassDesc : public VCodeDescriptor {
public:
    VClassDesc() : VCodeDescriptor(nullptr, 0, 0) {}
    VClassDesc(VZqDatabase* database, const nuxo::VString& className, int32_t methodID);
    // From the class file of a project (in the trash or not); null without project, file or identifier.
    static VClassDesc* Create(VZqDatabase* database, const nuxo::VString& className, bool inTrash);

    const nuxo::VString& GetClassName() const { return fClassName; }

    void GetLabelString(nuxo::VString& outLabel, bool decorated) const override;
    void GetEditorWindowTitle(nuxo::VString& outTitle) const override;
    nuxo::VError ReadFromStream(nuxo::VStream& stream, int32_t version) override;
    nuxo::VError WriteToStream(nuxo::VStream& stream) const override;
    bool GetMethodPath(VMethodPath& outPath) const override;
    // A line of the class file as the function that holds it and the line within it (after the
    // declaration); null on or before the first declaration.
    VCodeDescriptor* RetainCodeDescriptorForBreakpoint(int32_t* ioLine, const VZqTokens* tokens) const override;
    bool DoMatch(const VCodeDescriptor& other) const override;
    void DoLoadFromJSON(const nuxo::VJSONObject& object) override;
    void DoSaveToJSON(nuxo::VJSONObject& object, bool readable) const override;

private:
    nuxo::VString fClassName;
};

// A function of a class; an empty function name is the class constructor.
class VClassMethodDesc : public VCodeDescriptor {
public:
    VClassMethodDesc() : VCodeDescriptor(nullptr, 0, 0) {}
    VClassMethodDesc(VZqDatabase* database, const nuxo::VString& className, const nuxo::VString& functionName,
                     int32_t methodID);
    // From the class file out of the trash; null without project, file or identifier.
    static VClassMethodDesc* Create(VZqDatabase* database, const nuxo::VString& className,
                                    const nuxo::VString& functionName);

    const nuxo::VString& GetClassName() const { return fClassName; }
    const nuxo::VString& GetFunctionName() const { return fFunctionName; }

    void GetLabelString(nuxo::VString& outLabel, bool decorated) const override;
    void GetEditorWindowTitle(nuxo::VString& outTitle) const override;
    // The stream form of a class function is its kind alone.
    nuxo::VError ReadFromStream(nuxo::VStream&, int32_t) override { return 0; }
    nuxo::VError WriteToStream(nuxo::VStream&) const override { return 0; }
    bool GetMethodPath(VMethodPath& outPath) const override;
    // The class, and a line of the function as the line of the class file.
    VCodeDescriptor* RetainCodeDescriptorForEdition(int32_t* ioLine, const VCodeDescriptor* other,
                                                    const VZqTokens* tokens) const override;
    bool DoMatch(const VCodeDescriptor& other) const override;
    void DoLoadFromJSON(const nuxo::VJSONObject& object) override;
    void DoSaveToJSON(nuxo::VJSONObject& object, bool readable) const override;

private:
    nuxo::VString fClassName;
    nuxo::VString fFunctionName;
};
