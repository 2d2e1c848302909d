// A named file system: a root folder with a short name, rights and an optional byte quota, which
// confines what the folders and files bound to it can reach. A path is authorised when it is the
// root or lies below it, compared exactly, so a sibling whose name differs only in case is outside.
// The quota bookkeeping (Request, Relinquish) is not synchronised: callers that share one file
// system between tasks serialise it themselves.
#pragma once

#include "nuxo/IRefCountable.h"
#include "nuxo/VFilePath.h"
#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

class IFolder;
class VFolder;

class VFileSystem : public VObject, public IRefCountable {
public:
    enum : uint32_t {
        kWritable = 1,    // Request and Relinquish are allowed
        kTemporary = 4,   // the root is deleted with its contents when the file system goes
        kPrivate = 16,    // lookups for public file systems only do not see it
    };

    // Null, after pushing VE_FILE_SYSTEM_INVALID_NAME, for an empty name or one holding '/'.
    static VFileSystem* Create(const VString& name, IFolder* root, uint32_t options, uint64_t quota,
                               uint64_t bytesInUse, VError* outError = nullptr);
    // Stores the arguments without checking the name; retains the root.
    VFileSystem(const VString& name, IFolder* root, uint32_t options, uint64_t quota, uint64_t bytesInUse);
    ~VFileSystem() override;

    const VString& GetName() const { return fName; }
    uint32_t GetOptions() const { return fOptions; }
    bool IsWritable() const { return (fOptions & kWritable) != 0; }
    bool IsPrivate() const { return (fOptions & kPrivate) != 0; }
    uint64_t GetQuota() const { return fQuota; }
    uint64_t GetAvailableBytes() const { return fAvailable; }
    VFilePath GetRoot() const;
    IFolder* GetRootFolder() const { return fRoot; }
    // A new folder object for the root, bound to this file system.
    VFolder* RetainRootFolder() const;
    bool IsAuthorized(const VFilePath& path) const;

    // Takes bytes from the quota: 684 when not writable, 685 when more than is available (both
    // returned, not pushed); without a quota every request succeeds.
    VError Request(uint64_t byteCount);
    // Gives bytes back to the quota: 684 when not writable.
    VError Relinquish(uint64_t byteCount);

private:
    VString fName;
    IFolder* fRoot;
    uint64_t fQuota;
    uint32_t fOptions;
    uint64_t fAvailable;
};

}  // namespace nuxo
