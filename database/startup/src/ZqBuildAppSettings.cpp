#include "ZqBuildAppSettings.h"

#include <mutex>

#include "nuxo/IXMLDomWrapper.h"
#include "nuxo/VErrorBase.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VMemoryBuffer.h"

using namespace nuxo;

namespace {

bool Named(VXMLDOMElement_opaque* inElement, const char* inName) {
    VString name;
    IXMLDomWrapper::GetNodeElementName(inElement, name);
    return name.EqualToStringRaw(VString(inName));
}

VXMLDOMElement_opaque* FirstChildElement(VXMLDOMElement_opaque* inParent, const char* inName) {
    VXMLDOMNode_opaque* node = IXMLDomWrapper::GetNodeFromNodeElement(inParent);
    const int32_t count = IXMLDomWrapper::GetNumberOfChildrenNodes(node);
    for (int32_t i = 0; i < count; ++i) {
        VXMLDOMElement_opaque* element = IXMLDomWrapper::GetNodeElement(IXMLDomWrapper::GetChildNode(node, i));
        if (element != nullptr && Named(element, inName)) return element;
    }
    return nullptr;
}

std::u16string KeyOf(const VString& inText) { return std::u16string(inText.GetCPointer(), size_t(inText.GetLength())); }

std::mutex sSettingsLock;
VBuildAppSettings sSettings;

}  // namespace

bool VInfoPlist::LoadFromBytes(const void* inBytes, size_t inCount) {
    fValues.clear();
    VXMLDOMNode_opaque* document = nullptr;
    {
        StErrorContextInstaller quiet(false, true);
        document = IXMLDomWrapper::CreateNodeDocumentFromBuffer(inBytes, VSize(inCount));
    }
    if (document == nullptr) return false;
    VXMLDOMElement_opaque* root = IXMLDomWrapper::GetRootNodeElement(document);
    VXMLDOMElement_opaque* dict = root != nullptr && Named(root, "plist") ? FirstChildElement(root, "dict") : nullptr;
    const bool ok = dict != nullptr;
    if (ok) {
        VXMLDOMNode_opaque* node = IXMLDomWrapper::GetNodeFromNodeElement(dict);
        const int32_t count = IXMLDomWrapper::GetNumberOfChildrenNodes(node);
        for (int32_t i = 0; i < count; ++i) {
            VXMLDOMElement_opaque* key = IXMLDomWrapper::GetNodeElement(IXMLDomWrapper::GetChildNode(node, i));
            if (key == nullptr || !Named(key, "key")) continue;
            VString name;
            IXMLDomWrapper::GetNodeElementValueString(key, name);
            for (int32_t j = i + 1; j < count; ++j) {
                VXMLDOMElement_opaque* value = IXMLDomWrapper::GetNodeElement(IXMLDomWrapper::GetChildNode(node, j));
                if (value == nullptr || !Named(value, "string")) continue;
                VString text;
                IXMLDomWrapper::GetNodeElementValueString(value, text);
                // A key named twice keeps its first value, as a reader walking from the top would.
                fValues.emplace(KeyOf(name), text);
                break;
            }
        }
    }
    IXMLDomWrapper::ReleaseNode(document);
    return ok;
}

bool VInfoPlist::LoadFromFile(const VFile& inFile) {
    fValues.clear();
    StErrorContextInstaller quiet(false, true);
    VMemoryBuffer<> content;
    if (!inFile.Exists() || inFile.GetContent(content) != VE_OK) return false;
    return LoadFromBytes(content.GetDataPtr(), size_t(content.GetDataSize()));
}

bool VInfoPlist::GetText(const VString& inKey, VString& outText) const {
    auto found = fValues.find(KeyOf(inKey));
    if (found == fValues.end()) {
        outText.Clear();
        return false;
    }
    outText = found->second;
    return true;
}

bool VInfoPlist::HasKey(const VString& inKey) const { return fValues.count(KeyOf(inKey)) != 0; }

int32_t VInfoPlist::GetLong(const VString& inKey, int32_t inDefault) const {
    VString text;
    return GetText(inKey, text) ? text.GetLong() : inDefault;
}

bool VInfoPlist::GetBool(const VString& inKey, bool inDefault) const {
    VString text;
    return GetText(inKey, text) ? text.GetBoolean() != 0 : inDefault;
}

VError VBuildAppSettings::ReadFrom(const VInfoPlist& inPlist) {
    VError result = VE_OK;
    fBuiltClient = inPlist.GetText(VString("BuildHardLink"), fHardLink);
    fReadOnly = inPlist.GetBool(VString("com.Zq.BuildApp.ReadOnlyApp"), false);
    if (fBuiltClient) {
        fLookupMode = eDataLookup_InDbStruct;
    } else {
        VString mode;
        const bool given = inPlist.GetText(VString("com.Zq.BuildApp.LastDataPathLookup"), mode);
        fLookupMode = fReadOnly ? eDataLookup_ByAppName : eDataLookup_InDbStruct;
        bool accepted = !given;
        if (given && mode.EqualToStringRaw(VString("ByAppName"))) {
            fLookupMode = eDataLookup_ByAppName;
            accepted = true;
        } else if (given && mode.EqualToStringRaw(VString("ByAppPath"))) {
            fLookupMode = eDataLookup_ByAppPath;
            accepted = true;
        } else if (given && mode.EqualToStringRaw(VString("InDbStruct")) && !fReadOnly) {
            fLookupMode = eDataLookup_InDbStruct;
            accepted = true;
        }
        if (!accepted) {
            result = MakeNuxoError(4);
            const VString text("Invalid datafile path storage/lookup mode");
            _ThrowError(result, &text);
        }
    }
    fServerSelectionAllowed = inPlist.GetBool(VString("com.Zq.BuildApp.ServerSelectionAllowed"), false);
    inPlist.GetText(VString("BuildName"), fBuildName);
    if (!inPlist.GetText(VString("PublishName"), fPublishName)) fBuiltClient = false;
    fRangeVersMin = inPlist.GetLong(VString("BuildRangeVersMin"), fRangeVersMin);
    fRangeVersMax = inPlist.GetLong(VString("BuildRangeVersMax"), fRangeVersMax);
    fCurrentVers = inPlist.GetLong(VString("BuildCurrentVers"), fCurrentVers);
    fNoQueryForUpgrade = inPlist.GetBool(VString("NoQueryForUpgrade"), false);
    // Built applications of either spelling of the product's name carry the key.
    fDataless = inPlist.GetBool(VString("com.zq.BuildApp.dataless"), false) ||
                inPlist.GetBool(VString("com.Zq.BuildApp.dataless"), false);
    fHasBuildDataPath = inPlist.GetText(VString("BuildDataPath"), fBuildDataPath);
    fHasCacheFolderName = inPlist.GetText(VString("BuildCacheFolderNameClient"), fCacheFolderName);
    const int32_t conversion = inPlist.GetLong(VString("DataFileConversionMode"), 0);
    fDataConversionMode = conversion == 1 || conversion == 2 ? conversion : 0;
    return result;
}

const VBuildAppSettings& GetBuildAppSettings() {
    std::lock_guard<std::mutex> lock(sSettingsLock);
    return sSettings;
}

void SetBuildAppSettings(const VBuildAppSettings& inSettings) {
    std::lock_guard<std::mutex> lock(sSettingsLock);
    sSettings = inSettings;
}
