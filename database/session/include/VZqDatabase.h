// The open database, as far as the session services built so far need it: its engine base, whether
// it is a project (with the project's compiled mode), and the user preferences where a project
// keeps what a binary database keeps in its engine base. The full object (catalogues, settings,
// resources, language root) replaces this class; the operations below keep their names.
#pragma once

#include "SettingsKeys.h"
#include "dbzq/CDBZqBase.h"
#include "dbzq/CDBZqContext.h"
#include "markfold/VPreferences.h"
#include "nuxo/IRefCountable.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VValueBag.h"

namespace nuxo {
class VIntlMgr;
}

// Database types and last opening modes.
enum EZqDatabaseType : int32_t {
    kZqDatabaseInterpretedOnly = 0,
    kZqDatabaseCompiledOnly = 1,
    kZqDatabaseBoth = 2,
    kZqDatabaseTypeUnknown = 3,
};
constexpr ECompilerLastOpeningMode kLastOpeningInterpreted = ECompilerLastOpeningMode(0);
constexpr ECompilerLastOpeningMode kLastOpeningCompiled = ECompilerLastOpeningMode(1);

class VZqDatabase : public nuxo::VObject, public nuxo::IRefCountable {
public:
    VZqDatabase() = default;
    ~VZqDatabase() override = default;

    // ---- what the database holds
    CDBZqBase* GetDBZqBase() const { return fBase.Get(); }
    void SetDBZqBase(CDBZqBase* inBase) { fBase.Set(inBase); }
    // A project database answers its project's compiled mode as its type.
    bool IsProject() const { return fIsProject; }
    void SetProject(bool inIsProject, int32_t inCompiledMode) {
        fIsProject = inIsProject;
        fProjectCompiledMode = inCompiledMode;
    }
    // The user preferences of a project (null when it has none); flushing writes them out.
    nuxo::VPreferences* GetUserPreferences() const { return fUserPreferences.Get(); }
    void SetUserPreferences(nuxo::VPreferences* inPreferences) { fUserPreferences.Set(inPreferences); }
    void FlushUserPreferences() {
        if (fUserPreferences) fUserPreferences->Save();
    }

    // ---- the parameter record's versions, the settings in force, where the structure lives
    // The record itself comes with its editing; until then the versions it holds are set here.
    bool HasParameterRecord() const { return fHasParameterRecord; }
    void SetParameterRecordVersions(int32_t inStructureVersion, int32_t inParameterVersion,
                                    uint16_t inCompatibilityVersion) {
        fHasParameterRecord = true;
        fStructureVersion = inStructureVersion;
        fParameterVersion = inParameterVersion;
        fRecordCompatibilityVersion = inCompatibilityVersion;
    }
    // 0 without a parameter record.
    int32_t GetStructureVersion() const { return fHasParameterRecord ? fStructureVersion : 0; }
    // A project's own; else the record's (0 read as 0x1800) when its parameter version is 25 or
    // more; else 0x1800.
    uint16_t GetCompatibilityVersion() const;
    void SetProjectCompatibilityVersion(uint16_t inVersion) { fProjectCompatibilityVersion = inVersion; }
    // The lowest level of the settings chain (null when it has none).
    nuxo::VPreferences* GetSettings() const { return fSettings.Get(); }
    void SetSettings(nuxo::VPreferences* inSettings) { fSettings.Set(inSettings); }
    bool IsRemote() const { return fIsRemote; }
    void SetRemote(bool inRemote) { fIsRemote = inRemote; }

    // ---- type, last opening mode and stored properties
    // With a null bag every key takes its default. A zero compiled stamp is never current.
    static int32_t GetDatabaseTypeFromBag(const nuxo::VValueBag* inBag, int32_t* outLastOpeningMode);
    int32_t GetType() const;
    int32_t GetLastOpeningMode() const;
    void SetLastOpeningMode(int32_t inMode);
    bool GetRemoteDebuggerAutoAttach() const;
    void SetRemoteDebuggerAutoAttach(bool inValue);
    void SetTimeAsMillisecondsInJSON(bool inValue);
    bool GetTimeAsMillisecondsInJSON() const { return fTimeAsMilliseconds; }
    // The engine's bags: retained (null without base or bag), copied (a new bag, empty when there
    // is nothing to copy), or replaced (a null bag or no base does nothing).
    nuxo::VValueBag* RetainExtraProperties() const;
    nuxo::VValueBag* CopyExtraProperties() const;
    void SetExtraProperties(const nuxo::VValueBag* inBag);
    nuxo::VValueBag* RetainDataFileExtraProperties() const;
    nuxo::VValueBag* CopyDataFileExtraProperties() const;
    void SetDataFileExtraProperties(const nuxo::VValueBag* inBag);

    // ---- process contexts
    // The database context of a process over the engine: the process's engine context is made
    // on first use (from the manager, with the UUID when given, local unless the flag says it
    // serves a remote peer) and reused after; the engine learns the process's number and name.
    // Null when the engine gives no context (the process then keeps none).
    CDBZqBaseContext* CreateBaseContext(nuxo::VRefPtr<CDBZqContext>& ioProcessEngineContext, int32_t inProcessNumber,
                                        const nuxo::VString& inProcessName, const nuxo::VUUID* inContextUUID,
                                        bool inFlag);
    // The international manager of a new language context (retained): the engine base's, else
    // that of the related base "_OpenDBZq_locally", else the calling task's.
    nuxo::VIntlMgr* RetainIntlMgrForLanguageContext() const;

protected:
    nuxo::VRefPtr<CDBZqBase> fBase;
    bool fIsProject = false;
    int32_t fProjectCompiledMode = 0;
    nuxo::VRefPtr<nuxo::VPreferences> fUserPreferences;
    bool fTimeAsMilliseconds = false;
    bool fHasParameterRecord = false;
    int32_t fStructureVersion = 0;
    int32_t fParameterVersion = 0;
    uint16_t fRecordCompatibilityVersion = 0;
    uint16_t fProjectCompatibilityVersion = 0x1800;
    nuxo::VRefPtr<nuxo::VPreferences> fSettings;
    bool fIsRemote = false;
};
