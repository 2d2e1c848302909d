// Comments, default forms and the design lock of a table. The engine keeps a table's and a field's
// properties outside any context, so the context given to the writers only names the caller.
#include "TableComments.h"

#include "LegacyServices.h"
#include "TableHelpers.h"
#include "VFormList.h"
#include "VZqDatabase.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "dbzq/CDBZqManager.h"
#include "dbzq/DBZqBagKeys.h"
#include "nuxo/VValueBag.h"
#include "nuxo/XMacSystem.h"

using namespace nuxo;

namespace {

template <class T>
VRefPtr<T> Adopt(T* inObject) {
    return VRefPtr<T>::Adopt(inObject);
}

// Where a comment lives: a table's or a field's extra properties.
struct PropertyOwner {
    VRefPtr<CDBZqTable> fTable;
    VRefPtr<CDBZqField> fField;

    explicit operator bool() const { return fTable || fField; }
    VValueBag* Retain() const { return fField ? fField->RetainExtraProperties() : fTable->RetainExtraProperties(); }
    VError Write(const VValueBag* inBag) const {
        return fField ? fField->SetExtraProperties(inBag) : fTable->SetExtraProperties(inBag);
    }
};

PropertyOwner TableOwner(const VDBZqTableProxy* inProxy) {
    PropertyOwner owner;
    if (inProxy != nullptr) owner.fTable = Adopt(inProxy->RetainDBZqTable());
    return owner;
}

PropertyOwner FieldOwner(const VDBZqTableProxy* inProxy, int16_t inField) {
    PropertyOwner owner;
    if (inProxy != nullptr) owner.fField = Adopt(inProxy->RetainDBZqField(inField));
    return owner;
}

bool GetComment(const PropertyOwner& inOwner, VString& outComment) {
    outComment.Clear();
    if (!inOwner) return false;
    VRefPtr<VValueBag> extra = Adopt(inOwner.Retain());
    VRefPtr<VValueBag> comment = extra ? Adopt(extra->RetainUniqueElementWithAttribute(
                                             DBZqBagKeys::comment, DBZqBagKeys::format, VString("rtf")))
                                       : VRefPtr<VValueBag>();
    if (!comment) return false;
    comment->GetAttribute(VValueBag::CDataAttributeName(), outComment);
    return true;
}

// Sets the text of the comment of that format, adding the element when there is none.
void PutComment(VValueBag& ioBag, const char* inFormat, const VString& inText) {
    const VString format(inFormat);
    VRefPtr<VValueBag> comment =
        Adopt(ioBag.RetainUniqueElementWithAttribute(DBZqBagKeys::comment, DBZqBagKeys::format, format));
    if (!comment) {
        comment = Adopt(new VValueBag);
        comment->SetAttribute(DBZqBagKeys::format, format);
        ioBag.AddElement(DBZqBagKeys::comment, comment.Get());
    }
    comment->SetAttribute(VValueBag::CDataAttributeName(), inText);
}

void SetComment(const PropertyOwner& inOwner, const VString& inRTF, const VString& inText) {
    if (!inOwner) return;
    VRefPtr<VValueBag> extra = Adopt(inOwner.Retain());
    VRefPtr<VValueBag> bag = Adopt(extra ? new VValueBag(*extra) : new VValueBag);
    // Each form is written as soon as it is in the bag, so that a failure between the two
    // writes still leaves the styled form stored.
    PutComment(*bag, "rtf", inRTF);
    inOwner.Write(bag.Get());
    PutComment(*bag, "text", inText);
    inOwner.Write(bag.Get());
}

// A form name stored under the key, or removed when empty.
void PutFormName(VValueBag& ioBag, const DBZqBagKeys::StringKey& inKey, const VString* inName) {
    if (inName == nullptr) return;
    if (inName->EqualToStringRaw(inKey.GetDefault()))
        ioBag.RemoveAttribute(inKey);
    else
        ioBag.SetAttribute(inKey, *inName);
}

// Who holds the lock, as the holder's bag tells it.
VString Holder(const VValueBag* inHolder) {
    VString user = DBZqBagKeys::user_name.Get(inHolder);
    VString task = DBZqBagKeys::task_name.Get(inHolder);
    if (!user.IsEmpty() && !task.IsEmpty()) user.AppendString(VString(" - "));
    user.AppendString(task);
    return user;
}

}  // namespace

// ---- comments

bool GetTableComment(const VDBZqTableProxy* inProxy, VString& outComment) {
    return GetComment(TableOwner(inProxy), outComment);
}

bool GetFieldComment(const VDBZqTableProxy* inProxy, int16_t inField, VString& outComment) {
    return GetComment(FieldOwner(inProxy, inField), outComment);
}

void SetTableComment(const VDBZqTableProxy* inProxy, const VString& inRTF, const VString& inText, CDBZqBaseContext*) {
    SetComment(TableOwner(inProxy), inRTF, inText);
}

void SetFieldComment(const VDBZqTableProxy* inProxy, int16_t inField, const VString& inRTF, const VString& inText,
                     CDBZqBaseContext*) {
    SetComment(FieldOwner(inProxy, inField), inRTF, inText);
}

// ---- default forms

VString GetTableDefaultFormName(const VDBZqTableProxy* inProxy, bool inInput) {
    VString name;
    if (inProxy == nullptr) return name;
    const VZqDatabase* database = inProxy->GetDatabase();
    if (database != nullptr && database->IsProject()) {
        VRefPtr<CDBZqTable> table = Adopt(inProxy->RetainDBZqTable());
        VRefPtr<VValueBag> extra = table ? Adopt(table->RetainExtraProperties()) : VRefPtr<VValueBag>();
        return (inInput ? DBZqBagKeys::input_form : DBZqBagKeys::output_form).Get(extra.Get());
    }
    auto* list = dynamic_cast<VFormList_resource*>(database != nullptr ? database->GetTableFormList(inProxy) : nullptr);
    if (list == nullptr) return name;
    const int32_t number = inInput ? list->GetDefaultInputFormID() : list->GetDefaultOutputFormID();
    VRefPtr<VFormInfo> info = number != 0 ? Adopt(list->RetainFormInfo(number)) : VRefPtr<VFormInfo>();
    if (info) info->GetName(name);
    return name;
}

bool SetTableDefaultFormNames(const VDBZqTableProxy* inProxy, const VString* inOutputForm, const VString* inInputForm) {
    if (inProxy == nullptr) return false;
    const VZqDatabase* database = inProxy->GetDatabase();
    if (database == nullptr || !database->IsProject()) {
        auto* list = dynamic_cast<VFormList_resource*>(database != nullptr ? database->GetTableFormList(inProxy) : nullptr);
        if (list == nullptr) return false;
        int32_t output = inOutputForm != nullptr ? list->GetFormIDFromName(*inOutputForm) : 0;
        int32_t input = inInputForm != nullptr ? list->GetFormIDFromName(*inInputForm) : 0;
        return list->SetDefaultForms(inOutputForm != nullptr ? &output : nullptr, inInputForm != nullptr ? &input : nullptr);
    }

    VRefPtr<CDBZqTable> table = Adopt(inProxy->RetainDBZqTable());
    if (!table) return false;
    VRefPtr<CDBZqManager> manager = Adopt(CDBZqManager::RetainManager());
    VRefPtr<CDBZqContext> context = manager ? Adopt(manager->NewContext(nullptr, nullptr, true)) : VRefPtr<CDBZqContext>();
    VRefPtr<CDBZqBaseContext> baseContext =
        context ? Adopt(context->RetainBaseContext(table->GetOwner())) : VRefPtr<CDBZqBaseContext>();
    if (!baseContext) return false;
    VRefPtr<CDBZqTable> locked = Adopt(AcquireTable(baseContext.Get(), inProxy, 0, kTableLockTryAndTell, nullptr));
    if (!locked) return false;
    VRefPtr<VValueBag> extra = Adopt(table->RetainExtraProperties());
    VRefPtr<VValueBag> bag = Adopt(extra ? new VValueBag(*extra) : new VValueBag);
    PutFormName(*bag, DBZqBagKeys::output_form, inOutputForm);
    PutFormName(*bag, DBZqBagKeys::input_form, inInputForm);
    const bool written = table->SetExtraProperties(bag.Get()) == VE_OK;
    baseContext->UnlockTableDefinition(locked.Get());
    return written;
}

// ---- design lock

CDBZqTable* AcquireTable(CDBZqBaseContext* inContext, const VDBZqTableProxy* inProxy, uint8_t, int32_t inStyle, void*) {
    if (inContext == nullptr || inProxy == nullptr) return nullptr;
    VRefPtr<CDBZqTable> table = Adopt(inProxy->RetainDBZqTable());
    if (!table) return nullptr;
    VRefPtr<VValueBag> holder = Adopt(new VValueBag);
    if (inContext->LockTableDefinition(table.Get(), inStyle == kTableLockWait, holder.Get())) return table.Forget();
    if (inStyle == kTableLockTryAndTell) {
        VString name;
        GetDecoratedTableName(inProxy, name);
        VString header = gs(VString("LOCKED_CS_Table"), "The table is being edited by another user:");
        header.AppendUniChar(u' ');
        header.AppendString(name);
        VString body = gs(VString("LOCKED_CS_ExplainCantEdit"), "You cannot change it until it is released.");
        const VString who = Holder(holder.Get());
        if (!who.IsEmpty()) {
            body.AppendString(VString(" ("));
            body.AppendString(who);
            body.AppendUniChar(u')');
        }
        // Whatever the user answers, the table stays locked elsewhere.
        int32_t response = 0;
        XMacSystem::DisplayNotification(header, body, 0, &response);
    }
    return nullptr;
}
