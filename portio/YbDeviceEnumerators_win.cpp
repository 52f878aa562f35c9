/*
 * Builds the port lists from the system's device-setup database. Serial and parallel ports are the
 * present ports-class devices whose friendly name ends in a parenthesised device path. USB entries
 * are the detail paths of present printer-class interfaces. Every EnumA feeds its entries through
 * a YbNarrowListWriter, so sizing and truncation follow one rule. The vendor/product list
 * optionally filters each path with PairMatches, then parses its id field. DeviceSetHandle owns
 * each device set, so it is destroyed on every way out.
 */
#include "YbDeviceEnumerators_win.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "winapi_devices.h"

namespace {

// A device set is freed also when listing throws (memory running out) on the way.
struct DeviceSetCloser {
    void operator()(void* set) const { winapi::SetupDiDestroyDeviceInfoList(set); }
};
using DeviceSetHandle = std::unique_ptr<void, DeviceSetCloser>;

// The ports class entries whose friendly name carries the marker.
int EnumPorts(const std::string& marker, char* buf, unsigned size, int* needed) {
    using namespace winapi;
    YbNarrowListWriter list(buf, size);
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    // A failed set query yields an empty list and a needed count of 0.
    if (set == INVALID_HANDLE_VALUE) return list.Finish(needed);
    DeviceSetHandle owner(set);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // SetupDiEnumDeviceInfo fails past the last index, which ends the loop.
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set, index, &device); ++index) {
        // sizeof name - 1 is passed so the zero-filled last byte stays a terminator even when the
        // property fills the buffer.
        char name[260] = {0};
        if (!SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                               reinterpret_cast<BYTE*>(name), sizeof name - 1,
                                               nullptr)) {
            // Devices without a readable friendly name are skipped.
            continue;
        }
        std::string port;
        if (YbPortFromFriendlyName(name, marker, &port)) list.Add(port);
    }
    return list.Finish(needed);
}

// Calls visit with the device path of every USB printer-class interface, in order.
template <typename Visit>
void ForEachUsbPrinterPath(Visit&& visit) {
    using namespace winapi;
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return;
    DeviceSetHandle owner(set);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD d = 0; SetupDiEnumDeviceInfo(set, d, &device); ++d) {
        SP_DEVICE_INTERFACE_DATA iface{};
        iface.cbSize = sizeof iface;
        for (DWORD i = 0;
             SetupDiEnumDeviceInterfaces(set, &device, &GUID_DEVINTERFACE_USBPRINT, i, &iface);
             ++i) {
            DWORD required = 0;
            // This first call only reports the detail record's size in required.
            SetupDiGetDeviceInterfaceDetailA(set, &iface, nullptr, 0, &required, nullptr);
            // A size below the fixed header means the query gave nothing usable; such a record
            // could not even hold cbSize.
            if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
            std::unique_ptr<SP_DEVICE_INTERFACE_DETAIL_DATA_A, decltype(&std::free)> detail(
                static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(std::malloc(required)), &std::free);
            if (!detail) continue;
            // The fixed part of the record on this platform.
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
            if (SetupDiGetDeviceInterfaceDetailA(set, &iface, detail.get(), required, nullptr,
                                                 nullptr)) {
                visit(static_cast<const char*>(detail->DevicePath));
            }
        }
    }
}

// The hexadecimal number right after tag in the path's id field, as a 16-bit value; false
// without tag.
bool IdAfter(const char* path, const char* tag, unsigned* id) {
    std::string field = YbUsbIdField(path);
    const char* at = std::strstr(field.c_str(), tag);
    if (!at) return false;
    *id = static_cast<unsigned>(std::strtol(at + std::strlen(tag), nullptr, 16)) & 0xFFFFu;
    return true;
}

}  // namespace

bool YbPortFromFriendlyName(const char* friendlyName, const std::string& marker,
                            std::string* port) {
    if (!friendlyName || marker.empty()) return false;
    // The port is the part we put last; the description before it may come from the device
    // (a USB product string) and spell any port at all.
    const char* open = nullptr;
    // Keeps the last occurrence of the marker in the name.
    for (const char* at = std::strstr(friendlyName, marker.c_str()); at;
         at = std::strstr(at + 1, marker.c_str()))
        open = at;
    if (!open) return false;
    // A parenthesis opened after it, before its close or after, is the last part, the port
    // of another kind: this one was the device's.
    if (std::strchr(open + marker.size(), '(')) return false;
    const char* close = std::strchr(open + 1, ')');
    // Rejects a name with no ")" after the marker and a marker closed at once. With marker
    // "(/dev/tty", "(/dev/tty)" has close - open = 9, equal to the marker size, so it gives no
    // port; "Serial (/dev/ttyS0)" gives "/dev/ttyS0".
    if (!close || close - open <= static_cast<std::ptrdiff_t>(marker.size())) return false;
    if (port) port->assign(open + 1, close);
    return true;
}

std::string YbUsbIdField(const char* path) {
    if (!path) return std::string();
    // Only the first "#vid_" counts; stepping over '#' makes the field start at "vid_".
    const char* start = std::strstr(path, "#vid_");
    if (!start) return std::string();
    ++start;
    const char* end = std::strchr(start, '#');
    // Without a later '#', the field runs to the end of the path.
    return end ? std::string(start, end) : std::string(start);
}

std::string YbSerialPortMarker() {
    return "(" + winapi::DeviceNodePath("tty");
}

std::string YbParallelPortMarker() {
    return "(" + winapi::DeviceNodePath("lp");
}

int YbComIOEnumerator_win::EnumA(char* buf, unsigned size, int* needed) {
    return EnumPorts(YbSerialPortMarker(), buf, size, needed);
}

int YbLptIOEnumerator_win::EnumA(char* buf, unsigned size, int* needed) {
    return EnumPorts(YbParallelPortMarker(), buf, size, needed);
}

int YbUsbIOEnumerator_win::EnumA(char* buf, unsigned size, int* needed) {
    YbNarrowListWriter list(buf, size);
    // Each path is listed whole, with its own length.
    ForEachUsbPrinterPath([&](const char* path) { list.Add(path, std::strlen(path)); });
    return list.Finish(needed);
}

YbUsbVidPidEnumerator::YbUsbVidPidEnumerator() = default;

YbUsbVidPidEnumerator::YbUsbVidPidEnumerator(const YbVidPidFilterPair* pairs, int count) {
    if (pairs && count > 0) {
        // A null pointer or a non-positive count leaves filterCount 0 and filterPairs empty, so
        // every device is listed.
        filterPairs.assign(pairs, pairs + count);
        filterCount = count;
    }
}

bool YbUsbVidPidEnumerator_win::PairMatches(const YbVidPidFilterPair& pair, const char* path) {
    const std::string field = YbUsbIdField(path);
    auto part = [&field](int id, const char* format) {
        // Out-of-range ids are wildcards. Within range, vendorId 0x04B8 is formatted as "vid_04b8"
        // in lower case and must occur as a substring of the id field.
        if (id < 0 || id > 65534) return true;
        char text[16];
        std::snprintf(text, sizeof text, format, static_cast<unsigned>(id));
        return field.find(text) != std::string::npos;
    };
    return part(pair.vendorId, "vid_%04x") && part(pair.productId, "pid_%04x");
}

int YbUsbVidPidEnumerator_win::EnumA(char* buf, unsigned size, int* needed) {
    YbNarrowListWriter list(buf, size);
    ForEachUsbPrinterPath([&](const char* path) {
        // With filters, a path goes on only when some pair matches it; without filters, every path
        // goes on.
        if (filterCount != 0) {
            bool listed = false;
            for (const YbVidPidFilterPair& pair : filterPairs) {
                if (PairMatches(pair, path)) {
                    listed = true;
                    break;
                }
            }
            if (!listed) return;
        }
        unsigned vendorId = 0;
        unsigned productId = 0;
        // Paths lacking either tag are left out even when they passed the filter.
        if (!IdAfter(path, "vid_", &vendorId) || !IdAfter(path, "pid_", &productId)) return;
        char entry[32];
        // The longest entry, "VID:0xFFFF,PID:0xFFFF", is 21 characters, so the 32-byte buffer
        // always holds it because both ids are masked to 16 bits.
        int len = std::snprintf(entry, sizeof entry, "VID:0x%04X,PID:0x%04X", vendorId, productId);
        list.Add(entry, static_cast<std::size_t>(len));
    });
    return list.Finish(needed);
}
