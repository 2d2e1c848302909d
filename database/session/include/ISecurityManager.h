// The users, groups and access rights of a database as the database session reaches them: the
// security manager lives in its own module above the database and installs its maker here at
// start-up. Without a maker no security manager can be made, and a database that needs one does
// not open.
#pragma once

#include <cstdint>

#include "nuxo/IRefCountable.h"
#include "nuxo/VString.h"

class CPseudoResContainer;
class VZqDatabase;

class ISecurityManager : public nuxo::IRefCountable {
public:
    // Scheme of a login made by the program itself (no dialog).
    static constexpr int32_t kLoginSchemeInternal = 1;
    // The Designer, the user every database has.
    static constexpr int32_t kDesignerUser = 1;

    // True when the users and groups are loaded.
    virtual bool BaseOpened() = 0;
    // No users and groups restrict access: everybody works as the Designer.
    virtual bool IsFreeAccess() const = 0;
    // The token of a user whose password matches (retained), or null.
    virtual nuxo::IRefCountable* RetainToken(int32_t inUser, const nuxo::VString& inPassword, uint32_t inFlags) = 0;
    // 1 when the token is accepted; the calling process then holds it.
    virtual int32_t Login(nuxo::IRefCountable* inToken, int32_t inScheme) = 0;
    // Brings the stored users and groups to the program's version.
    virtual void UpdateVersion() = 0;
    // A new structure's users and groups: the defaults, then written.
    virtual void InitAsDefaults() = 0;
    virtual bool Validate() = 0;

    // Makers: for an opened database, or on the resources of a new binary structure.
    using DatabaseMaker = ISecurityManager* (*)(VZqDatabase* inDatabase);
    using ContainerMaker = ISecurityManager* (*)(CPseudoResContainer* inContainer);
    static void SetMakers(DatabaseMaker inForDatabase, ContainerMaker inForContainer);
    // Retained for the caller, or null (no maker installed, or the maker refused).
    static ISecurityManager* Create(VZqDatabase* inDatabase);
    static ISecurityManager* Create(CPseudoResContainer* inContainer);
};
