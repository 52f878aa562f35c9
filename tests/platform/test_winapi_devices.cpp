// The device database calls over a sysfs and /dev tree built by the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FakeDevices.h"
#include "winapi_devices.h"

namespace {

using namespace winapi;
using tessuro::test::FakeDeviceTree;

// Walks the set from index 0 until SetupDiEnumDeviceInfo fails, and that failure must be
// ERROR_NO_MORE_ITEMS rather than any other error. Each friendly name must be a REG_SZ that fits
// in 259 of the 260 zeroed bytes, so the last byte always stays a NUL.
std::vector<std::string> FriendlyNames(HDEVINFO set) {
    std::vector<std::string> out;
    SP_DEVINFO_DATA d{};
    // The record's size must be filled in, or enumeration refuses it, as the unsized case below
    // shows.
    d.cbSize = sizeof d;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &d); ++i) {
        char name[260] = {0};
        DWORD type = 0;
        EXPECT_TRUE(SetupDiGetDeviceRegistryPropertyA(set, &d, SPDRP_FRIENDLYNAME, &type,
                                                      reinterpret_cast<BYTE*>(name), 259, nullptr));
        EXPECT_EQ(type, REG_SZ);
        out.push_back(name);
    }
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    return out;
}

TEST(DeviceSets, PortsClassFromTtyAndPrinterEntries) {
    FakeDeviceTree tree;
    tree.AddTty("ttyS0", "platform/serial8250/tty/ttyS0", "0");  // placeholder: no UART
    tree.AddTty("ttyS1", "pnp0/00:05", "4");
    tree.AddTty("tty0", "");  // a virtual terminal
    tree.AddTty("ttyUSB10", "pci0/usb1/1-3/1-3:1.0/ttyUSB10");
    tree.AddTty("ttyUSB2", "pci0/usb1/1-4/1-4:1.0/ttyUSB2");
    // This product file belongs to USB device 1-4, the parent of ttyUSB2's interface 1-4:1.0, and
    // it becomes ttyUSB2's description. ttyUSB10 has no such file and falls back to "Serial Port".
    tree.AddFile("sys/devices/pci0/usb1/1-4/product", "USB Serial (R2)");
    tree.AddTty("ttyACM0", "pci0/usb1/1-5/1-5:1.0");
    tree.AddParallel("lp1");
    tree.AddParallel("lp0");

    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    std::string dev = tree.Dev();
    // Serial ports come first, sorted by name with numbers compared as numbers (ttyUSB2 before
    // ttyUSB10). Printer ports follow, also sorted, even though lp1 was added first. ttyS0 and
    // tty0 do not appear.
    std::vector<std::string> expected = {
        "Serial Port (" + dev + "/ttyACM0)",     "Serial Port (" + dev + "/ttyS1)",
        "USB Serial (R2) (" + dev + "/ttyUSB2)", "Serial Port (" + dev + "/ttyUSB10)",
        "Printer Port (" + dev + "/lp0)",        "Printer Port (" + dev + "/lp1)",
    };
    EXPECT_EQ(FriendlyNames(set), expected);

    // A friendly name too long for the offered buffer is refused with the size it needs.
    SP_DEVINFO_DATA d{};
    d.cbSize = sizeof d;
    ASSERT_TRUE(SetupDiEnumDeviceInfo(set, 0, &d));
    char small[4];
    DWORD required = 0;
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &d, SPDRP_FRIENDLYNAME, nullptr,
                                                   reinterpret_cast<BYTE*>(small), sizeof small,
                                                   &required));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The needed size counts the terminating NUL, so it is the length of "Serial Port
    // (<dev>/ttyACM0)" plus one.
    EXPECT_EQ(required, expected[0].size() + 1);
    EXPECT_FALSE(SetupDiGetDeviceRegistryPropertyA(set, &d, 0, nullptr, nullptr, 0, nullptr));
    SP_DEVINFO_DATA unsized{};
    // A zero cbSize is refused even though index 0 exists.
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &unsized));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
    // The ports class has no printer interfaces.
    SP_DEVICE_INTERFACE_DATA iface{};
    iface.cbSize = sizeof iface;
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(set, &d, &GUID_DEVINTERFACE_USBPRINT, 0, &iface));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    // A second destroy fails. Afterwards the dead handle fails enumeration with
    // ERROR_INVALID_HANDLE, not ERROR_NO_MORE_ITEMS.
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &d));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// The enumerators read a friendly name into 260 bytes, offering 259: a name with its NUL
// never needs more, however long the description the device gives. The description is
// cut, at a whole UTF-8 character, so that our node marker always ends the name.
TEST(DeviceSets, LongDescriptionsAreCutToFitTheName) {
    FakeDeviceTree tree;
    const std::string suffix = " (" + tree.Dev() + "/ttyUSB0)";  // every node below: 7 letters
    // 258 is the 259 offered bytes less the NUL. The suffix " (" + dev + "/ttyUSB0)" takes 11
    // bytes plus the root's length, so room is 247 minus that length.
    const std::size_t room = 258 - suffix.size();
    const std::string cjk = "\xE4\xB8\xAD";  // U+4E2D, three bytes
    auto repeat = [](const std::string& s, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case {
        std::string product;
        std::string description;  // as the name shows it
    };
    // Each product is cut at a character boundary to at most room bytes. With room-1 'c' bytes
    // plus a 3-byte character the total is room+2, so the whole character goes. With room-3 'e'
    // bytes the total is exactly room, so the character stays. The last case has 82 characters
    // (246 bytes): for any root of two or more bytes that is more than room, so room/3 whole
    // characters remain.
    const Case cases[] = {
        {std::string(room, 'a'), std::string(room, 'a')},  // fits exactly: unchanged
        {std::string(room + 1, 'b'), std::string(room, 'b')},
        {std::string(room - 1, 'c') + cjk, std::string(room - 1, 'c')},  // never inside one
        {std::string(room - 2, 'd') + cjk, std::string(room - 2, 'd')},
        {std::string(room - 3, 'e') + cjk, std::string(room - 3, 'e') + cjk},
        {repeat(cjk, 82), repeat(cjk, room / 3)},
    };
    int node = 0;
    for (const Case& c : cases) {
        std::string name = "ttyUSB" + std::to_string(node);
        std::string usb = "pci0/usb1/1-" + std::to_string(node + 1);
        // With node 0, usb is pci0/usb1/1-1 and the tty path is pci0/usb1/1-1/1-1:1.0/ttyUSB0. The
        // product file written next sits on the USB device above the interface.
        tree.AddTty(name, usb + "/" + usb.substr(usb.rfind('/') + 1) + ":1.0/" + name);
        tree.AddFile("sys/devices/" + usb + "/product", c.product);
        ++node;
    }
    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    std::vector<std::string> names = FriendlyNames(set);
    SetupDiDestroyDeviceInfoList(set);
    ASSERT_EQ(names.size(), std::size(cases));
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(names[i],
                  cases[i].description + " (" + tree.Dev() + "/ttyUSB" + std::to_string(i) + ")");
        // Every name with its NUL fits the 259 bytes the enumerators offer.
        EXPECT_LE(names[i].size(), 258u);
    }
}

TEST(DeviceSets, UsbPrinterInterfacesCarryTheirIds) {
    FakeDeviceTree tree;
    tree.AddUsbPrinter("lp1", "pci0/usb1/1-2", "0483", "5720", "SN001", "Receipt Printer");
    tree.AddUsbPrinter("lp0", "pci0/usb2/2-1", "04b8", "0202", nullptr);
    tree.AddUsbPrinter("lp2", "pci0/usb2/2-2", nullptr, nullptr, nullptr);
    // This usbmisc node is not a printer, so it must not add a fourth path to the list.
    tree.AddFile("sys/class/usbmisc/hiddev0/uevent", "DEVNAME=usb/hiddev0");

    HDEVINFO set = SetupDiGetClassDevsA(&GUID_DEVINTERFACE_USBPRINT, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HANDLE_VALUE);
    std::vector<std::string> paths;
    SP_DEVINFO_DATA d{};
    d.cbSize = sizeof d;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &d); ++i) {
        SP_DEVICE_INTERFACE_DATA iface{};
        iface.cbSize = sizeof iface;
        DWORD k = 0;
        // k counts the print interfaces of each device, and each device must have exactly one.
        for (; SetupDiEnumDeviceInterfaces(set, &d, &GUID_DEVINTERFACE_USBPRINT, k, &iface); ++k) {
            DWORD required = 0;
            // Without a buffer the call fails with ERROR_INSUFFICIENT_BUFFER and stores in
            // required the whole record size, path included.
            EXPECT_FALSE(
                SetupDiGetDeviceInterfaceDetailA(set, &iface, nullptr, 0, &required, nullptr));
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(std::malloc(required));
            detail->cbSize = 5;  // not this platform's record size
            EXPECT_FALSE(
                SetupDiGetDeviceInterfaceDetailA(set, &iface, detail, required, nullptr, nullptr));
            EXPECT_EQ(GetLastError(), ERROR_INVALID_USER_BUFFER);
            detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
            // One byte short of required is still refused, so required is the exact minimum.
            EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &iface, detail, required - 1,
                                                          nullptr, nullptr));
            EXPECT_TRUE(
                SetupDiGetDeviceInterfaceDetailA(set, &iface, detail, required, nullptr, nullptr));
            paths.push_back(detail->DevicePath);
            std::free(detail);
        }
        EXPECT_EQ(k, 1u);
    }
    std::string dev = tree.Dev();
    // Paths come back sorted by node name, not in the order they were added. They carry the vendor
    // and product ids as hex plus the serial number. When there is no serial, the bus position 2-1
    // from pci0/usb2/2-1 is used instead.
    std::vector<std::string> expected = {
        dev + "/usb/lp0#vid_04b8&pid_0202#2-1",  // no serial: the bus position
        dev + "/usb/lp1#vid_0483&pid_5720#SN001",
        dev + "/usb/lp2",  // no ids found
    };
    EXPECT_EQ(paths, expected);
    SetupDiDestroyDeviceInfoList(set);

    // A class this layer does not know lists nothing.
    GUID other = GUID_DEVCLASS_PORTS;
    // Flipping one bit of Data1 gives a GUID that differs from the ports class. The call still
    // returns a valid handle, but to an empty set.
    other.Data1 ^= 1;
    HDEVINFO none = SetupDiGetClassDevsA(&other, nullptr, nullptr, DIGCF_PRESENT);
    ASSERT_NE(none, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(SetupDiEnumDeviceInfo(none, 0, &d));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(none);
}

TEST(DeviceSets, MissingSysfsListsNothing) {
    // With roots that do not exist, both kinds of set are still usable handles; they are just
    // empty.
    SetDeviceRoots("/nonexistent-sysfs", "/nonexistent-dev");
    for (DWORD flags : {DWORD{DIGCF_PRESENT}, DWORD{DIGCF_PRESENT | DIGCF_DEVICEINTERFACE}}) {
        const GUID* g =
            flags & DIGCF_DEVICEINTERFACE ? &GUID_DEVINTERFACE_USBPRINT : &GUID_DEVCLASS_PORTS;
        HDEVINFO set = SetupDiGetClassDevsA(g, nullptr, nullptr, flags);
        ASSERT_NE(set, INVALID_HANDLE_VALUE);
        SP_DEVINFO_DATA d{};
        d.cbSize = sizeof d;
        EXPECT_FALSE(SetupDiEnumDeviceInfo(set, 0, &d));
        SetupDiDestroyDeviceInfoList(set);
    }
    EXPECT_EQ(DeviceNodePath("ttyUSB0"), "/nonexistent-dev/ttyUSB0");
    // Null restores the defaults /sys and /dev. The global roots would otherwise stay pointed at
    // the missing tree.
    SetDeviceRoots(nullptr, nullptr);
    EXPECT_EQ(DeviceNodePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(SysfsRoot(), "/sys");
}

}  // namespace
