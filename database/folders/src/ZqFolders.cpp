// Folder kinds to folders. The per-user folders live in the product's folder of the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share), named after the running product ("Zq" without a
// process object).
#include "ZqFolders.h"

#include "nuxo/VErrorContext.h"
#include "nuxo/VFolder.h"
#include "nuxo/VProcess.h"
#include "nuxo/VRefPtr.h"

using namespace nuxo;

const VString kZqFavoritesFolderName("Favorites v19");

namespace {

VString ProductName() {
    VProcess* process = VProcess::Get();
    if (process != nullptr && !process->GetProductName().IsEmpty()) return process->GetProductName();
    return VString("Zq");
}

// A named child folder object; nothing is made on disk.
VFolder* ChildFolder(VFolder* parent, const VString& name) {
    if (parent == nullptr) return nullptr;
    return new VFolder(*parent, name, FPS_POSIX);
}

// The candidate before the common rule of existence and creation; null when the kind has none.
VFolder* CandidateFolder(KindZqFolder kind, bool create) {
    switch (kind) {
        case eFolder_UserSupport: {
            VRefPtr<VFolder> data = VRefPtr<VFolder>::Adopt(VFolder::RetainSystemFolder(eFK_UserApplicationData, create));
            return ChildFolder(data.Get(), ProductName());
        }
        case eFolder_RemoteFavorites:
        case eFolder_LocalFavorites: {
            // The product folder is made when missing, the favorites folder is not: the caller's
            // flag decides for the list folder and its parents.
            VRefPtr<VFolder> support = VRefPtr<VFolder>::Adopt(RetainZqFolder(eFolder_UserSupport, true, nullptr));
            VRefPtr<VFolder> favorites = VRefPtr<VFolder>::Adopt(ChildFolder(support.Get(), kZqFavoritesFolderName));
            return ChildFolder(favorites.Get(), VString(kind == eFolder_LocalFavorites ? "Local" : "Remote"));
        }
        default:
            return nullptr;
    }
}

}  // namespace

VFolder* RetainZqFolder(KindZqFolder kind, bool create, const VZqDatabase*) {
    VFolder* folder = CandidateFolder(kind, create);
    if (folder == nullptr || folder->Exists()) return folder;
    if (create) {
        StErrorContextInstaller quiet(false, true);
        if (folder->CreateRecursive() == VE_OK && folder->Exists()) return folder;
    }
    folder->Release();
    return nullptr;
}
