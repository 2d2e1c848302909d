// The mounted volumes, and the name of the one volume that native paths start with.
// Native paths on Linux have a single volume, "/", named kRootVolumeName, so that every POSIX path
// has exactly one native form and converts back to itself; the other mounts are known here by the
// last name of their mount point, for descriptions of the system, never for path conversion.
// The list is read from /proc/self/mountinfo at most once every 2001 ms.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "nuxo/VObject.h"
#include "nuxo/VString.h"

namespace nuxo {

// The name of the volume "/" in native paths: "Root:home:me:" is the POSIX "/home/me/".
extern const UniChar kRootVolumeName[];

class XMacVolumes : public VObject {
public:
    static XMacVolumes& Get();

    // The name of the volume mounted at mountPath (exact bytes); false when nothing is mounted there.
    bool GetVolumeNameFromMountPath(const char* mountPath, VString& outName);
    // The mount path of a volume by its exact name; false when no volume has that name.
    bool GetMountPathFromVolumeName(const VString& name, VString& outMountPath);

    // A field of /proc/self/mountinfo with its \ooo escapes (space, tab, newline, backslash) undone.
    static std::string UnescapeMountField(const std::string& field);

private:
    XMacVolumes() = default;
    void _ReloadIfDue();

    std::mutex fLock;
    std::unordered_map<std::string, std::string> fMountNames;  // mount path -> volume name
    std::map<std::u16string, std::string> fVolumeMounts;      // volume name -> mount path
    uint32_t fLastReload = 0;
    bool fLoaded = false;
};

}  // namespace nuxo
