// Structure definition files and the engine bases made from them.
#include "StructureDefinition.h"

#include <cstring>

#include "CPseudoResContainer.h"
#include "ISecurityManager.h"
#include "ParamRecord.h"
#include "VZqCoreApplication.h"
#include "ZqBagXML.h"
#include "dbzq/DBZqBagKeys.h"
#include "dbzq/CDBZqManager.h"
#include "nuxo/VCollator.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VIntlMgr.h"
#include "nuxo/VScalars.h"
#include "nuxo/VTask.h"
#include "nuxo/VUUID.h"
#include "nuxo/VXMLBagHandler.h"
#include "nuxo/VXMLParser.h"
#include "nuxo/XMacSystem.h"

using namespace nuxo;

namespace {


void Alert(const char* inKey, const char* inDefault) {
    XMacSystem::DisplayNotification(VString("Zq"), LocalizeString(VString(inKey), inDefault), 0, nullptr);
}

bool BoolAttribute(const VValueBag* inBag, const StPackedDictionaryKey& inKey) {
    VBoolean value;
    return inBag != nullptr && inBag->GetAttribute(inKey, value) && value.GetBoolean() != 0;
}

// The definition's UUID, or a new one (the flag tells which).
VUUID DefinitionUUID(const VValueBag* inDefinition, bool& outGenerated) {
    VString text;
    VUUID uuid;
    outGenerated = !(inDefinition != nullptr && inDefinition->GetAttribute(DBZqBagKeys::uuid, text) && VUUID::IsUUIDString(text));
    if (outGenerated)
        uuid.Regenerate();
    else
        uuid.FromString(text);
    return uuid;
}

}  // namespace

void ResetFieldEnumerations(VValueBag& ioDefinition) {
    VBagArray* tables = ioDefinition.GetElements(DBZqBagKeys::table);
    for (VIndex t = 1; tables != nullptr && t <= tables->GetCount(); ++t) {
        VBagArray* fields = tables->GetNth(t)->GetElements(DBZqBagKeys::field);
        for (VIndex f = 1; fields != nullptr && f <= fields->GetCount(); ++f) {
            VBagArray* extras = fields->GetNth(f)->GetElements(DBZqBagKeys::field_extra);
            if (extras != nullptr && extras->GetCount() == 1) {
                int32_t none = -1;
                extras->GetNth(1)->SetAttribute(DBZqBagKeys::enumeration_id, VLong(&none, false));
            }
        }
    }
}

VValueBag* CreateBagFromFromXMLDefinitionFile(const IFile* inFile, VFolder* inDTDFolder) {
    if (inFile == nullptr || !inFile->Exists()) return nullptr;
    auto* bag = new VValueBag;
    bool parsed;
    {
        StErrorContextInstaller quiet(false, true);
        VXMLParser parser;
        if (inDTDFolder != nullptr && inDTDFolder->Exists())
            parser.SetEntitiesLocalFolder(VString(kZqDTDPublicLocation), inDTDFolder);
        VXMLBagHandler_UniqueElement root(bag, VString("base"));
        parsed = parser.Parse(inFile, &root, kXMLParseNeverValidate);
    }
    if (!parsed) {
        bag->Release();
        Alert("XmlStruct_FailedToParseDefinition", "The structure definition cannot be read.");
        return nullptr;
    }
    return bag;
}

uint8_t CollatorOptionsForDefinition(const VValueBag* inDefinition, DialectCode inDialect) {
    uint8_t options = 1;
    if (BoolAttribute(inDefinition, DBZqBagKeys::collator_ignores_middle_wildchar)) options += 2;
    if (BoolAttribute(inDefinition, DBZqBagKeys::consider_only_dead_chars_for_keywords)) options += 32;
    if (inDialect == 1041) options += 0x5C;  // Japanese
    return options;
}

VIntlMgr* CreateIntlMgrForDatabase(const VValueBag* inDefinition, DialectCode inPreferredDialect) {
    DialectCode dialect = VIntlMgr::ResolveDialectCode(inPreferredDialect);
    VString locale;
    if (inDefinition != nullptr && inDefinition->GetAttribute(DBZqBagKeys::collation_locale, locale) && !locale.IsEmpty()) {
        DialectCode fromLocale = DC_SYSTEM;
        if (VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(locale, fromLocale) && fromLocale != DC_SYSTEM)
            dialect = fromLocale;
    }
    VIntlMgr* manager;
    {
        StErrorContextInstaller quiet(false, true);
        manager = VIntlMgr::Create(dialect, dialect, CollatorOptionsForDefinition(inDefinition, dialect));
    }
    if (manager == nullptr) {
        manager = VTask::GetCurrentIntlManager();
        if (manager != nullptr) manager->Retain();
    }
    return manager;
}

CDBZqBase* CreateDBZqBaseForProject(const IFile* inCatalogue, const VString& inProjectName,
                                   DialectCode inPreferredDialect, bool* outUUIDGenerated) {
    if (outUUIDGenerated != nullptr) *outUUIDGenerated = false;
    VRefPtr<VValueBag> definition;
    if (inCatalogue != nullptr && inCatalogue->Exists()) {
        definition = VRefPtr<VValueBag>::Adopt(CreateBagFromFromXMLDefinitionFile(inCatalogue));
        if (!definition) return nullptr;
    }
    bool generated = false;
    VUUID uuid = DefinitionUUID(definition.Get(), generated);
    if (outUUIDGenerated != nullptr) *outUUIDGenerated = generated;
    VRefPtr<VIntlMgr> intl = VRefPtr<VIntlMgr>::Adopt(CreateIntlMgrForDatabase(definition.Get(), inPreferredDialect));
    VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    if (!manager) return nullptr;
    CDBZqBase* base = manager->CreateMemoryBase(intl.Get(), uuid, inProjectName);
    if (base != nullptr && definition) {
        bool failed;
        {
            StErrorContextInstaller quiet(false, true);
            VBagArray* extras = definition->GetElements(DBZqBagKeys::base_extra);
            if (extras != nullptr && extras->GetCount() == 1) base->SetExtraProperties(extras->GetNth(1));
            failed = base->CreateElementsFromBag(*definition, dynamic_cast<const VFile*>(inCatalogue)) != VE_OK;
        }
        // The base stays usable with what could be built.
        if (failed) Alert("XmlStruct_FailedToCreateElements", "Some elements of the structure could not be created.");
    }
    return base;
}

CDBZqBase* CreateDBZqBaseForStructureFile(const VFile& inFile, uint32_t inFlags, VError* outError,
                                          EDBZqFileAccess inAccess) {
    VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    if (!manager) return nullptr;
    return manager->OpenBase(inFile, inFlags, outError, inAccess);
}

bool CreateDatabaseStructureFromDefinition(const VFile& inNewStructure, const VFile* inDefinition,
                                           DialectCode inPreferredDialect, bool inEngineOption) {
    VRefPtr<CDBZqManager> manager = VRefPtr<CDBZqManager>::Adopt(CDBZqManager::RetainManager());
    if (!manager) return false;
    VRefPtr<VValueBag> definition, analysed;
    bool generated = false;
    VUUID uuid;
    if (inDefinition != nullptr) {
        definition = VRefPtr<VValueBag>::Adopt(CreateBagFromFromXMLDefinitionFile(inDefinition));
        if (definition) {
            analysed = VRefPtr<VValueBag>::Adopt(manager->AnalyseDefinition(definition.Get()));
            ResetFieldEnumerations(*definition);
            uuid = DefinitionUUID(definition.Get(), generated);
        }
    }
    if (uuid.GetBuffer().IsZero()) uuid.Regenerate();
    VRefPtr<VIntlMgr> intl = VRefPtr<VIntlMgr>::Adopt(CreateIntlMgrForDatabase(definition.Get(), inPreferredDialect));
    VError err = VE_OK;
    VRefPtr<CDBZqBase> base = VRefPtr<CDBZqBase>::Adopt(manager->CreateStructureFile(
        inNewStructure, inEngineOption ? 2 : 0, intl.Get(), analysed.Get(), uuid, &err));
    if (!base) return false;
    bool result = true;
    if (definition) {
        bool failed;
        {
            StErrorContextInstaller quiet(false, true);
            failed = base->CreateElementsFromBag(*definition, inDefinition) != VE_OK;
        }
        if (failed) {
            Alert("XmlStruct_FailedToCreateElements", "Some elements of the structure could not be created.");
            result = false;
        }
    } else if (inDefinition != nullptr) {
        result = false;  // the definition could not be read; the empty structure stays
    }
    base->Close();
    return result;
}

bool SetNewBasePrefs(CPseudoResContainer* inContainer) {
    if (inContainer == nullptr) return false;
    uint8_t record[kZqParamFixedSize] = {};
    auto put32 = [&record](int32_t offset, uint32_t value) { std::memcpy(record + offset, &value, sizeof value); };
    put32(kZqParamOffsetMagic, kZqParamMagic);
    put32(kZqParamOffsetStructureVersion, 26);
    put32(kZqParamOffsetParameterVersion, 26);
    std::memcpy(record + kZqParamOffsetCompatibility, &progvers, sizeof progvers);
    put32(60, 8080);  // the web server's port
    record[64] = 1;
    record[65] = 1;
    for (int32_t offset : {78, 79, 80, 81}) record[offset] = 1;
    record[kZqParamOffsetComponentMark] = 1;
    bool result = inContainer->AddResData(record, kZqParamFixedSize, kZqParamResourceType, 0, nullptr, nullptr, true) == 0;
    VRefPtr<ISecurityManager> security = VRefPtr<ISecurityManager>::Adopt(ISecurityManager::Create(inContainer));
    if (security) {
        security->InitAsDefaults();
        security->Validate();
    }
    const uint8_t none[4] = {};
    result = inContainer->AddResData(none, 4, MakeOsType("LIBA"), 0, nullptr, nullptr, true) == 0 && result;
    result = inContainer->AddResData(none, 1, MakeOsType("LiHe"), 0, nullptr, nullptr, true) == 0 && result;
    return result;
}
