// Preference stores and their file documents. A store's bag is read once at creation and kept;
// only Save writes it, and only when a change marked it modified.
#include "markfold/VPreferences.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "nuxo/StStringConverter.h"
#include "nuxo/VErrorContext.h"
#include "nuxo/VFile.h"
#include "nuxo/VFolder.h"
#include "nuxo/VLogger.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VXMLBagHandler.h"

namespace nuxo {

namespace {

std::string PosixPath(const VFile& file) {
    VString path;
    file.GetPathRef().GetPosixPath(path);
    StStringConverter<char> bytes(path, VTC_UTF_8);
    return std::string(static_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

// Through the process logger when there is one, else on stderr: a damaged preferences file must
// be visible, but is no reason to stop.
void Warn(const VString& message) {
    VProcess* process = VProcess::Get();
    if (process != nullptr && process->GetLogger() != nullptr) {
        process->GetLogger()->LogMessage(EML_Warning, message, VString("preferences"));
        return;
    }
    StStringConverter<char> bytes(message, VTC_UTF_8);
    std::fprintf(stderr, "WARN %.*s\n", int(bytes.GetSize()), static_cast<const char*>(bytes.GetData()));
}

// What tells that the file changed: every whole-file write makes a new file (a new inode), and
// another writer may write in place (a new time or size).
VFilePreferencesDelegate::Identity FileIdentity(const VFile& file) {
    struct stat info {};
    if (::stat(PosixPath(file).c_str(), &info) != 0) return {};
    return {true, uint64_t(info.st_ino), int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            int64_t(info.st_size)};
}

}  // namespace

// ---- file delegate

VFilePreferencesDelegate::VFilePreferencesDelegate(VFile* file) : fFile(file) { fFile->Retain(); }

VFilePreferencesDelegate::~VFilePreferencesDelegate() { fFile->Release(); }

VValueBag* VFilePreferencesDelegate::DoReadPreferences() {
    VValueBag* bag = new VValueBag;
    fReadIdentity = FileIdentity(*fFile);
    fRead = true;
    if (!fFile->Exists()) return bag;
    VError err;
    {
        StErrorContextInstaller quiet(false, true);
        err = LoadBagFromXML(*fFile, VString(VPreferences::kRootElementName), *bag);
    }
    if (err != VE_OK) {
        bag->Destroy();
        VString path;
        fFile->GetPathRef().GetPosixPath(path);
        VString message("preferences file \"");
        message.AppendString(path);
        message.AppendString(VString("\" cannot be read; its settings are ignored"));
        Warn(message);
    }
    return bag;
}

VValueBag* VFilePreferencesDelegate::DoReadPreferencesIfNecessary() {
    if (fRead && FileIdentity(*fFile) == fReadIdentity) return nullptr;
    return DoReadPreferences();
}

bool VFilePreferencesDelegate::DoWritePreferences(const VValueBag& bag) {
    VRefPtr<VFolder> parent = VRefPtr<VFolder>::Adopt(fFile->RetainParentFolder());
    if (parent == nullptr || parent->CreateRecursive() != VE_OK) return false;
    VString text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    bag.DumpXML(text, VString(VPreferences::kRootElementName), true);
    StStringConverter<char> bytes(text, VTC_UTF_8);
    if (!bytes.IsOK()) return false;
    {
        // A failed write is answered, not reported: the caller decides.
        StErrorContextInstaller quiet(false, true);
        if (fFile->ReplaceContent(bytes.GetData(), bytes.GetSize()) != VE_OK) return false;
    }
    fReadIdentity = FileIdentity(*fFile);
    fRead = true;
    return true;
}

// ---- store

VPreferences::VPreferences(IPreferencesDelegate* delegate, VPreferences* parent)
    : fDelegate(delegate), fParent(parent), fBag(nullptr) {
    fDelegate->Retain();
    if (fParent != nullptr) fParent->Retain();
    fBag = fDelegate->DoReadPreferences();
    if (fBag == nullptr) fBag = new VValueBag;
}

VPreferences::~VPreferences() {
    fBag->Release();
    fDelegate->Release();
    if (fParent != nullptr) fParent->Release();
}

VPreferences* VPreferences::Create(VFile* file, VPreferences* parent) {
    if (file == nullptr) return nullptr;
    VFilePreferencesDelegate* delegate = new VFilePreferencesDelegate(file);
    VPreferences* preferences = new VPreferences(delegate, parent);
    delegate->Release();
    return preferences;
}

VFile* VPreferences::RetainDefaultPreferencesFile(const VString& extension) {
    VProcess* process = VProcess::Get();
    if (process == nullptr) return nullptr;
    VString name("Default.");
    name.AppendString(extension);
    return process->RetainFile(MakeOsType("RSRC"), name, 0);
}

bool VPreferences::IsModified() const {
    StLocker lock(&fLock);
    return fModified;
}

bool VPreferences::Save() {
    StLocker lock(&fLock);
    if (!fModified) return true;
    if (!fDelegate->DoWritePreferences(*fBag)) return false;
    fModified = false;
    return true;
}

bool VPreferences::Reload() {
    StLocker lock(&fLock);
    VValueBag* bag = fDelegate->DoReadPreferencesIfNecessary();
    if (bag == nullptr) return true;
    fBag->Release();
    fBag = bag;
    fModified = false;
    return true;
}

bool VPreferences::_GetOwn(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path,
                           VValueSingle& ioValue) const {
    StLocker lock(&fLock);
    const VValueBag* element = path.empty() ? fBag : fBag->GetUniqueElementByPath(path);
    return element != nullptr && element->GetAttribute(attribute, ioValue);
}

bool VPreferences::_GetText(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path,
                            VString& outText) const {
    return _GetValue<VString, VString>(attribute, path, outText);
}

void VPreferences::_SetAttribute(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path,
                                 const VValueSingle& value) {
    StLocker lock(&fLock);
    VValueBag* element = path.empty() ? fBag : fBag->GetElementByPathAndCreateIfDontExists(path);
    if (element == nullptr) return;
    element->SetAttribute(attribute, value);
    fModified = true;
}

void VPreferences::_RemoveAttribute(const StPackedDictionaryKey& attribute, const VValueBag::StKeyPath& path) {
    StLocker lock(&fLock);
    VValueBag* element = path.empty() ? fBag : fBag->GetUniqueElementByPath(path);
    if (element == nullptr || !element->AttributeExists(attribute)) return;
    element->RemoveAttribute(attribute);
    fModified = true;
}

bool VPreferences::_HasSpecializedAttribute(const StPackedDictionaryKey& attribute,
                                            const VValueBag::StKeyPath& path) const {
    VString ignored;
    for (const VPreferences* layer = this; layer != nullptr && layer->fParent != nullptr; layer = layer->fParent)
        if (layer->_GetOwn(attribute, path, ignored)) return true;
    return false;
}

VValueBag* VPreferences::RetainBag(const VString& path, bool create) {
    VValueBag::StKeyPath keys;
    VValueBag::GetKeysFromPath(path, keys);
    StLocker lock(&fLock);
    VValueBag* element = keys.empty() ? fBag
                         : create     ? fBag->GetElementByPathAndCreateIfDontExists(keys)
                                      : fBag->GetUniqueElementByPath(keys);
    if (element != nullptr) element->Retain();
    return element;
}

void VPreferences::AddOrReplaceSubElement(const VString& path, const StPackedDictionaryKey& elementName,
                                          const StPackedDictionaryKey& attributeName, const VString& attributeValue,
                                          VValueBag* bag, uint32_t) {
    if (bag == nullptr) return;
    VValueBag::StKeyPath keys;
    VValueBag::GetKeysFromPath(path, keys);
    StLocker lock(&fLock);
    VValueBag* parent = keys.empty() ? fBag : fBag->GetElementByPathAndCreateIfDontExists(keys);
    if (parent == nullptr) return;
    VBagArray* children = parent->GetElements(elementName);
    bool replaced = false;
    if (children != nullptr) {
        for (VIndex i = 1; i <= children->GetCount(); ++i) {
            VString value;
            if (children->GetNth(i)->GetAttribute(attributeName, value) && value.EqualToStringRaw(attributeValue)) {
                children->SetNth(bag, i);
                replaced = true;
                break;
            }
        }
    }
    if (!replaced) parent->AddElement(elementName, bag);
    fModified = true;
}

}  // namespace nuxo
