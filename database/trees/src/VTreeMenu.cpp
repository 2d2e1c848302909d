// Menus as trees, their stored forms, and the menu list of a database.
#include "VTreeMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CPseudoResContainer.h"
#include "CPseudoResManager.h"
#include "LegacyHandles.h"
#include "VZqDatabase.h"
#include "VZqProject.h"
#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONImporter.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VPtrStream.h"
#include "nuxo/VScalars.h"
#include "nuxo/VValueBag.h"

using namespace nuxo;

namespace {

namespace MenuBagKeys {
const StPackedDictionaryKey kMenuItem("MenuItem");
const StPackedDictionaryKey kMenu("Menu");
const StPackedDictionaryKey kCustomDataLong("CustomDataLong");
const StPackedDictionaryKey kCustomData("CustomData");
const StPackedDictionaryKey kString("String");
const StPackedDictionaryKey kFontName("FontName");
const StPackedDictionaryKey kFontSize("FontSize");
const StPackedDictionaryKey kFontStyle("FontStyle");
const StPackedDictionaryKey kToolbarIconID("ToolbarIconID");
}  // namespace MenuBagKeys

constexpr uint32_t kBarListType = MakeOsType("LIBA");
constexpr uint32_t kBarType = MakeOsType("BAZq");
constexpr uint32_t kMenuType = MakeOsType("MENZ");

VLong Long(int32_t inValue) {
    VLong number;
    number.FromLong(inValue);
    return number;
}

int32_t BagLong(const VValueBag& inBag, const StPackedDictionaryKey& inKey) {
    VLong value;
    return inBag.GetAttribute(inKey, value) ? value.GetLong() : 0;
}

const VValueBag* FirstElement(const VValueBag& inBag, const StPackedDictionaryKey& inKey) {
    const VBagArray* elements = inBag.GetElements(inKey);
    return elements != nullptr && elements->GetCount() > 0 ? elements->GetNth(1) : nullptr;
}

// JSON numbers truncated toward zero into 32 bits; NaN gives 0.
int32_t JSONLong(const VJSONValue& inValue) {
    const double number = inValue.GetNumber();
    if (std::isnan(number)) return 0;
    return int32_t(std::trunc(std::clamp(number, double(INT32_MIN), double(INT32_MAX))));
}

bool WriteBag(CPseudoResContainer* inContainer, const VValueBag& inBag, uint32_t inType, int32_t inNumber) {
    VPtrStream stream;
    if (stream.OpenWriting() != VE_OK) return false;
    const VError written = inBag.WriteToStream(&stream);
    if (stream.CloseWriting() != VE_OK || written != VE_OK || stream.GetDataSize() > size_t(INT32_MAX)) return false;
    return inContainer->AddResData(stream.GetDataPtr(), int32_t(stream.GetDataSize()), inType, inNumber, nullptr, nullptr,
                                   true) == kResOK;
}

bool ReadBag(const Handle inData, VValueBag& outBag) {
    if (inData == nullptr || *inData == nullptr || GetHandleSize(inData) <= 0) return false;
    VConstPtrStream stream(*inData, VSize(GetHandleSize(inData)));
    if (stream.OpenReading() != VE_OK) return false;
    const VError read = outBag.ReadFromStream(&stream);
    stream.CloseReading();
    return read == VE_OK;
}

}  // namespace

// ---- items

VTreeMenuItem::VTreeMenuItem(VZqDatabase* inDatabase) : fItem(new VTreeItem(inDatabase)) {}

VTreeMenuItem::VTreeMenuItem(VTreeItem* inItem) : fItem(inItem) { fItem->Retain(); }

VTreeMenuItem::~VTreeMenuItem() { fItem->Release(); }

int32_t VTreeMenuItem::_Long(const char* inName, int32_t inDefault) const {
    int32_t value = inDefault;
    return fItem->GetCustomDataLong(inName, value) ? value : inDefault;
}

VString VTreeMenuItem::_Text(const char* inName) const {
    VString text;
    fItem->GetCustomDataString(inName, text);
    return text;
}

bool VTreeMenuItem::GetMenuItemSeparatorFlag() const { return _Long("Zq_separator", 0) == 1; }
void VTreeMenuItem::SetMenuItemSeparatorFlag(bool inSeparator) { fItem->SetCustomDataLong("Zq_separator", inSeparator ? 1 : 0); }
bool VTreeMenuItem::GetMenuItemEnable() const { return _Long("Zq_enable", 1) == 1; }
void VTreeMenuItem::SetMenuItemEnable(bool inEnabled) { fItem->SetCustomDataLong("Zq_enable", inEnabled ? 1 : 0); }
bool VTreeMenuItem::GetMenuItemCheckable() const { return _Long("Zq_checkable", 0) == 1; }
void VTreeMenuItem::SetMenuItemCheckable(bool inCheckable) { fItem->SetCustomDataLong("Zq_checkable", inCheckable ? 1 : 0); }
int32_t VTreeMenuItem::GetMenuItemChecked() const { return _Long("Zq_checked", kUnchecked); }
void VTreeMenuItem::SetMenuItemChecked(int32_t inValue) { fItem->SetCustomDataLong("Zq_checked", inValue); }
int32_t VTreeMenuItem::GetMenuItemStyle() const { return _Long("Zq_style", 0); }
void VTreeMenuItem::SetMenuItemStyle(int32_t inStyle) {
    fItem->SetCustomDataLong("Zq_style", inStyle);
    fItem->SetFontStyle(inStyle);
}
VString VTreeMenuItem::GetMenuItemKey() const { return _Text("Zq_key_string"); }
void VTreeMenuItem::SetMenuItemKey(const VString& inKey) {
    fItem->SetCustomDataString("Zq_key_string", inKey);
    fItem->SetCustomDataLong("Zq_key", 0);
}
VString VTreeMenuItem::GetMenuItemStandardActionName() const { return _Text("Zq_standard_action_name"); }
void VTreeMenuItem::SetMenuItemStandardActionName(const VString& inName) {
    fItem->SetCustomDataString("Zq_standard_action_name", inName);
}
int32_t VTreeMenuItem::GetDistantMenuID() const { return _Long("DistantChildrenID", 0); }
void VTreeMenuItem::SetDistantMenuID(int32_t inNumber) { fItem->SetCustomDataLong("DistantChildrenID", inNumber); }

void VTreeMenuItem::SaveToBag(VValueBag& outBag) const {
    outBag.SetAttribute(MenuBagKeys::kString, fItem->GetText());
    outBag.SetAttribute(MenuBagKeys::kFontName, fItem->GetFontName());
    outBag.SetAttribute(MenuBagKeys::kFontSize, Long(fItem->GetFontSize()));
    outBag.SetAttribute(MenuBagKeys::kFontStyle, Long(fItem->GetFontStyle()));
    outBag.SetAttribute(MenuBagKeys::kToolbarIconID, Long(fItem->GetIconID()));
    if (const VValueBag* custom = fItem->GetCustomData()) {
        VRefPtr<VValueBag> copy = VRefPtr<VValueBag>::Adopt(static_cast<VValueBag*>(custom->Clone()));
        outBag.AddElement(MenuBagKeys::kCustomData, copy.Get());
    }
}

void VTreeMenuItem::LoadFromBag(const VValueBag& inBag) {
    VString text, font;
    inBag.GetAttribute(MenuBagKeys::kString, text);
    inBag.GetAttribute(MenuBagKeys::kFontName, font);
    fItem->SetString(text);
    fItem->SetFont(font);
    fItem->SetFontSize(BagLong(inBag, MenuBagKeys::kFontSize));
    fItem->SetFontStyle(BagLong(inBag, MenuBagKeys::kFontStyle));
    fItem->SetIconID(BagLong(inBag, MenuBagKeys::kToolbarIconID));
    fItem->ReplaceCustomData(FirstElement(inBag, MenuBagKeys::kCustomData));
}

void VTreeMenuItem::LoadFromJSON(const VJSONValue& inValue) {
    if (!inValue.IsObject()) return;
    VString text;
    auto textOf = [&inValue, &text](const char* inName) {
        VJSONValue value = inValue.GetProperty(VString(inName));
        return value.IsString() && value.GetString(text) == VE_OK;
    };
    auto boolOf = [&inValue](const char* inName, bool& outValue) {
        VJSONValue value = inValue.GetProperty(VString(inName));
        if (value.IsBool()) outValue = value.GetBool();
        return value.IsBool();
    };
    if (textOf("title")) SetTitle(text);
    int32_t style = 0;
    if (textOf("fontStyle") && text.EqualToStringRaw(VString("italic"))) style += 2;
    if (textOf("fontWeight") && text.EqualToStringRaw(VString("bold"))) style += 1;
    if (textOf("textDecoration") && text.EqualToStringRaw(VString("underline"))) style += 4;
    if (style != 0) SetMenuItemStyle(style);
    bool flag = false;
    if (boolOf("isSeparator", flag)) SetMenuItemSeparatorFlag(flag);
    if (boolOf("enabled", flag)) SetMenuItemEnable(flag);
    if (textOf("state"))
        SetMenuItemChecked(text.EqualToStringRaw(VString("checked"))  ? kChecked
                           : text.EqualToStringRaw(VString("mixed")) ? kMixed
                                                                     : kUnchecked);
    if (textOf("method")) fItem->SetCustomDataString("Zq_proc_name", text);
    if (textOf("shortcutKey")) {
        SetMenuItemKey(text);
        int32_t modifiers = 0;
        if (boolOf("shortcutShift", flag) && flag) modifiers += 1;
        if (boolOf("shortcutAlt", flag) && flag) modifiers += 2;
        if (boolOf("shortcutAccel", flag) && flag) modifiers += 4;
        if (boolOf("shortcutControl", flag) && flag) modifiers += 8;
        fItem->SetCustomDataLong("Zq_modifiers", modifiers);
    }
    if (textOf("parameter")) fItem->SetCustomDataString("Zq_item_ref", text);
    if (textOf("action") && !text.IsEmpty()) SetMenuItemStandardActionName(text);
    VJSONValue link = inValue.GetProperty(VString("link"));
    if (link.IsNumber()) SetDistantMenuID(JSONLong(link));
}

// ---- menus

VTreeMenu::VTreeMenu(VZqDatabase* inDatabase) : fTree(new VTree(inDatabase)) {}

VTreeMenu::~VTreeMenu() { fTree->Release(); }

VTreeMenuItem* VTreeMenu::GetMenuItemAt(int32_t inIndex) const {
    VTreeItem* item = fTree->GetNthChild(inIndex - 1);
    return item != nullptr ? new VTreeMenuItem(item) : nullptr;
}

void VTreeMenu::AddMenuItem(VTreeMenuItem* inItem, int32_t inPosition) {
    if (inItem != nullptr) fTree->AddChild(inItem->GetTreeItem(), inPosition > 0 ? inPosition - 1 : -1);
}

VValueBag* VTreeMenu::_CustomData() {
    if (fTree->GetCustomData() == nullptr) {
        VRefPtr<VValueBag> empty = VRefPtr<VValueBag>::Adopt(new VValueBag);
        fTree->ReplaceCustomData(empty.Get());
    }
    return fTree->GetCustomData();
}

namespace {
int32_t TreeLong(const VTree* inTree, const char* inName) {
    const VValueBag* custom = inTree->GetCustomData();
    VLong value;
    return custom != nullptr && custom->GetAttribute(StPackedDictionaryKey(inName), value) ? value.GetLong() : 0;
}
}  // namespace

int32_t VTreeMenu::GetZqID() const { return TreeLong(fTree, "Zq_id"); }
void VTreeMenu::SetZqID(int32_t inNumber) { _CustomData()->SetAttribute(StPackedDictionaryKey("Zq_id"), Long(inNumber)); }
int32_t VTreeMenu::GetResourceID() const { return TreeLong(fTree, "Zq_resource_id"); }
void VTreeMenu::SetResourceID(int32_t inNumber) {
    _CustomData()->SetAttribute(StPackedDictionaryKey("Zq_resource_id"), Long(inNumber));
}
int32_t VTreeMenu::GetMenuDistantID() const { return TreeLong(fTree, "DistantID"); }
void VTreeMenu::SetMenuDistantID(int32_t inNumber) {
    _CustomData()->SetAttribute(StPackedDictionaryKey("DistantID"), Long(inNumber));
}
VString VTreeMenu::GetMenuDistantName() const {
    VString name;
    if (const VValueBag* custom = fTree->GetCustomData()) custom->GetAttribute(StPackedDictionaryKey("DistantName"), name);
    return name;
}
void VTreeMenu::SetMenuDistantName(const VString& inName) {
    _CustomData()->SetAttribute(StPackedDictionaryKey("DistantName"), inName);
}

void VTreeMenu::SaveToBag(VValueBag& outBag) const {
    outBag.SetAttribute(MenuBagKeys::kCustomDataLong, Long(fTree->GetCustomDataLong()));
    if (const VValueBag* custom = fTree->GetCustomData()) {
        VRefPtr<VValueBag> copy = VRefPtr<VValueBag>::Adopt(static_cast<VValueBag*>(custom->Clone()));
        outBag.AddElement(MenuBagKeys::kCustomData, copy.Get());
    }
    for (int32_t i = 0; i < fTree->GetChildrenCount(); ++i) {
        VTreeMenuItem item(fTree->GetNthChild(i));
        VRefPtr<VValueBag> element = VRefPtr<VValueBag>::Adopt(new VValueBag);
        item.SaveToBag(*element);
        outBag.AddElement(MenuBagKeys::kMenuItem, element.Get());
    }
}

void VTreeMenu::LoadFromBag(const VValueBag& inBag) {
    fTree->SetCustomDataLong(BagLong(inBag, MenuBagKeys::kCustomDataLong));
    fTree->ReplaceCustomData(FirstElement(inBag, MenuBagKeys::kCustomData));
    const VBagArray* items = inBag.GetElements(MenuBagKeys::kMenuItem);
    for (VIndex i = 1; items != nullptr && i <= items->GetCount(); ++i) {
        if (items->GetNth(i) == nullptr) continue;
        VRefPtr<VTreeMenuItem> item = VRefPtr<VTreeMenuItem>::Adopt(new VTreeMenuItem(fTree->GetDatabase()));
        AddMenuItem(item.Get(), 0);
        item->LoadFromBag(*items->GetNth(i));
    }
}

void VTreeMenu::LoadFromJSON(const VJSONValue& inValue, bool inBar) {
    if (!inValue.IsObject()) return;
    VJSONValue id = inValue.GetProperty(VString("id"));
    if (inBar && id.IsNumber()) SetZqID(JSONLong(id));
    VJSONValue link = inValue.GetProperty(VString("link"));
    if (link.IsNumber()) SetMenuDistantID(JSONLong(link));
    VJSONValue name = inValue.GetProperty(VString(inBar ? "name" : "title"));
    VString text;
    if (name.IsString() && name.GetString(text) == VE_OK) SetMenuDistantName(text);
    VJSONValue items = inValue.GetProperty(VString("items"));
    if (VJSONArray* array = items.GetArray()) {
        for (size_t i = 0; i < array->GetCount(); ++i) {
            VRefPtr<VTreeMenuItem> item = VRefPtr<VTreeMenuItem>::Adopt(new VTreeMenuItem(fTree->GetDatabase()));
            AddMenuItem(item.Get(), 0);
            item->LoadFromJSON(array->GetAt(i));
        }
    }
}

// ---- the menu list of a database

CPseudoResContainer* VMenuList::_Container() const {
    return fDatabase != nullptr ? fDatabase->GetMainResContainer() : nullptr;
}

VTreeMenu* VMenuList::GetMenuBarNth(int32_t inIndex) const {
    return inIndex >= 1 && inIndex <= GetMenuBarCount() ? fBars[size_t(inIndex) - 1].Get() : nullptr;
}

VTreeMenu* VMenuList::GetMenuNth(int32_t inIndex) const {
    return inIndex >= 1 && inIndex <= GetMenuCount() ? fMenus[size_t(inIndex) - 1].Get() : nullptr;
}

VTreeMenu* VMenuList::GetMenuBarFromZqID(int32_t inNumber) const {
    for (const VRefPtr<VTreeMenu>& bar : fBars)
        if (bar->GetZqID() == inNumber) return bar.Get();
    return nullptr;
}

VTreeMenu* VMenuList::GetMenuFromDistantID(int32_t inNumber) const {
    for (const VRefPtr<VTreeMenu>& menu : fMenus)
        if (inNumber != 0 && menu->GetMenuDistantID() == inNumber) return menu.Get();
    return nullptr;
}

bool VMenuList::LoadMenus(bool inReadOnly) {
    fBars.clear();
    fMenus.clear();
    fReadOnly = inReadOnly;
    VRefPtr<VZqProject> project;
    if (fDatabase != nullptr) project = VRefPtr<VZqProject>::Adopt(fDatabase->RetainProject());
    if (project) return _LoadFromJSON();
    CPseudoResContainer* container = _Container();
    return container == nullptr || _LoadFromResources(container);
}

bool VMenuList::_ReadBarList(CPseudoResContainer* inContainer, std::vector<int32_t>& outNumbers) const {
    outNumbers.clear();
    Handle list = inContainer->GetIndRes(kBarListType, 1);
    if (list == nullptr || *list == nullptr) return false;
    const int32_t size = GetHandleSize(list);
    int32_t count = 0;
    if (size >= 4) std::memcpy(&count, *list, 4);
    // A list whose count does not match its size lists no bar.
    if (size < 4 || count < 0 || (size - 4) / 4 != count) return true;
    for (int32_t i = 0; i < count; ++i) {
        int32_t number = 0;
        std::memcpy(&number, *list + 4 + 4 * i, 4);
        outNumbers.push_back(number);
    }
    return true;
}

bool VMenuList::_LoadFromResources(CPseudoResContainer* inContainer) {
    std::vector<int32_t> numbers;
    if (!_ReadBarList(inContainer, numbers)) return true;
    for (int32_t number : numbers) {
        int16_t error = 0;
        Handle data = inContainer->GetRes(kBarType, number, &error);
        VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        if (!ReadBag(data, *bag)) continue;
        VRefPtr<VTreeMenu> bar = VRefPtr<VTreeMenu>::Adopt(VTreeMenu::NewTreeMenu(fDatabase));
        bar->LoadFromBag(*bag);
        VString name;
        if (inContainer->GetResName(kBarType, number, name) == kResOK) bar->SetMenuDistantName(name);
        fBars.push_back(bar);
    }
    for (int32_t i = 1; i <= inContainer->CountRes(kMenuType); ++i) {
        VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
        if (!ReadBag(inContainer->GetIndRes(kMenuType, i), *bag)) continue;
        VRefPtr<VTreeMenu> menu = VRefPtr<VTreeMenu>::Adopt(VTreeMenu::NewTreeMenu(fDatabase));
        menu->LoadFromBag(*bag);
        if (menu->GetMenuDistantID() != 0 && GetMenuFromDistantID(menu->GetMenuDistantID()) == nullptr) fMenus.push_back(menu);
    }
    return true;
}

bool VMenuList::_LoadFromJSON() {
    VRefPtr<VZqProject> project = VRefPtr<VZqProject>::Adopt(fDatabase->RetainProject());
    VRefPtr<IFile> file = VRefPtr<IFile>::Adopt(project->RetainMenusFile(eFAM_MustExist));
    if (!file) return true;
    VJSONValue content;
    if (VJSONImporter::ParseFile(file.Get(), content) != VE_OK || !content.IsObject()) return false;
    if (VJSONArray* bars = content.GetProperty(VString("bars")).GetArray()) {
        for (size_t i = 0; i < bars->GetCount(); ++i) {
            VRefPtr<VTreeMenu> bar = VRefPtr<VTreeMenu>::Adopt(VTreeMenu::NewTreeMenu(fDatabase));
            bar->LoadFromJSON(bars->GetAt(i), true);
            bar->SetResourceID(bar->GetZqID());
            if (GetMenuBarFromZqID(bar->GetZqID()) == nullptr) fBars.push_back(bar);
        }
    }
    if (VJSONArray* menus = content.GetProperty(VString("menus")).GetArray()) {
        for (size_t i = 0; i < menus->GetCount(); ++i) {
            VRefPtr<VTreeMenu> menu = VRefPtr<VTreeMenu>::Adopt(VTreeMenu::NewTreeMenu(fDatabase));
            menu->LoadFromJSON(menus->GetAt(i), false);
            if (menu->GetMenuDistantID() != 0 && GetMenuFromDistantID(menu->GetMenuDistantID()) == nullptr)
                fMenus.push_back(menu);
        }
    }
    return true;
}

bool VMenuList::AddMenuBarResource(VTreeMenu* inBar, int32_t) {
    CPseudoResContainer* container = _Container();
    if (inBar == nullptr || container == nullptr || fReadOnly || container->IsReadOnly()) return false;
    std::vector<int32_t> numbers;
    _ReadBarList(container, numbers);
    int32_t number = inBar->GetResourceID();
    if (number == 0) {
        number = 1;
        while (std::find(numbers.begin(), numbers.end(), number) != numbers.end() || container->GetResSize(kBarType, number) > 0)
            ++number;
        inBar->SetResourceID(number);
    }
    if (inBar->GetZqID() == 0) inBar->SetZqID(number);
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    inBar->SaveToBag(*bag);
    if (!WriteBag(container, *bag, kBarType, number)) return false;
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
    std::vector<int32_t> list;
    list.push_back(int32_t(numbers.size()));
    list.insert(list.end(), numbers.begin(), numbers.end());
    // The list keeps the number of its first resource (0 in a new structure).
    int32_t listNumber = 0;
    uint32_t listType = 0;
    if (Handle first = container->GetIndRes(kBarListType, 1)) container->GetResInfo(first, &listNumber, &listType);
    return container->AddResData(list.data(), int32_t(list.size() * 4), kBarListType, listNumber, nullptr, nullptr, true) ==
           kResOK;
}

bool VMenuList::AddMenuResource(VTreeMenu* inMenu) {
    CPseudoResContainer* container = _Container();
    if (inMenu == nullptr || container == nullptr || fReadOnly || container->IsReadOnly() || inMenu->GetMenuDistantID() == 0)
        return false;
    VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
    inMenu->SaveToBag(*bag);
    return WriteBag(container, *bag, kMenuType, inMenu->GetMenuDistantID());
}
