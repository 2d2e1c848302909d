// The form catalogue of a table or of the project: one entry per form (number, name, table, form
// method, trash), and in a binary database the table's default input and output forms. Entries are
// added by whoever loads the forms; a list guards itself, so any task may read it.
#pragma once

#include <vector>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"

class VDBZqTableProxy;
class VZqDatabase;

// A form's catalogue entry.
class VFormInfo : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // A table form (with its table's proxy) or a project form (no table).
    VFormInfo(VDBZqTableProxy* inTable, int32_t inNumber, const nuxo::VString& inName, int32_t inMethodID = 0,
              bool inTrashed = false)
        : fTable(inTable), fNumber(inNumber), fName(inName), fMethodID(inMethodID), fTrashed(inTrashed) {}

    void GetName(nuxo::VString& outName) const { outName = fName; }
    VDBZqTableProxy* GetTable() const { return fTable; }
    int32_t GetFormNumber() const { return fNumber; }
    // 0 when the form has no form method.
    int32_t GetMethodID() const { return fMethodID; }
    bool IsTrashed() const { return fTrashed; }
    // A form in the trash is not shown.
    bool IsVisible() const { return !fTrashed; }

    // A table form shows as its table's decorated name followed by the form's name; a project
    // form as its name.
    static void GetDecoratedName(const VZqDatabase* inDatabase, const VDBZqTableProxy* inTable,
                                 const nuxo::VString& inFormName, nuxo::VString& outName);
    // "Form: " and the decorated name; the flag is passed on by form windows and not used here.
    static void GetWindowTitle(const VDBZqTableProxy* inTable, const nuxo::VString& inFormName,
                               nuxo::VString& outTitle, bool inFlag);

private:
    VDBZqTableProxy* fTable;
    int32_t fNumber;
    nuxo::VString fName;
    int32_t fMethodID;
    bool fTrashed;
};

class VFormList : public nuxo::VObject {
public:
    VFormList() = default;
    ~VFormList() override = default;
    VFormList(const VFormList&) = delete;
    VFormList& operator=(const VFormList&) = delete;

    // Adds the entry (retained); false when its number or name (ignoring case) is taken.
    bool AddForm(VFormInfo* inInfo);
    // Retained, or null.
    VFormInfo* RetainFormInfo(const nuxo::VString& inName) const;
    VFormInfo* RetainFormInfo(int32_t inNumber) const;
    // 0 when no form has the name.
    int32_t GetFormIDFromName(const nuxo::VString& inName) const;
    bool GetFormNameFromID(int32_t inNumber, nuxo::VString& outName) const;
    // The entries in catalogue order.
    std::vector<nuxo::VRefPtr<VFormInfo>> GetForms() const;

protected:
    mutable nuxo::VCriticalSection fLock;
    std::vector<nuxo::VRefPtr<VFormInfo>> fForms;
};

// The list of a binary database's table, which also keeps the table's default forms.
class VFormList_resource : public VFormList {
public:
    // 0 when none.
    int32_t GetDefaultInputFormID() const;
    int32_t GetDefaultOutputFormID() const;
    // Stores the defaults given (a null pointer keeps the current one); true.
    bool SetDefaultForms(const int32_t* inOutputForm, const int32_t* inInputForm);

private:
    int32_t fDefaultInput = 0;
    int32_t fDefaultOutput = 0;
};
