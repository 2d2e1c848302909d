// Where the program keeps and looks for things on disk, by folder kind. Callers name a kind
// rather than build a path. A folder is never handed out for a folder missing on disk: with the
// create flag a missing one is made with its parents, without it the answer is null.
// Kinds without a rule here yet answer null.
#pragma once

#include "nuxo/VString.h"

namespace nuxo {
class VFolder;
}

class VZqDatabase;

enum KindZqFolder : int32_t {
    eFolder_Executable = 0,
    eFolder_BundleParent = 1,
    eFolder_Data = 2,
    eFolder_Database = 3,
    eFolder_UserSupport = 4,
    eFolder_DatabaseUserPreferences = 5,
    eFolder_SharedSupport = 6,
    eFolder_NativeComponents = 8,
    eFolder_InternalComponents = 9,
    eFolder_DTDs = 10,
    eFolder_XSDs = 11,
    eFolder_XSLs = 12,
    eFolder_RemoteFavorites = 13,
    eFolder_LocalFavorites = 14,
};

// The user's favorites (recent databases) of this major version, inside the user support folder.
extern const nuxo::VString kZqFavoritesFolderName;

// The folder of the kind, retained, or null.
nuxo::VFolder* RetainZqFolder(KindZqFolder kind, bool create, const VZqDatabase* database);
