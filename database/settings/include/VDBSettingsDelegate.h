// The settings of a binary database, kept as one pseudo-resource of its structure ('DBSt' number
// 0, the settings bag in the base library's binary form of bags), and the list of compatibility
// settings the settings dialog shows.
#pragma once

#include <vector>

#include "markfold/VPreferences.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"
#include "nuxo/VValueBag.h"

class CPseudoResContainer;
class VZqDatabase;

class VDBSettingsDelegate : public nuxo::VObject, public nuxo::IPreferencesDelegate {
public:
    // The container is not owned and must outlive the delegate.
    explicit VDBSettingsDelegate(CPseudoResContainer* container) : fContainer(container) {}

    // False without a container, when the bag cannot be written, or when the container refuses.
    static bool WritePreferences(CPseudoResContainer* container, const nuxo::VValueBag& bag);
    // False without a container or when the stored bytes cannot be read; a missing or empty
    // resource gives an empty bag: a database without stored settings has every default.
    static bool ReadPreferences(CPseudoResContainer* container, nuxo::VValueBag& ioBag);

    bool DoWritePreferences(const nuxo::VValueBag& bag) override;
    // A new bag for the caller, or null without a container or when reading failed.
    nuxo::VValueBag* DoReadPreferences() override;
    nuxo::VValueBag* DoReadPreferencesIfNecessary() override;

private:
    CPseudoResContainer* fContainer;
};

class VSettingsAndCompatibilities {
public:
    // Language value kinds of the entries.
    static constexpr int32_t kBoolean = 6;
    static constexpr int32_t kLongInteger = 9;

    // The compatibility settings of the database's structure version, and those changed from
    // their defaults: the element path ("/preferences/…"), the attribute and the value kind of
    // each, in the dialog's order. Empty without database, parameter record, structure version
    // or settings.
    static void GetSettingsCompatibilities(const VZqDatabase* database, std::vector<nuxo::VString>& outPaths,
                                           std::vector<nuxo::VString>& outAttributes,
                                           std::vector<int32_t>& outKinds);
};
