// A namespace of named file systems, chained to a parent, that resolves path texts of the form
// /NAME/relative/path into files and folders confined to the root of the file system NAME.
// Names match exactly (case counts). Each namespace has its own lock; lookups through the chain
// lock one namespace at a time, and a namespace that holds its lock takes its parent's only
// after its own (child before parent), never the other way round.
#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include "nuxo/IRefCountable.h"
#include "nuxo/VFileSystem.h"
#include "nuxo/VObject.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/VString.h"
#include "nuxo/VSyncObject.h"

namespace nuxo {

class IFile;
class IFolder;
class VFile;
class VJSONArray;

// Lookup options.
enum : uint32_t {
    FSN_PUBLIC_ONLY = 1,     // a private file system is not returned
    FSN_SEARCH_PARENTS = 2,  // names not found here are searched in the parent namespaces
};

// Names in code-unit order.
struct VFileSystemNameOrder {
    bool operator()(const VString& a, const VString& b) const { return a.CompareToStringRaw(b) < 0; }
};
using VFileSystemMap = std::map<VString, VRefPtr<VFileSystem>, VFileSystemNameOrder>;

class VFileSystemNamespace : public VObject, public IRefCountable {
public:
    explicit VFileSystemNamespace(VFileSystemNamespace* parent = nullptr);
    ~VFileSystemNamespace() override;
    VFileSystemNamespace(const VFileSystemNamespace&) = delete;
    VFileSystemNamespace& operator=(const VFileSystemNamespace&) = delete;

    VFileSystemNamespace* GetParent() const { return fParent; }

    // Registers under the file system's name, replacing what was registered there; null does nothing.
    void RegisterFileSystem(VFileSystem* fileSystem);
    // Creates a file system (no quota) and registers it; the error of the creation (686) or 0.
    VError RegisterFileSystem(const VString& name, IFolder* root, uint32_t options);
    // A name that is not registered is no error.
    void UnregisterFileSystem(const VString& name);

    // The file system of the name, retained, or null.
    VFileSystem* RetainFileSystem(const VString& name, uint32_t lookupOptions) const;
    VFolder* RetainFileSystemRootFolder(const VString& name, uint32_t lookupOptions) const;
    // Every visible file system by name; entries of this namespace replace their parents' ones.
    VError RetainMapOfFileSystems(VFileSystemMap& outMap, uint32_t lookupOptions) const;

    // Splits "/NAME/rest" into the file system and the rest relative to its root (normalised);
    // false, the outputs unchanged, when the text is no such path or the rest leaves the root.
    bool ParsePathWithFileSystem(const VString& path, VRefPtr<VFileSystem>& outFileSystem, VString& outRelative,
                                 uint32_t lookupOptions) const;

    // A file or folder for a path text: "/NAME/..." inside a file system, a relative text below the
    // base folder, or (allowOutside, no base) a full POSIX path outside every file system.
    IFile* RetainFile(const VString& path, const IFolder* base, uint32_t lookupOptions, bool allowOutside) const;
    IFolder* RetainFolder(const VString& path, const IFolder* base, uint32_t lookupOptions, bool allowOutside) const;
    // Without a namespace: relative to the base folder, else a full POSIX path.
    static IFile* RetainFile(const VFileSystemNamespace* ns, const VString& path, const IFolder* base,
                             uint32_t lookupOptions, bool allowOutside);
    static IFolder* RetainFolder(const VFileSystemNamespace* ns, const VString& path, const IFolder* base,
                                 uint32_t lookupOptions, bool allowOutside);

    // Registers the file systems that a "fileSystems.json" file defines: a file that is no valid
    // JSON fails with the parser's error; a top-level value other than an array loads nothing.
    VError LoadFromDefinitionFile(const VFile* file);
    // Registers one file system per object of the array; elements that cannot be resolved are skipped.
    VError LoadFromJSONArray(const VJSONArray* array);

private:
    VFileSystem* _RetainHere(const VString& name) const;

    mutable VCriticalSection fLock;
    std::unordered_map<std::u16string, VFileSystem*> fMap;  // retained
    VFileSystemNamespace* fParent;                          // retained
};

}  // namespace nuxo
