// What code runs: one unit of code of a database (a project method, a form or form object method,
// a trigger, a database method, a class or a function of a class, the formulas of the page tag
// parser), by kind, method identifier and database, without its text. Frames of the call chain
// keep one, error reports show its label. The kinds live in the database module, which knows
// catalogues, tables and forms; the language sees this base and, where it runs a method by name
// without the database module (its own tests), the plain method descriptor below.
#pragma once

#include <cstdint>

#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

class ILanguageDatabase;
class VDBZqTableProxy;
class VZqDatabase;
class VFormInfo;
class VMethodPath;
class VZqTokens;
namespace nuxo {
class VJSONObject;
class VJSONValue;
class VStream;
}  // namespace nuxo

class VCodeDescriptor : public nuxo::VObject, public nuxo::IRefCountable {
public:
    // Kinds of code (4 and 8 are not used).
    enum ECodeType : int32_t {
        kProjectMethod = 1,
        kFormObjectMethod = 2,
        kFormMethod = 3,
        kDatabaseMethod = 5,
        kExecuteOnServer = 6,
        kTrigger = 7,
        kFormula = 9,
        kClassFunction = 10,
        kClass = 11,
    };
    // The readable name of a kind ("projectMethod" ...), null for a kind without one.
    static const char* GetReadableKindName(int32_t kind);

    ILanguageDatabase* GetDatabase() const { return fDatabase; }
    void SetDatabase(ILanguageDatabase* database) { fDatabase = database; }
    int32_t GetKind() const { return fKind; }
    void SetKind(int32_t kind) { fKind = kind; }
    int32_t GetMethodID() const { return fMethodID; }
    void SetMethodID(int32_t id) { fMethodID = id; }

    virtual int32_t GetIconID() const { return 871; }
    virtual void GetLabelString(nuxo::VString& outLabel, bool decorated) const = 0;
    virtual bool IsCompilerMethod() const { return false; }
    virtual void GetEditorWindowTitle(nuxo::VString& outTitle) const { outTitle.Clear(); }
    virtual VDBZqTableProxy* GetAssociatedTable() const { return nullptr; }
    // Whether the current user may edit the code: the database decides, false without one.
    virtual bool IsEditionAllowed() const;
    // Whether the debugger may keep the unit's breakpoints.
    virtual bool SupportsPersistency() const { return true; }
    virtual bool BelongsToForm(int32_t) const { return false; }
    // Retained, or null.
    virtual VFormInfo* RetainFormInfo() const { return nullptr; }
    // The stream form after the kind (see the database module's code descriptors); an error code.
    virtual nuxo::VError ReadFromStream(nuxo::VStream& stream, int32_t version) = 0;
    virtual nuxo::VError WriteToStream(nuxo::VStream& stream) const = 0;
    // Resolves what is read lazily (a method's name, a form's name); true when the unit is known.
    virtual bool Validate() const { return fDatabase != nullptr; }
    virtual bool GetMethodPath(VMethodPath& outPath) const = 0;
    // The unit to open in an editor for a line of this one (the line is brought along), retained;
    // with another descriptor, null unless both name the same unit.
    virtual VCodeDescriptor* RetainCodeDescriptorForEdition(int32_t* ioLine, const VCodeDescriptor* other,
                                                            const VZqTokens* tokens) const;
    // The unit that a breakpoint on a line of this one stops in, retained.
    virtual VCodeDescriptor* RetainCodeDescriptorForBreakpoint(int32_t* ioLine, const VZqTokens* tokens) const;
    // Names the same unit as the other, which is of the same kind.
    virtual bool DoMatch(const VCodeDescriptor& other) const = 0;
    virtual void DoLoadFromJSON(const nuxo::VJSONObject&) {}
    virtual void DoSaveToJSON(nuxo::VJSONObject&, bool /*readable*/) const {}

    // Same kind, identifier and database, after both were validated.
    bool IsEqual(const VCodeDescriptor& other) const;

    // ---- defined by the database module, which knows the kinds
    // An empty descriptor of the kind (count 1, kind field 0), null for a kind without class.
    static VCodeDescriptor* NewCodeDesc(int32_t kind);
    // A new descriptor from the form SaveToJSON writes when not readable, or null.
    static VCodeDescriptor* CreateFromJSON(VZqDatabase* database, const nuxo::VJSONValue& value);
    // The 16-bit kind, then the descriptor's stream form; the stream's error code.
    static nuxo::VError WriteCodeDescToStream(nuxo::VStream& stream, const VCodeDescriptor* descriptor);
    // A new descriptor (none for a kind without class) and the stream's error code.
    static nuxo::VError ReadCodeDescFromStream(nuxo::VStream& stream, int32_t version, VCodeDescriptor** outDescriptor);
    // A JSON object: "type", "database" for a component's unit, then the kind's keys.
    void SaveToJSON(nuxo::VJSONValue& outValue, bool readable) const;
    // "methodPath": the unit's file as the database's named file systems reach it.
    void SaveMethodPathToJSON(nuxo::VJSONObject& object) const;
    // The identifier from "methodPath" (of a function of the file when a name is given).
    void LoadMethodPathFromJSON(const nuxo::VJSONObject& object, const nuxo::VString* functionName);

protected:
    VCodeDescriptor(ILanguageDatabase* database, int32_t kind, int32_t methodID)
        : fDatabase(database), fKind(kind), fMethodID(methodID) {}
    // The part every kind writes first: identifier, kind and the database's identifier.
    nuxo::VError _WriteBaseToStream(nuxo::VStream& stream) const;
    nuxo::VError _ReadBaseFromStream(nuxo::VStream& stream, int32_t version);

private:
    ILanguageDatabase* fDatabase;  // not retained
    int32_t fKind;
    int32_t fMethodID;
};

// A project method known by identifier and name, as the language makes it where the database has
// no descriptors of its own to give.
class VLanguageMethodDesc : public VCodeDescriptor {
public:
    VLanguageMethodDesc(ILanguageDatabase* database, int32_t methodID, const nuxo::VString& name)
        : VCodeDescriptor(database, kProjectMethod, methodID), fName(name) {}

    void GetLabelString(nuxo::VString& outLabel, bool) const override { outLabel = fName; }
    nuxo::VError ReadFromStream(nuxo::VStream&, int32_t) override { return 0; }
    nuxo::VError WriteToStream(nuxo::VStream&) const override { return 0; }
    bool GetMethodPath(VMethodPath&) const override { return false; }
    bool DoMatch(const VCodeDescriptor& other) const override;

private:
    nuxo::VString fName;
};
