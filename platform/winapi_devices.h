#pragma once
// The device database calls of the enumerators, answered from sysfs and /dev.
//
// Two device sets exist:
// - the ports setup class: every serial port (an entry of <sysfs>/class/tty with a device
//   behind it, leaving out serial-core placeholders whose UART type is 0) and every
//   parallel printer port (<sysfs>/class/printer/lp*), each with the friendly name
//   "<description> (<dev>/<node>)", e.g. "USB Serial (/dev/ttyUSB0)", "Printer Port
//   (/dev/lp0)", at most 258 bytes long: a longer description is cut at a whole UTF-8
//   character;
// - the USB printer interface class: every <sysfs>/class/usbmisc/lp* with a device behind
//   it, one interface each, whose device path is "<dev>/<node>#vid_<idVendor>&pid_
//   <idProduct>#<serial>" with the ids as the USB device above it spells them (the serial
//   number, or the device's bus position when it has none), or only "<dev>/<node>" when
//   no ids are found. CreateFileA opens such a path at its "#vid_".
// Each set lists its devices ordered by node name, numbers compared as numbers. Listing
// reads sysfs only; no device is opened.

#include <cstdint>
#include <string>

#include "winapi_file.h"

namespace winapi {

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}

// The ports setup class and the USB printer interface class.
inline constexpr GUID GUID_DEVCLASS_PORTS = {
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
inline constexpr GUID GUID_DEVINTERFACE_USBPRINT = {
    0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};

using HDEVINFO = void*;

enum : DWORD {
    DIGCF_PRESENT = 0x02,
    DIGCF_DEVICEINTERFACE = 0x10,
};
enum : DWORD {
    SPDRP_FRIENDLYNAME = 12,
    REG_SZ = 1,
};

struct SP_DEVINFO_DATA {
    DWORD cbSize;
    GUID ClassGuid;
    DWORD DevInst;
    std::uintptr_t Reserved;
};

struct SP_DEVICE_INTERFACE_DATA {
    DWORD cbSize;
    GUID InterfaceClassGuid;
    DWORD Flags;
    std::uintptr_t Reserved;
};

// cbSize is sizeof of this record; the path runs on past its end in the caller's block.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
    DWORD cbSize;
    char DevicePath[1];
};

// The present devices of a setup class, or (with DIGCF_DEVICEINTERFACE) those exposing an
// interface class; a class this layer does not know gives an empty set. The invalid
// value only when no set can be made.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, const char* enumerator, void* parent,
                              DWORD flags);
// FALSE with ERROR_NO_MORE_ITEMS past the last device.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* device);
// SPDRP_FRIENDLYNAME only, as REG_SZ with its NUL; ERROR_INSUFFICIENT_BUFFER (and the size
// in required) when it does not fit, ERROR_INVALID_DATA for a device without one.
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property,
                                       DWORD* type, BYTE* buffer, DWORD size, DWORD* required);
// The device's interfaces of the class (every interface of the set when device is null);
// FALSE with ERROR_NO_MORE_ITEMS past the last.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device, const GUID* interfaceGuid,
                                 DWORD index, SP_DEVICE_INTERFACE_DATA* iface);
// The interface's device path. Without a record (size 0) it fails with
// ERROR_INSUFFICIENT_BUFFER and stores the size a record needs.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* iface,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD size,
                                      DWORD* required, SP_DEVINFO_DATA* device);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);

// Where sysfs and the device nodes are looked for ("/sys" and "/dev"); tests point them at
// trees of their own. Null restores the default.
void SetDeviceRoots(const char* sysfsRoot, const char* devRoot);
std::string SysfsRoot();
std::string DevRoot();
// The device directory followed by node ("/dev/ttyUSB0" for "ttyUSB0").
std::string DeviceNodePath(const std::string& node);

}  // namespace winapi
