// The serial, parallel, USB path and vendor/product-id lists over a device tree built by
// the test, in narrow and wide form and through the API's list functions.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FakeDevices.h"
#include "YbApi.h"
#include "YbDeviceEnumerators_win.h"
#include "YbUsbIO_win.h"

namespace {

using tessuro::test::FakeDeviceTree;
using tessuro::test::Pty;

// Fills size + 1 bytes with 0x7f, passes only size to EnumA, and splits the result into n
// NUL-terminated entries; the spare byte lets the closing-NUL check read one byte past a full list
// without leaving the vector.
std::vector<std::string> Narrow(YbEnumerator& e, unsigned size = 8192, int* count = nullptr) {
    std::vector<char> buf(size + 1, '\x7f');
    int n = e.EnumA(buf.data(), size, nullptr);
    if (count) *count = n;
    std::vector<std::string> out;
    const char* p = buf.data();
    for (int i = 0; i < n; ++i) {
        out.emplace_back(p);
        // Steps over the entry and its own NUL; after the last entry p points at the list's
        // closing NUL.
        p += out.back().size() + 1;
    }
    if (n > 0) {
        EXPECT_EQ(*p, '\0');
    }  // the closing NUL
    return out;
}

// The 4096-unit buffer is 8192 bytes, the size passed, so the API list functions take their room
// in bytes, not units.
std::vector<std::u16string> Wide(int (*list)(char16_t*, unsigned, int*), int* needed) {
    std::vector<char16_t> buf(4096, 0x7777);
    int n = list(buf.data(), 8192, needed);
    std::vector<std::u16string> out;
    const char16_t* p = buf.data();
    for (int i = 0; i < n; ++i) {
        out.emplace_back(p);
        p += out.back().size() + 1;
    }
    if (n > 0) {
        EXPECT_EQ(*p, 0);
    }
    return out;
}

// Each byte becomes one unit, which gives the expected wide text as long as the paths are ASCII.
std::u16string U16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// Only the last parenthesised part counts: it must begin with the marker, have at least one
// character after it and close with ')'; e.g. "Serial Bridge (R2) (COM7)" gives "COM7", while
// "Empty (COM)" and "Broken (COM" give nothing.
TEST(FriendlyName, PortBetweenMarkerAndParenthesis) {
    struct Case {
        const char* name;
        const char* marker;
        const char* port;  // null: no entry
    };
    const Case cases[] = {
        {"Communications Port (COM1)", "(COM", "COM1"},
        {"Serial Bridge (R2) (COM7)", "(COM", "COM7"},
        {"USB Serial (COM12)", "(COM", "COM12"},
        {"Broken (COM", "(COM", nullptr},
        {"Empty (COM)", "(COM", nullptr},
        {"Other (COMMON)", "(COM", "COMMON"},
        {"ECP Printer Port (LPT1)", "(LPT", "LPT1"},
        {"ECP Printer Port (LPT1)", "(COM", nullptr},
        {"Communications Port (COM1) trailing", "(COM", "COM1"},
        {"USB Serial (R2) (/dev/ttyUSB0)", "(/dev/tty", "/dev/ttyUSB0"},
        {"Serial Port (/dev/tty)", "(/dev/tty", nullptr},
        {"Printer Port (/dev/lp0)", "(/dev/lp", "/dev/lp0"},
        {"Printer Port (/dev/lp0)", "(/dev/tty", nullptr},
        {"", "(COM", nullptr},
        // The port is the last marker, closing the name: a description that spells another
        // node (a device's product string, say) moves nothing.
        {"Evil (/dev/ttyS0) (/dev/ttyUSB0)", "(/dev/tty", "/dev/ttyUSB0"},
        {"Evil (/dev/ttyS0 (/dev/ttyUSB0)", "(/dev/tty", "/dev/ttyUSB0"},
        {"Evil (/dev/ttyS0) (/dev/tty)", "(/dev/tty", nullptr},
        {"Evil (/dev/lp0) (/dev/ttyUSB0)", "(/dev/lp", nullptr},
        {"Evil (/dev/ttyS0) (/dev/lp1)", "(/dev/tty", nullptr},
        {"Evil (/dev/ttyS0) (/dev/lp1)", "(/dev/lp", "/dev/lp1"},
        {"Port (COM1) (COM3)", "(COM", "COM3"},
        // Only the last parenthesised part is ours: one the description left open does not
        // swallow it.
        {"(/dev/lp (/dev/ttyUSB12)", "(/dev/lp", nullptr},
        {"(/dev/lp (/dev/ttyUSB12)", "(/dev/tty", "/dev/ttyUSB12"},
        {"Bridge (/dev/lp (/dev/ttyUSB0)", "(/dev/lp", nullptr},
        {"Bridge (COM (COM4)", "(COM", "COM4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.marker);
        // Set to "unchanged" so each failing case shows the output was left alone.
        std::string port = "unchanged";
        EXPECT_EQ(YbPortFromFriendlyName(c.name, c.marker, &port), c.port != nullptr);
        EXPECT_EQ(port, c.port ? c.port : "unchanged");
    }
    // A null name fails even with a null output pointer.
    EXPECT_FALSE(YbPortFromFriendlyName(nullptr, "(COM", nullptr));
}

// The tree gets five ttys, a parallel port and four USB printers; of the ttys only ttyS1, ttyUSB0
// and ttyUSB1 are expected in the serial list.
class DeviceLists : public ::testing::Test {
protected:
    void SetUp() override {
        tree.AddTty("ttyS0", "platform/serial8250/tty/ttyS0", "0");
        tree.AddTty("ttyS1", "pnp0/00:05", "4");
        tree.AddTty("console", "");
        tree.AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
        tree.AddFile("sys/devices/pci0/usb1/1-1/product", "USB Serial (R2)");
        tree.AddTty("ttyUSB1", "pci0/usb1/1-3/1-3:1.0/ttyUSB1");
        tree.AddParallel("lp0");
        tree.AddUsbPrinter("lp0", "pci0/usb2/2-1", "0483", "5720", "A1");
        tree.AddUsbPrinter("lp1", "pci0/usb2/2-2", "04b8", "0e15", "B2");
        tree.AddUsbPrinter("lp2", "pci0/usb2/2-3", "0483", "5720", "C3");
        tree.AddUsbPrinter("lp3", "pci0/usb2/2-4", nullptr, nullptr, nullptr);
        // Every expected path starts with the tree's device folder.
        dev = tree.Dev();
    }
    FakeDeviceTree tree;
    std::string dev;
};

TEST_F(DeviceLists, EntriesInOrder) {
    YbComIOEnumerator_win com;
    YbLptIOEnumerator_win lpt;
    YbUsbIOEnumerator_win usb;
    YbUsbVidPidEnumerator_win ids;
    // ttyS0 and console, though added to the tree, are not in the serial list.
    EXPECT_EQ(Narrow(com),
              (std::vector<std::string>{dev + "/ttyS1", dev + "/ttyUSB0", dev + "/ttyUSB1"}));
    EXPECT_EQ(Narrow(lpt), std::vector<std::string>{dev + "/lp0"});
    EXPECT_EQ(Narrow(usb),
              (std::vector<std::string>{
                  dev + "/usb/lp0#vid_0483&pid_5720#A1", dev + "/usb/lp1#vid_04b8&pid_0e15#B2",
                  dev + "/usb/lp2#vid_0483&pid_5720#C3",
                  dev + "/usb/lp3",  // no ids: a path, but no id entry
              }));
    // Two printers with the same ids give two equal entries.
    EXPECT_EQ(Narrow(ids),
              (std::vector<std::string>{"VID:0x0483,PID:0x5720", "VID:0x04B8,PID:0x0E15",
                                        "VID:0x0483,PID:0x5720"}));

    int needed = -1;
    EXPECT_EQ(Wide(YbEnum_ComPorts, &needed),
              (std::vector<std::u16string>{U16(dev + "/ttyS1"), U16(dev + "/ttyUSB0"),
                                           U16(dev + "/ttyUSB1")}));
    // ttyUSB0 and ttyUSB1 have the same length, hence the factor 2; each wide entry needs 2 bytes
    // per unit plus 4 (its NUL and a closing unit). E.g. with dev "/d": units = 8 + 2 * 10 = 28,
    // needed = 56 + 12 = 68.
    int units = static_cast<int>((dev + "/ttyS1").size() + 2 * (dev + "/ttyUSB0").size());
    EXPECT_EQ(needed, 2 * units + 3 * 4);
    EXPECT_EQ(Wide(YbEnum_LptPorts, &needed), std::vector<std::u16string>{U16(dev + "/lp0")});
    EXPECT_EQ(Wide(YbEnum_UsbPaths, &needed).size(), 4u);
    EXPECT_EQ(Wide(YbEnum_UsbVidPids, &needed),
              (std::vector<std::u16string>{u"VID:0x0483,PID:0x5720", u"VID:0x04B8,PID:0x0E15",
                                           u"VID:0x0483,PID:0x5720"}));
    // Each id text has 21 characters, so an entry needs 2 * 21 + 4 = 46 bytes; three entries need
    // 138.
    EXPECT_EQ(needed, 3 * (2 * 21 + 4));
}

// -1, 65535, values above 16 bits (70000) and other negatives (-5) act as wildcards; an entry is
// listed when any pair matches both vendor and product, and tree order is kept.
TEST_F(DeviceLists, VidPidFilter) {
    struct Case {
        const char* what;
        std::vector<YbVidPidFilterPair> pairs;
        std::vector<std::string> entries;
    };
    const std::string a = "VID:0x0483,PID:0x5720";
    const std::string b = "VID:0x04B8,PID:0x0E15";
    const Case cases[] = {
        {"none", {}, {a, b, a}},
        {"one pair", {{0x04B8, 0x0E15}}, {b}},
        {"wildcards -1", {{-1, -1}}, {a, b, a}},
        {"vendor 65535 is any vendor", {{65535, 0x5720}}, {a, a}},
        {"product wildcard", {{0x0483, 70000}}, {a, a}},
        {"vendor matches, product not", {{0x0483, 0x0E15}}, {}},
        {"first matching pair lists", {{0x1111, 0x2222}, {0x04B8, -5}}, {b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YbUsbVidPidEnumerator_win e(c.pairs.data(), static_cast<int>(c.pairs.size()));
        EXPECT_EQ(Narrow(e), c.entries);
    }
    // The ids are searched in lower case with four digits.
    EXPECT_TRUE(YbUsbVidPidEnumerator_win::PairMatches({0xAB, 0xCD}, "x#vid_00ab&pid_00cd#"));
    EXPECT_FALSE(YbUsbVidPidEnumerator_win::PairMatches({0xAB, 0xCD}, "x#vid_00AB&pid_00CD#"));
    // A null pair list with a nonzero count filters nothing: all three entries are listed.
    YbUsbVidPidEnumerator_win nullPairs(nullptr, 3);
    EXPECT_EQ(Narrow(nullPairs).size(), 3u);
}

TEST_F(DeviceLists, ByteCounts) {
    // Four id entries need 46 bytes of room each and use 44 (narrow: 23 and 22): 200 wide
    // bytes hold four of five, and the fifth still counts in needed.
    tree.AddUsbPrinter("lp4", "pci0/usb2/2-5", "1fc9", "2016", "E5");
    tree.AddUsbPrinter("lp5", "pci0/usb2/2-6", "0dd4", "0195", "F6");
    YbUsbVidPidEnumerator_win ids;
    std::vector<char16_t> wide(200, 0x7777);
    int needed = -1;
    EXPECT_EQ(ids.EnumW(wide.data(), 200, &needed), 4);
    EXPECT_EQ(needed, 5 * 46);
    // Four entries of 21 units plus a NUL take 88 units; the closing zero sits at index 88, and
    // the unit after it is untouched.
    EXPECT_EQ(wide[4 * 22], 0);
    EXPECT_EQ(wide[4 * 22 + 1], 0x7777);

    char narrow[128];
    std::memset(narrow, 'x', sizeof narrow);
    // 23 bytes are 21 characters, the entry's NUL and the list's closing NUL.
    EXPECT_EQ(ids.EnumA(narrow, 23, &needed), 1);  // exactly one entry and the closing NUL
    EXPECT_EQ(needed, 5 * 23);
    EXPECT_EQ(std::memcmp(narrow, "VID:0x0483,PID:0x5720\0\0", 23), 0);
    EXPECT_EQ(narrow[23], 'x');

    // Nothing written: the buffer stays untouched, its first byte included.
    std::memset(narrow, 'x', sizeof narrow);
    // 22 bytes are one short of an entry's room, so nothing is written and the count is 0, though
    // needed still counts all five.
    EXPECT_EQ(ids.EnumA(narrow, 22, &needed), 0);
    EXPECT_EQ(needed, 5 * 23);
    EXPECT_EQ(narrow[0], 'x');
    std::fill(wide.begin(), wide.end(), char16_t{0x7777});
    // 45 bytes are one short of the 46 a wide entry needs.
    EXPECT_EQ(ids.EnumW(wide.data(), 45, &needed), 0);
    EXPECT_EQ(needed, 5 * 46);
    EXPECT_EQ(wide[0], 0x7777);
    // A null buffer of size 0 writes nothing and still reports the room needed.
    EXPECT_EQ(ids.EnumA(static_cast<char*>(nullptr), 0, &needed), 0);
    EXPECT_EQ(needed, 5 * 23);

    // A serial name of L characters written exactly: L + 2 bytes of room.
    YbComIOEnumerator_win com;
    std::string first = dev + "/ttyS1";
    std::memset(narrow, 'x', sizeof narrow);
    // L + 2 bytes hold the name, its NUL and the closing NUL, and the byte after them stays 'x'.
    EXPECT_EQ(com.EnumA(narrow, static_cast<unsigned>(first.size() + 2), &needed), 1);
    EXPECT_EQ(std::string(narrow), first);
    EXPECT_EQ(narrow[first.size() + 1], '\0');
    EXPECT_EQ(narrow[first.size() + 2], 'x');
}

// What a device reports about itself (its product and serial strings) goes into our
// friendly names and paths, but never decides which node or which ids they stand for.
TEST(DeviceListsSpoofed, DeviceStringsMoveNoNodeAndNoIds) {
    // Product strings name other nodes, or leave a parenthesis open, and USB serial strings
    // imitate the vid/pid field.
    FakeDeviceTree tree;
    const std::string dev = tree.Dev();
    tree.AddTty("ttyS0", "platform/serial8250/tty/ttyS0", "4");
    tree.AddTty("ttyUSB0", "pci0/usb1/1-1/1-1:1.0/ttyUSB0");
    tree.AddFile("sys/devices/pci0/usb1/1-1/product", "Evil (" + dev + "/ttyS0)");
    tree.AddTty("ttyUSB1", "pci0/usb1/1-2/1-2:1.0/ttyUSB1");
    tree.AddFile("sys/devices/pci0/usb1/1-2/product", "Evil (" + dev + "/lp0)");
    tree.AddTty("ttyUSB2", "pci0/usb1/1-3/1-3:1.0/ttyUSB2");
    tree.AddFile("sys/devices/pci0/usb1/1-3/product", "Bridge (" + dev + "/lp");
    // 82 three-byte characters make a 246-byte product string; ttyUSB3 must still be listed under
    // its own node.
    std::string longName;
    for (int i = 0; i < 82; ++i)
        longName += "\xE4\xB8\xAD";  // U+4E2D, three bytes
    tree.AddTty("ttyUSB3", "pci0/usb1/1-4/1-4:1.0/ttyUSB3");
    tree.AddFile("sys/devices/pci0/usb1/1-4/product", longName);
    tree.AddParallel("lp1");
    // This serial string reads "vid_2222&pid_3333" without a leading '#'; lp1's below wraps the
    // same text in '#'.
    tree.AddUsbPrinter("lp0", "pci0/usb2/2-1", "0483", "5720", "xvid_2222&pid_3333");
    Pty printer;
    ASSERT_TRUE(printer.Ok());
    tree.AddLink("dev/usb/lp0", printer.SlavePath());
    tree.AddUsbPrinter("lp1", "pci0/usb2/2-2", "04b8", "0e15", "#vid_2222&pid_3333#");

    YbComIOEnumerator_win com;
    YbLptIOEnumerator_win lpt;
    // Each tty appears once, under its own node, whatever node its product string names.
    EXPECT_EQ(Narrow(com),
              (std::vector<std::string>{dev + "/ttyS0", dev + "/ttyUSB0", dev + "/ttyUSB1",
                                        dev + "/ttyUSB2", dev + "/ttyUSB3"}));
    // Only lp1, the node added as a parallel port, is in the parallel list.
    EXPECT_EQ(Narrow(lpt), std::vector<std::string>{dev + "/lp1"});
    int needed = 0;
    EXPECT_EQ(Wide(YbEnum_ComPorts, &needed),
              (std::vector<std::u16string>{U16(dev + "/ttyS0"), U16(dev + "/ttyUSB0"),
                                           U16(dev + "/ttyUSB1"), U16(dev + "/ttyUSB2"),
                                           U16(dev + "/ttyUSB3")}));
    EXPECT_EQ(Wide(YbEnum_LptPorts, &needed), std::vector<std::u16string>{U16(dev + "/lp1")});

    // The ids are read from the field between the path's own '#' separators.
    YbUsbVidPidEnumerator_win ids;
    // The ids come from the printers' own vendor and product values, not from their serial
    // strings.
    EXPECT_EQ(Narrow(ids),
              (std::vector<std::string>{"VID:0x0483,PID:0x5720", "VID:0x04B8,PID:0x0E15"}));
    const YbVidPidFilterPair spoofed{0x2222, 0x3333};
    YbUsbVidPidEnumerator_win filtered(&spoofed, 1);
    EXPECT_TRUE(Narrow(filtered).empty());
    // The spoofed field follows the path's own id field after the '#' separator, so it does not
    // match.
    EXPECT_FALSE(YbUsbVidPidEnumerator_win::PairMatches(spoofed,
                                                        "x#vid_0483&pid_5720#vid_2222&"
                                                        "pid_3333"));
    YbUsbBaseOnVidPidIO_win port;
    char path[260] = {};
    // Neither the path search nor Open by VID/PID text finds a device for the spoofed ids.
    EXPECT_FALSE(port.FindVidPidPath(0x2222, 0x3333, path, sizeof path));
    EXPECT_FALSE(port.Open("VID:0x2222,PID:0x3333"));
    EXPECT_FALSE(port.IsOpened());
    ASSERT_TRUE(port.FindVidPidPath(0x04B8, 0x0E15, path, sizeof path));
    // The real ids give lp1's path, which carries the serial string after the '#' that ends the id
    // field.
    EXPECT_EQ(std::string(path), dev + "/usb/lp1#vid_04b8&pid_0e15##vid_2222&pid_3333#");
}

// With an empty tree every list returns 0, reports 0 bytes needed, leaves the buffer untouched and
// accepts a null needed pointer.
TEST(DeviceListsEmpty, NothingPresent) {
    FakeDeviceTree tree;
    std::vector<char16_t> buf(64, 0x7777);
    for (auto list : {YbEnum_ComPorts, YbEnum_LptPorts, YbEnum_UsbPaths, YbEnum_UsbVidPids}) {
        int needed = -1;
        EXPECT_EQ(list(buf.data(), 128, &needed), 0);
        EXPECT_EQ(needed, 0);
        EXPECT_EQ(buf[0], 0x7777);
        EXPECT_EQ(list(buf.data(), 128, nullptr), 0);
    }
}

}  // namespace
