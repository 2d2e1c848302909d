// The network interfaces (getifaddrs, with the IPv6 address states of /proc/net/if_inet6) and the
// mounted volumes (/proc/self/mountinfo, statvfs, the block devices of /sys) described as JSON.
// A volume is described only when it lives on a block device or on the network; the others
// (proc, tmpfs, cgroup, ...) are left out, as are volumes whose device cannot be read.
#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <linux/if_addr.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nuxo/VJSONArray.h"
#include "nuxo/VJSONObject.h"
#include "nuxo/VJSONValue.h"
#include "nuxo/VRefPtr.h"
#include "nuxo/XMacFile.h"
#include "nuxo/XMacSystem.h"
#include "nuxo/XMacVolumes.h"

namespace nuxo {

namespace {

VString Text(const std::string& inUTF8) {
    VString text;
    XMacFile::PosixBytesToString(inUTF8.data(), VSize(inUTF8.size()), text);
    return text;
}

// The first line of a small file, without its end of line; false when it cannot be read.
bool ReadLine(const std::string& inPath, std::string& outLine) {
    FILE* file = std::fopen(inPath.c_str(), "re");
    if (file == nullptr) return false;
    char buffer[512];
    bool ok = std::fgets(buffer, sizeof(buffer), file) != nullptr;
    std::fclose(file);
    if (!ok) return false;
    outLine = buffer;
    while (!outLine.empty() && (outLine.back() == '\n' || outLine.back() == '\r')) outLine.pop_back();
    return true;
}

std::string Trimmed(const std::string& inText) {
    size_t start = inText.find_first_not_of(" \t");
    if (start == std::string::npos) return std::string();
    size_t end = inText.find_last_not_of(" \t");
    return inText.substr(start, end - start + 1);
}

bool Exists(const std::string& inPath) { return ::access(inPath.c_str(), F_OK) == 0; }

// A kernel-given name that can be put into a /sys path as one component.
bool IsPlainName(const std::string& inName) {
    return !inName.empty() && inName != "." && inName != ".." && inName.find('/') == std::string::npos;
}

// ---- network interfaces

// The flags of each IPv6 address by interface and address bytes.
std::map<std::pair<std::string, std::string>, unsigned> ReadIPv6Flags() {
    std::map<std::pair<std::string, std::string>, unsigned> flags;
    FILE* file = std::fopen("/proc/net/if_inet6", "re");
    if (file == nullptr) return flags;
    char hex[33], name[IF_NAMESIZE + 1];
    unsigned index, prefix, scope, state;
    while (std::fscanf(file, "%32s %x %x %x %x %16s", hex, &index, &prefix, &scope, &state, name) == 6) {
        std::string bytes(16, '\0');
        for (int i = 0; i < 16; ++i) {
            unsigned byte = 0;
            std::sscanf(hex + 2 * i, "%2x", &byte);
            bytes[size_t(i)] = char(byte);
        }
        flags[{name, bytes}] = state;
    }
    std::fclose(file);
    return flags;
}

VString InterfaceType(const std::string& inName) {
    std::string base = "/sys/class/net/" + inName;
    if (Exists(base + "/wireless") || Exists(base + "/phy80211")) return VString("wifi");
    std::string line;
    if (!ReadLine(base + "/type", line)) return VString();
    int type = std::atoi(line.c_str());
    switch (type) {
        case 1: return VString("ethernet");
        case 24: return VString("IEEE1394");
        case 32: return VString("InfiniBand");
        case 512: return VString("PPP");
        case 768: return VString("Tunnel");
        case 769: return VString("Tunnel6");
        case 776: return VString("Sit");
        case 778: return VString("GRE");
        case 65534: return VString("None");
        default: return Text(std::to_string(type));
    }
}

// The alias the administrator gave the interface, else its name.
VString InterfaceDisplayName(const std::string& inName) {
    std::string alias;
    if (ReadLine("/sys/class/net/" + inName + "/ifalias", alias) && !Trimmed(alias).empty()) return Text(Trimmed(alias));
    return Text(inName);
}

// ---- volumes

struct MountEntry {
    std::string fMountPoint;
    std::string fType;
    std::string fSource;
    dev_t fDevice;
};

std::vector<MountEntry> ReadMounts() {
    std::vector<MountEntry> mounts;
    FILE* file = std::fopen("/proc/self/mountinfo", "re");
    if (file == nullptr) return mounts;
    char* line = nullptr;
    size_t capacity = 0;
    while (::getline(&line, &capacity, file) > 0) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::vector<std::string> fields;
        for (char* p = std::strtok(line, " \n"); p != nullptr; p = std::strtok(nullptr, " \n")) fields.emplace_back(p);
        size_t dash = 6;
        while (dash < fields.size() && fields[dash] != "-") ++dash;
        if (fields.size() < 5 || dash + 2 >= fields.size()) continue;
        unsigned major = 0, minor = 0;
        if (std::sscanf(fields[2].c_str(), "%u:%u", &major, &minor) != 2) continue;
        mounts.push_back(MountEntry{XMacVolumes::UnescapeMountField(fields[4]), XMacVolumes::UnescapeMountField(fields[dash + 1]),
                                    XMacVolumes::UnescapeMountField(fields[dash + 2]), makedev(major, minor)});
    }
    ::free(line);
    std::fclose(file);
    return mounts;
}

bool IsNetworkFileSystem(const std::string& inType) {
    static const std::set<std::string> kTypes = {"nfs",  "nfs4",      "cifs",       "smb3",         "smbfs",     "ncpfs",
                                                 "afs",  "ceph",      "glusterfs",  "9p",           "lustre",    "davfs",
                                                 "fuse.sshfs", "fuse.glusterfs", "fuse.davfs2", "fuse.s3fs", "fuse.rclone"};
    return kTypes.count(inType) != 0;
}

// A block device as /sys describes it: its folder (resolved) and, for a partition, its disk's.
struct BlockDevice {
    std::string fName;    // such as sda1
    std::string fFolder;  // /sys/devices/.../sda/sda1
    std::string fDiskFolder;
};

bool FindBlockDevice(const std::string& inSysPath, BlockDevice& outDevice) {
    char resolved[PATH_MAX];
    if (::realpath(inSysPath.c_str(), resolved) == nullptr) return false;
    outDevice.fFolder = resolved;
    size_t slash = outDevice.fFolder.find_last_of('/');
    outDevice.fName = outDevice.fFolder.substr(slash + 1);
    outDevice.fDiskFolder = Exists(outDevice.fFolder + "/partition") ? outDevice.fFolder.substr(0, slash) : outDevice.fFolder;
    return !outDevice.fName.empty();
}

// The device of a mount: the one mountinfo names, else (for file systems that show an anonymous
// device, such as btrfs) the block device file it was mounted from.
bool FindMountDevice(const MountEntry& inMount, BlockDevice& outDevice) {
    std::string byNumber = "/sys/dev/block/" + std::to_string(major(inMount.fDevice)) + ":" + std::to_string(minor(inMount.fDevice));
    if (FindBlockDevice(byNumber, outDevice)) return true;
    struct stat info;
    if (inMount.fSource.compare(0, 5, "/dev/") != 0 || ::stat(inMount.fSource.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return false;
    return FindBlockDevice("/sys/dev/block/" + std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)), outDevice);
}

// Sectors of 512 bytes, as KiB; -1 when unknown.
double SizeInKiB(const BlockDevice& inDevice) {
    std::string line;
    if (!ReadLine(inDevice.fFolder + "/size", line)) return -1;
    return double(std::strtoull(line.c_str(), nullptr, 10) * 512 / 1024);
}

std::string Model(const BlockDevice& inDevice) {
    std::string model;
    if (!ReadLine(inDevice.fDiskFolder + "/device/model", model)) ReadLine(inDevice.fDiskFolder + "/device/name", model);
    return Trimmed(model);
}

// How the disk is attached, in lower case: usb, sata, nvme, virtio, scsi, mmc, virtual, ...
std::string Protocol(const BlockDevice& inDevice) {
    if (inDevice.fDiskFolder.find("/usb") != std::string::npos) return "usb";
    if (inDevice.fDiskFolder.find("/ata") != std::string::npos) return "sata";
    char resolved[PATH_MAX];
    if (::realpath((inDevice.fDiskFolder + "/device/subsystem").c_str(), resolved) != nullptr) {
        std::string subsystem = resolved;
        subsystem = subsystem.substr(subsystem.find_last_of('/') + 1);
        if (subsystem.compare(0, 6, "virtio") == 0) return "virtio";
        if (!subsystem.empty()) return subsystem;
    }
    if (inDevice.fDiskFolder.find("/virtual/") != std::string::npos) return "virtual";
    return std::string();
}

// The name under which udev links the device in a /dev/disk folder (by-label, by-partuuid), with
// its \xHH escapes undone; empty when it has none.
std::string UdevLinkName(const std::string& inFolder, const std::string& inDeviceName) {
    std::string found;
    DIR* dir = ::opendir(inFolder.c_str());
    if (dir == nullptr) return found;
    std::string target = "/dev/" + inDeviceName;
    while (struct dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char resolved[PATH_MAX];
        if (::realpath((inFolder + "/" + entry->d_name).c_str(), resolved) != nullptr && target == resolved) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    std::string out;
    for (size_t i = 0; i < found.size(); ++i) {
        unsigned byte;
        if (found[i] == '\\' && i + 3 < found.size() && found[i + 1] == 'x' && std::sscanf(found.c_str() + i + 2, "%2x", &byte) == 1) {
            out += char(byte);
            i += 3;
        } else {
            out += found[i];
        }
    }
    return out;
}

// The members of a device-mapper or software RAID device; empty for a plain device.
std::vector<BlockDevice> GroupMembers(const BlockDevice& inDevice) {
    std::vector<BlockDevice> members;
    DIR* dir = ::opendir((inDevice.fFolder + "/slaves").c_str());
    if (dir == nullptr) return members;
    while (struct dirent* entry = ::readdir(dir)) {
        BlockDevice member;
        if (entry->d_name[0] != '.' && FindBlockDevice(inDevice.fFolder + "/slaves/" + entry->d_name, member)) members.push_back(member);
    }
    ::closedir(dir);
    return members;
}

void SetText(VJSONObject* ioObject, const char* inName, const std::string& inUTF8) { ioObject->SetProperty(VString(inName), VJSONValue(Text(inUTF8))); }

VRefPtr<VJSONObject> DiskObject(const BlockDevice& inDevice, bool inOnlyKnown) {
    VRefPtr<VJSONObject> disk = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
    double size = SizeInKiB(inDevice);
    std::string model = Model(inDevice), protocol = Protocol(inDevice);
    std::string uuid = UdevLinkName("/dev/disk/by-partuuid", inDevice.fName);
    if (inOnlyKnown) {
        if (size >= 0) disk->SetProperty(VString("size"), VJSONValue(size));
        if (!model.empty()) SetText(disk.Get(), "description", model);
        if (!protocol.empty()) SetText(disk.Get(), "interface", protocol);
        if (!uuid.empty()) SetText(disk.Get(), "identifier", uuid);
    } else {
        SetText(disk.Get(), "interface", protocol);
        SetText(disk.Get(), "description", model);
        disk->SetProperty(VString("size"), VJSONValue(size < 0 ? 0.0 : size));
        SetText(disk.Get(), "identifier", uuid);
    }
    return disk;
}

}  // namespace

void XMacSystem::GetNetworkAdaptersInformations(VJSONArray& ioArray) {
    struct ifaddrs* addresses = nullptr;
    if (::getifaddrs(&addresses) != 0) return;
    std::map<std::pair<std::string, std::string>, unsigned> ipv6Flags = ReadIPv6Flags();
    constexpr unsigned kUnusable = IFA_F_TENTATIVE | IFA_F_DADFAILED | IFA_F_DEPRECATED | IFA_F_TEMPORARY;

    std::map<std::string, VRefPtr<VJSONArray>> byName;
    for (struct ifaddrs* a = addresses; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_name == nullptr) continue;
        int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        unsigned flags = a->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_MULTICAST) || (flags & IFF_LOOPBACK) || (flags & IFF_POINTOPOINT)) continue;
        if (a->ifa_netmask == nullptr || a->ifa_netmask->sa_family != family) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (family == AF_INET) {
            if (::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof(text)) == nullptr) continue;
        } else {
            const in6_addr& address = reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr;
            auto state = ipv6Flags.find({a->ifa_name, std::string(reinterpret_cast<const char*>(address.s6_addr), 16)});
            if (state != ipv6Flags.end() && (state->second & kUnusable) != 0) continue;
            if (::inet_ntop(AF_INET6, &address, text, sizeof(text)) == nullptr) continue;
        }
        VRefPtr<VJSONArray>& list = byName[a->ifa_name];
        if (list.Get() == nullptr) list = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
        VRefPtr<VJSONObject> entry = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
        entry->SetProperty(VString("ip"), VJSONValue(VString(text)));
        entry->SetProperty(VString("type"), VJSONValue(VString(family == AF_INET ? "ipv4" : "ipv6")));
        list->Push(VJSONValue(entry.Get()));
    }
    ::freeifaddrs(addresses);
    if (byName.empty()) return;

    struct if_nameindex* interfaces = ::if_nameindex();
    if (interfaces == nullptr) return;
    for (struct if_nameindex* i = interfaces; i->if_index != 0 && i->if_name != nullptr; ++i) {
        auto found = byName.find(i->if_name);
        if (found == byName.end() || !IsPlainName(i->if_name)) continue;
        VRefPtr<VJSONObject> adapter = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
        adapter->SetProperty(VString("type"), VJSONValue(InterfaceType(i->if_name)));
        adapter->SetProperty(VString("name"), VJSONValue(InterfaceDisplayName(i->if_name)));
        adapter->SetProperty(VString("ipAddresses"), VJSONValue(found->second.Get()));
        ioArray.Push(VJSONValue(adapter.Get()));
    }
    ::if_freenameindex(interfaces);
}

void XMacSystem::GetDiskPartitionsInfos(VJSONArray& ioArray) {
    for (const MountEntry& mount : ReadMounts()) {
        struct statvfs info;
        if (::statvfs(mount.fMountPoint.c_str(), &info) != 0 || info.f_blocks == 0) continue;
        bool network = IsNetworkFileSystem(mount.fType);
        BlockDevice device;
        if (!network && !FindMountDevice(mount, device)) continue;

        double capacity = double(uint64_t(info.f_frsize) * info.f_blocks / 1024);
        double available = double(uint64_t(info.f_frsize) * info.f_bfree / 1024);
        VRefPtr<VJSONObject> volume = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
        SetText(volume.Get(), "mountPoint", mount.fMountPoint);
        volume->SetProperty(VString("capacity"), VJSONValue(capacity));
        volume->SetProperty(VString("available"), VJSONValue(available));
        SetText(volume.Get(), "filesystem", mount.fType);
        std::string label = network ? std::string() : UdevLinkName("/dev/disk/by-label", device.fName);
        VString name;
        if (!label.empty())
            name = Text(label);
        else if (!XMacVolumes::Get().GetVolumeNameFromMountPath(mount.fMountPoint.c_str(), name))
            name.Clear();
        volume->SetProperty(VString("name"), VJSONValue(name));

        if (network) {
            VRefPtr<VJSONObject> disk = VRefPtr<VJSONObject>::Adopt(new VJSONObject());
            SetText(disk.Get(), "interface", "network");
            SetText(disk.Get(), "description", "");
            SetText(disk.Get(), "identifier", "");
            disk->SetProperty(VString("size"), VJSONValue(capacity));
            volume->SetProperty(VString("disk"), VJSONValue(disk.Get()));
        } else if (std::vector<BlockDevice> members = GroupMembers(device); !members.empty()) {
            VRefPtr<VJSONArray> disks = VRefPtr<VJSONArray>::Adopt(new VJSONArray());
            for (const BlockDevice& member : members) disks->Push(VJSONValue(DiskObject(member, true).Get()));
            volume->SetProperty(VString("disk"), VJSONValue(disks.Get()));
        } else {
            volume->SetProperty(VString("disk"), VJSONValue(DiskObject(device, false).Get()));
        }
        ioArray.Push(VJSONValue(volume.Get()));
    }
}

}  // namespace nuxo
