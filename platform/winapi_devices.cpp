/*
 * Answers the SetupDi device-enumeration calls from sysfs. SetupDiGetClassDevsA scans class
 * directories: the ports class gives serial then parallel ports, and the USB printer interface
 * class with DIGCF_DEVICEINTERFACE gives USB printers. It builds a sorted set on the heap and
 * registers its pointer, which is the handle. The other calls look the handle up in that registry,
 * then index the set. A device's index rides in SP_DEVINFO_DATA.Reserved, and an interface as
 * device index shifted left 16 OR interface index in SP_DEVICE_INTERFACE_DATA.Reserved.
 * SetupDiDestroyDeviceInfoList unregisters and frees the set. The sysfs and /dev roots can be
 * redirected to another tree.
 */
#include "winapi_devices.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace winapi {

// Compares field by field, with the eight Data4 bytes compared together.
bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

namespace {

// Readers take a copy of a root under this lock, so SetDeviceRoots may run on another thread.
std::mutex g_rootsMutex;
std::string g_sysfsRoot = "/sys";
std::string g_devRoot = "/dev";

// node is the sysfs entry name used only for sorting. interfacePaths is filled only for USB
// printers.
struct Device {
    std::string node;  // sorting key
    std::string friendlyName;
    std::vector<std::string> interfacePaths;
};

struct DeviceSet {
    GUID classGuid;
    std::vector<Device> devices;
};

// Every call looks its handle up here before using it. An unknown or already destroyed handle
// therefore gets ERROR_INVALID_HANDLE.
std::mutex g_setsMutex;
std::set<DeviceSet*> g_sets;

DeviceSet* FindSet(HDEVINFO handle) {
    std::lock_guard<std::mutex> lock(g_setsMutex);
    auto* set = static_cast<DeviceSet*>(handle);
    return g_sets.count(set) ? set : nullptr;
}

// The first line of a sysfs attribute without surrounding blanks; empty when unreadable.
std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    // A missing file, unreadable file or empty first line all give empty, which callers treat as
    // absent.
    if (!in || !std::getline(in, line)) return std::string();
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    line.erase(line.begin(), std::find_if(line.begin(), line.end(), notSpace));
    line.erase(std::find_if(line.rbegin(), line.rend(), notSpace).base(), line.end());
    return line;
}

// The node name under /dev: DEVNAME of the uevent file, else the entry's name.
std::string NodeName(const fs::path& entry, const std::string& fallback) {
    std::ifstream in(entry / "uevent");
    std::string line;
    while (in && std::getline(in, line)) {
        // rfind at 0 is a prefix test, and the size check skips an empty DEVNAME. For example,
        // "DEVNAME=usb/lp0" gives "usb/lp0".
        if (line.rfind("DEVNAME=", 0) == 0 && line.size() > 8) return line.substr(8);
    }
    return fallback;
}

// Read with the system's own directory calls: the library's directory iterator builds its
// entries inside functions that may not throw, so memory running out there ends the process
// instead of reaching the caller's handler.
std::vector<fs::path> ClassEntries(const char* className) {
    std::vector<fs::path> out;
    fs::path dir = fs::path(SysfsRoot()) / "class" / className;
    // closedir runs however the function leaves. A missing class directory gives an empty list.
    std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(dir.c_str()), &::closedir);
    if (!stream) return out;
    while (const dirent* entry = ::readdir(stream.get())) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        out.push_back(dir / entry->d_name);
    }
    return out;
}

bool HasDevice(const fs::path& entry) {
    std::error_code ec;
    // The error_code form makes an unreadable path count as absent rather than throw.
    return fs::exists(entry / "device", ec);
}

// The directory behind the entry's device link and up to `levels` above it, nearest
// first, as long as they stay inside sysfs.
std::vector<fs::path> DeviceAncestors(const fs::path& entry, int levels) {
    std::vector<fs::path> out;
    std::error_code ec;
    // Both paths are canonical, so the comparison with root is on resolved real paths. A failure
    // on either gives no ancestors.
    fs::path root = fs::canonical(SysfsRoot(), ec);
    if (ec) return out;
    fs::path dir = fs::canonical(entry / "device", ec);
    if (ec) return out;
    for (int i = 0; i <= levels && !dir.empty(); ++i) {
        auto rel = dir.lexically_relative(root);
        // lexically_relative is empty or starts with ".." once dir leaves root, and the walk stops
        // there. With levels 3 at most four directories are returned.
        if (rel.empty() || *rel.begin() == "..") break;
        out.push_back(dir);
        if (dir == root) break;
        dir = dir.parent_path();
    }
    return out;
}

// Names compare by their text before a trailing number, then by the number.
bool NodeLess(const std::string& a, const std::string& b) {
    // At most 18 trailing digits are parsed, which keeps n inside unsigned long long. For example,
    // "ttyS10" splits into ("ttyS", 10), so it sorts after "ttyS9" ("ttyS", 9). "ttyS1" sorts
    // before "ttyUSB0" because "ttyS" < "ttyUSB".
    auto split = [](const std::string& s) {
        std::size_t i = s.size();
        while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1])))
            --i;
        unsigned long long n = 0;
        for (std::size_t j = i; j < s.size() && j < i + 18; ++j)
            n = n * 10 + (s[j] - '0');
        return std::make_pair(s.substr(0, i), n);
    };
    auto sa = split(a);
    auto sb = split(b);
    if (sa != sb) return sa < sb;
    // Equal splits, such as "tty01" and "tty1", fall back to plain text order, so the order stays
    // strict.
    return a < b;
}

// The longest friendly name, NUL not counted: the enumerators read one into 260 bytes and
// offer 259 of them.
constexpr std::size_t kMaxFriendlyName = 258;

// "<description> (<node path>)". A description too long for the name (a device's product
// string, say) is cut at a whole UTF-8 character, so the node marker is never lost.
std::string FriendlyName(std::string description, const std::string& nodePath) {
    const std::string marker = " (" + nodePath + ")";
    if (description.size() + marker.size() > kMaxFriendlyName) {
        // cut is the room left for the description, or 0 when the marker alone fills the name.
        // Stepping back over bytes of the form 10xxxxxx lands cut on the first byte of a
        // character, so no multi-byte character is split.
        std::size_t cut = marker.size() < kMaxFriendlyName ? kMaxFriendlyName - marker.size() : 0;
        while (cut > 0 && (static_cast<unsigned char>(description[cut]) & 0xC0) == 0x80)
            --cut;
        description.resize(cut);
    }
    return description + marker;
}

void SortDevices(std::vector<Device>* devices) {
    // stable_sort keeps entries with equal keys in directory order.
    std::stable_sort(devices->begin(), devices->end(),
                     [](const Device& x, const Device& y) { return NodeLess(x.node, y.node); });
}

std::vector<Device> SerialPorts() {
    std::vector<Device> out;
    for (const fs::path& entry : ClassEntries("tty")) {
        if (!HasDevice(entry)) continue;  // virtual terminals, ptmx and the like
        // A serial-core placeholder for a UART that is not there reports type 0.
        std::error_code ec;
        if (fs::exists(entry / "type", ec) && ReadAttribute(entry / "type") == "0") continue;
        std::string description = "Serial Port";
        // The product name of the USB device the port belongs to, if any; the walk stops
        // at the first USB device, so a hub's name is never taken.
        for (const fs::path& dir : DeviceAncestors(entry, 3)) {
            std::string product = ReadAttribute(dir / "product");
            if (!product.empty()) {
                description = product;
                break;
            }
            if (fs::exists(dir / "idVendor", ec)) break;
        }
        std::string name = entry.filename().string();
        std::string node = NodeName(entry, name);
        // The node locates the /dev path shown in the friendly name, while the entry name is the
        // sort key. Serial and parallel ports carry no interface paths.
        out.push_back(Device{name, FriendlyName(description, DeviceNodePath(node)), {}});
    }
    SortDevices(&out);
    return out;
}

std::vector<Device> ParallelPorts() {
    std::vector<Device> out;
    for (const fs::path& entry : ClassEntries("printer")) {
        std::string name = entry.filename().string();
        // Only entries named lp… count as parallel ports.
        if (name.rfind("lp", 0) != 0) continue;
        std::string node = NodeName(entry, name);
        out.push_back(Device{name, FriendlyName("Printer Port", DeviceNodePath(node)), {}});
    }
    SortDevices(&out);
    return out;
}

std::vector<Device> UsbPrinters() {
    std::vector<Device> out;
    for (const fs::path& entry : ClassEntries("usbmisc")) {
        std::string name = entry.filename().string();
        if (name.rfind("lp", 0) != 0 || !HasDevice(entry)) continue;
        // Without a DEVNAME the node is taken as usb/<entry name> under the dev root.
        std::string path = DeviceNodePath(NodeName(entry, "usb/" + name));
        std::string product;
        for (const fs::path& dir : DeviceAncestors(entry, 3)) {
            std::string vid = ReadAttribute(dir / "idVendor");
            std::string pid = ReadAttribute(dir / "idProduct");
            // An ancestor lacking either id is skipped and the walk goes on upward; the first with
            // both wins.
            if (vid.empty() || pid.empty()) continue;
            std::string serial = ReadAttribute(dir / "serial");
            // Without a serial number, the USB device's sysfs directory name keeps the path
            // distinct. The result looks like <dev root>/usb/lp0#vid_<vid>&pid_<pid>#<serial>.
            if (serial.empty()) serial = dir.filename().string();
            path += "#vid_" + vid + "&pid_" + pid + "#" + serial;
            product = ReadAttribute(dir / "product");
            break;
        }
        std::string friendly = (product.empty() ? std::string("USB Printing Support") : product);
        // A USB printer has exactly one interface path and no node marker in its friendly name.
        out.push_back(Device{name, friendly, {path}});
    }
    SortDevices(&out);
    return out;
}

}  // namespace

void SetDeviceRoots(const char* sysfsRoot, const char* devRoot) {
    std::lock_guard<std::mutex> lock(g_rootsMutex);
    // Null restores either default.
    g_sysfsRoot = sysfsRoot ? sysfsRoot : "/sys";
    g_devRoot = devRoot ? devRoot : "/dev";
}

std::string SysfsRoot() {
    std::lock_guard<std::mutex> lock(g_rootsMutex);
    return g_sysfsRoot;
}

std::string DevRoot() {
    std::lock_guard<std::mutex> lock(g_rootsMutex);
    return g_devRoot;
}

std::string DeviceNodePath(const std::string& node) {
    return DevRoot() + "/" + node;
}

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char*, void*, DWORD flags) {
    // nothrow new turns a failed allocation into ERROR_NOT_ENOUGH_MEMORY. The try below frees the
    // set if the scan throws.
    auto* set = new (std::nothrow) DeviceSet{};
    if (!set) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    try {
        // A null GUID, or any other class and flag pair, leaves the set empty. It is still a valid
        // handle, and enumerating it gives ERROR_NO_MORE_ITEMS at index 0.
        if (classGuid) {
            set->classGuid = *classGuid;
            bool interfaces = (flags & DIGCF_DEVICEINTERFACE) != 0;
            if (!interfaces && *classGuid == GUID_DEVCLASS_PORTS) {
                // Serial ports come first, then parallel ports, each sorted within its own group.
                set->devices = SerialPorts();
                std::vector<Device> parallel = ParallelPorts();
                set->devices.insert(set->devices.end(), parallel.begin(), parallel.end());
            } else if (interfaces && *classGuid == GUID_DEVINTERFACE_USBPRINT) {
                set->devices = UsbPrinters();
            }
        }
        // Registration comes last, so other calls see a set only once it is filled.
        std::lock_guard<std::mutex> lock(g_setsMutex);
        g_sets.insert(set);
    } catch (...) {
        delete set;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return set;
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, SP_DEVINFO_DATA* device) {
    DeviceSet* set = FindSet(handle);
    if (!set) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // cbSize must equal the structure's size exactly.
    if (!device || device->cbSize != sizeof(SP_DEVINFO_DATA)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (index >= set->devices.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    device->ClassGuid = set->classGuid;
    // Reserved carries the index to the property calls.
    device->DevInst = index;
    device->Reserved = index;
    return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO handle, SP_DEVINFO_DATA* device, DWORD property,
                                       DWORD* type, BYTE* buffer, DWORD size, DWORD* required) {
    DeviceSet* set = FindSet(handle);
    if (!set) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!device || device->cbSize != sizeof(SP_DEVINFO_DATA) ||
        device->Reserved >= set->devices.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Device& d = set->devices[device->Reserved];
    // Only the friendly name is answered.
    if (property != SPDRP_FRIENDLYNAME || d.friendlyName.empty()) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    // need counts the NUL. required and type are filled even when the buffer is too small, so the
    // caller can size a buffer and call again.
    DWORD need = static_cast<DWORD>(d.friendlyName.size() + 1);
    if (required) *required = need;
    if (type) *type = REG_SZ;
    if (!buffer || size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, d.friendlyName.c_str(), need);
    return TRUE;
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO handle, SP_DEVINFO_DATA* device,
                                 const GUID* interfaceGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* iface) {
    DeviceSet* set = FindSet(handle);
    if (!set) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!iface || iface->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || !interfaceGuid) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // (device, interface) pairs of the class, in order.
    std::vector<std::pair<std::size_t, std::size_t>> candidates;
    // Interfaces are listed only when both the set and the query are of the USB printer class; any
    // other pair yields none.
    if (*interfaceGuid == GUID_DEVINTERFACE_USBPRINT && set->classGuid == *interfaceGuid) {
        for (std::size_t d = 0; d < set->devices.size(); ++d) {
            // A given device limits the candidates to that device's interfaces.
            if (device && device->Reserved != d) continue;
            for (std::size_t i = 0; i < set->devices[d].interfacePaths.size(); ++i) {
                candidates.emplace_back(d, i);
            }
        }
    }
    if (index >= candidates.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    iface->InterfaceClassGuid = *interfaceGuid;
    iface->Flags = 1;  // active
    // For example, device 2, interface 0 gives 0x20000. The detail call unpacks the same halves,
    // so an interface index must fit in 16 bits.
    iface->Reserved = (candidates[index].first << 16) | candidates[index].second;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO handle, SP_DEVICE_INTERFACE_DATA* iface,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                      DWORD* required, SP_DEVINFO_DATA*) {
    DeviceSet* set = FindSet(handle);
    if (!set) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!iface || iface->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::size_t d = iface->Reserved >> 16;
    std::size_t i = iface->Reserved & 0xFFFF;
    if (d >= set->devices.size() || i >= set->devices[d].interfacePaths.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string& path = set->devices[d].interfacePaths[i];
    // Room up to DevicePath plus the path and its NUL, but never less than the whole structure.
    DWORD need = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) +
                                    path.size() + 1);
    if (need < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        need = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    }
    if (required) *required = need;
    if (!detail) {
        // A null detail with size 0 is the sizing query: it fails with ERROR_INSUFFICIENT_BUFFER
        // after setting required.
        SetLastError(size == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // cbSize is checked against the fixed structure size, not against the buffer size passed in
    // size.
    if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    if (size < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // size >= need guarantees room for the path and its NUL.
    std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
    DeviceSet* set = nullptr;
    {
        // The set is unregistered under the lock and deleted after it. A second destroy of the
        // same handle finds nothing and fails with ERROR_INVALID_HANDLE.
        std::lock_guard<std::mutex> lock(g_setsMutex);
        auto* candidate = static_cast<DeviceSet*>(handle);
        auto it = g_sets.find(candidate);
        if (it != g_sets.end()) {
            set = candidate;
            g_sets.erase(it);
        }
    }
    if (!set) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete set;
    return TRUE;
}

}  // namespace winapi
