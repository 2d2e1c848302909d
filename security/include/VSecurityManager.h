// The security manager of a database, as far as the program knows users and groups today: a
// database without a stored users-and-groups directory gives free access (everybody works as the
// Designer, user 1, without password). A database that stores a directory is refused: opening it as
// free access would bypass the access rights its developer set.
#pragma once

#include <mutex>

#include "ISecurityManager.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"

// The token of a logged-in user. The only user known so far is the Designer, who designs,
// administers and belongs to every group.
class VSecurityToken : public nuxo::VObject, public nuxo::IRefCountable {
public:
    explicit VSecurityToken(int32_t inUser) : fUser(inUser) {}
    int32_t GetUserID() const { return fUser; }
    bool IsDesigner() const { return fUser == ISecurityManager::kDesignerUser; }
    bool IsAdmin() const { return fUser == ISecurityManager::kDesignerUser; }
    bool IsInGroup(int32_t) const { return fUser == ISecurityManager::kDesignerUser; }
    // The group that owns what the user creates: none.
    int32_t GetDefaultOwner() const { return 0; }

private:
    const int32_t fUser;
};

class VSecurityManager : public nuxo::VObject, public ISecurityManager {
public:
    // For an opened database (its project's users-and-groups file, or its structure's 'PAZq'
    // resources), or on the resources of a new structure.
    explicit VSecurityManager(VZqDatabase* inDatabase);
    explicit VSecurityManager(CPseudoResContainer* inContainer);
    ~VSecurityManager() override;

    // Installs the makers through which the database session creates security managers.
    static void Install();

    // False, after an error naming the stored directory, when the database stores one.
    bool BaseOpened() override;
    bool IsFreeAccess() const override;
    // Only the Designer exists, without password: its token, or null for another user or a password.
    nuxo::IRefCountable* RetainToken(int32_t inUser, const nuxo::VString& inPassword, uint32_t inFlags) override;
    // 1 for a token of this manager: the calling process gets it, and under scheme 1 also every
    // other process of the kinds that share the opening's login (see kSharedLoginTypes).
    int32_t Login(nuxo::IRefCountable* inToken, int32_t inScheme) override;
    // The process kinds that receive the token of a scheme-1 login besides the calling process.
    static bool SharesLogin(int32_t inProcessType);

    // The users known: the Designer alone, who has no startup method.
    int32_t GetUsersCount(int32_t, int32_t) const { return 0; }
    bool GetStartupMethod(int32_t inUser, nuxo::VString& outName) const;
    bool GetUserNameByID(int32_t inUser, nuxo::VString& outName) const;
    // The group whose members may design: none.
    int32_t GetDesignAccessGroup() const { return 0; }
    void UpdateVersion() override {}
    // The defaults are the Designer alone, which is what a missing directory gives: nothing to write.
    void InitAsDefaults() override {}
    bool Validate() override { return true; }

    // The resource type and number where a binary structure stores its design directory.
    static constexpr uint32_t kDirectoryResourceType = 0x50415A71;  // 'PAZq'

private:
    // The path of the stored directory, empty when there is none.
    nuxo::VString _FindStoredDirectory() const;

    VZqDatabase* fDatabase = nullptr;           // not retained: the database holds the manager
    CPseudoResContainer* fContainer = nullptr;  // not retained
    bool fOpened = false;
    mutable std::mutex fLock;
    nuxo::VRefPtr<VSecurityToken> fDesignerToken;
};
