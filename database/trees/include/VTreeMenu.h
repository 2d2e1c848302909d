// Menus held as trees: a menu is a tree whose custom data names it (its menu number, its title, and
// for a menu bar its bar and resource numbers); an item is a tree item whose custom data holds the
// item's properties (standard action, shortcut, style, check and enable states, separator, link to
// its sub-menu). The value bag form is how a binary database stores them, the JSON form how a
// project's menus file does. The menus of a database are kept by its menu list.
#pragma once

#include <cstdint>
#include <vector>

#include "VTree.h"
#include "nuxo/VRefPtr.h"

namespace nuxo {
class VJSONValue;
}
class CPseudoResContainer;

class VTreeMenuItem : public nuxo::IRefCountable, public nuxo::VObject {
public:
    // Check values.
    static constexpr int32_t kUnchecked = 0;
    static constexpr int32_t kChecked = 1;
    static constexpr int32_t kMixed = 2;

    // A new empty item of the database (count 1).
    explicit VTreeMenuItem(VZqDatabase* inDatabase);
    // An item over an existing tree item (retained).
    explicit VTreeMenuItem(VTreeItem* inItem);
    ~VTreeMenuItem() override;

    VTreeItem* GetTreeItem() const { return fItem; }
    nuxo::VString GetTitle() const { return fItem->GetText(); }
    void SetTitle(const nuxo::VString& inTitle) { fItem->SetString(inTitle); }

    bool GetMenuItemSeparatorFlag() const;
    void SetMenuItemSeparatorFlag(bool inSeparator);
    // Enabled unless stored otherwise.
    bool GetMenuItemEnable() const;
    void SetMenuItemEnable(bool inEnabled);
    bool GetMenuItemCheckable() const;
    void SetMenuItemCheckable(bool inCheckable);
    int32_t GetMenuItemChecked() const;
    void SetMenuItemChecked(int32_t inValue);
    int32_t GetMenuItemStyle() const;
    void SetMenuItemStyle(int32_t inStyle);
    nuxo::VString GetMenuItemKey() const;
    void SetMenuItemKey(const nuxo::VString& inKey);
    nuxo::VString GetMenuItemStandardActionName() const;
    void SetMenuItemStandardActionName(const nuxo::VString& inName);
    // The menu number of the linked sub-menu, 0 for none.
    int32_t GetDistantMenuID() const;
    void SetDistantMenuID(int32_t inNumber);

    void SaveToBag(nuxo::VValueBag& outBag) const;
    void LoadFromBag(const nuxo::VValueBag& inBag);
    void LoadFromJSON(const nuxo::VJSONValue& inValue);

private:
    int32_t _Long(const char* inName, int32_t inDefault) const;
    nuxo::VString _Text(const char* inName) const;

    VTreeItem* fItem;  // retained
};

class VTreeMenu : public nuxo::IRefCountable, public nuxo::VObject {
public:
    explicit VTreeMenu(VZqDatabase* inDatabase);
    ~VTreeMenu() override;
    // A new empty menu of the database (count 1).
    static VTreeMenu* NewTreeMenu(VZqDatabase* inDatabase) { return new VTreeMenu(inDatabase); }

    VTree* GetTree() const { return fTree; }
    int32_t GetMenuItemCount() const { return fTree->GetChildrenCount(); }
    // From 1; null outside the range (retained for the caller).
    VTreeMenuItem* GetMenuItemAt(int32_t inIndex) const;
    // Appends the item (at the position from 1; 0 or beyond: at the end).
    void AddMenuItem(VTreeMenuItem* inItem, int32_t inPosition);

    // A menu bar's number and the number of its stored resource.
    int32_t GetZqID() const;
    void SetZqID(int32_t inNumber);
    int32_t GetResourceID() const;
    void SetResourceID(int32_t inNumber);
    // A menu's number (0 for none) and its title, or a menu bar's name.
    int32_t GetMenuDistantID() const;
    void SetMenuDistantID(int32_t inNumber);
    nuxo::VString GetMenuDistantName() const;
    void SetMenuDistantName(const nuxo::VString& inName);

    void SaveToBag(nuxo::VValueBag& outBag) const;
    // Adds the bag's items to those the menu has.
    void LoadFromBag(const nuxo::VValueBag& inBag);
    // A menu bar (bar flag set) or a menu of a project's menus file.
    void LoadFromJSON(const nuxo::VJSONValue& inValue, bool inBar);

private:
    nuxo::VValueBag* _CustomData();
    VTree* fTree;  // retained
};

// The menus and menu bars of a database: read from the structure's resources (the bar list
// 'LIBA', each bar as 'BAZq', each menu as 'MENZ', value bags in their stream form) or from a
// project's menus file; bars and menus are added to a binary structure's resources here.
class VMenuList {
public:
    explicit VMenuList(VZqDatabase* inDatabase) : fDatabase(inDatabase) {}

    // Reads the menus again (what was read before is forgotten). True when the stored form could be
    // read (a database without menus reads none).
    bool LoadMenus(bool inReadOnly);
    bool ReloadMenusFromResources(int32_t inMode) { return LoadMenus(inMode != 2); }
    bool IsReadOnly() const { return fReadOnly; }

    int32_t GetMenuBarCount() const { return int32_t(fBars.size()); }
    int32_t GetMenuCount() const { return int32_t(fMenus.size()); }
    // From 1; null outside the range (not retained).
    VTreeMenu* GetMenuBarNth(int32_t inIndex) const;
    VTreeMenu* GetMenuNth(int32_t inIndex) const;
    // The bar of that number, the menu of that number; null when none.
    VTreeMenu* GetMenuBarFromZqID(int32_t inNumber) const;
    VTreeMenu* GetMenuFromDistantID(int32_t inNumber) const;

    // A binary structure's resources: the bar stored as 'BAZq' under its resource number (a new one
    // when it has none) and listed in 'LIBA'; the menu stored as 'MENZ' under its number. False when
    // the structure has no resources, the list is read-only, or the resource could not be written.
    bool AddMenuBarResource(VTreeMenu* inBar, int32_t inFlags);
    bool AddMenuResource(VTreeMenu* inMenu);

private:
    CPseudoResContainer* _Container() const;
    bool _LoadFromResources(CPseudoResContainer* inContainer);
    bool _LoadFromJSON();
    // The bar list: resource numbers in bar order; false when the structure has none.
    bool _ReadBarList(CPseudoResContainer* inContainer, std::vector<int32_t>& outNumbers) const;

    VZqDatabase* fDatabase;  // not retained: the database owns its list
    bool fReadOnly = true;
    std::vector<nuxo::VRefPtr<VTreeMenu>> fBars;
    std::vector<nuxo::VRefPtr<VTreeMenu>> fMenus;
};
