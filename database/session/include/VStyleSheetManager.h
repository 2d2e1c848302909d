// The style sheets of a database's forms. A project keeps none in this manager (its style sheets
// are files its forms name), so it gets the void kind.
#pragma once

#include <cstdint>

class VZqDatabase;

class VStyleSheetManager {
public:
    explicit VStyleSheetManager(VZqDatabase* inDatabase) : fDatabase(inDatabase) {}
    virtual ~VStyleSheetManager() = default;
    VStyleSheetManager(const VStyleSheetManager&) = delete;
    VStyleSheetManager& operator=(const VStyleSheetManager&) = delete;

    VZqDatabase* GetDatabase() const { return fDatabase; }
    // Reads the style sheets again; false when nothing was read.
    virtual bool Reload() = 0;
    // Restores a style sheet that forms name but the database lost; the number of the new one, 0 when
    // none was made.
    virtual int32_t RepairMissingStyleSheet(int32_t inNumber) = 0;

private:
    VZqDatabase* fDatabase;  // not retained: the database owns the manager
};

class VStyleSheetManager_void : public VStyleSheetManager {
public:
    using VStyleSheetManager::VStyleSheetManager;
    bool Reload() override { return false; }
    int32_t RepairMissingStyleSheet(int32_t) override { return 0; }
};
