// The string functions and what rests on them in a process that has no locale in its
// environment (the C locale): text that the locale cannot convert is no text at all, and
// never its prefix.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FakeDevices.h"
#include "FixedEnumerator.h"
#include "LocaleEnvironment.h"
#include "LoopbackPeers.h"
#include "YbApi.h"
#include "YbEnumerator.h"
#include "YbFileIO.h"
#include "YbNetPrinterEnumerator.h"
#include "YbSocketIO_win.h"
#include "YbStrings.h"

namespace {

namespace fs = std::filesystem;
using tessuro::test::FakeDeviceTree;
using tessuro::test::NoLocaleEnvironment;
using tessuro::test::TcpListener;
using tessuro::test::UdpPeer;

// For the whole program, before any test runs.
const NoLocaleEnvironment noLocale;

std::u16string U16(const std::string& ascii) {
    // Widens each byte into one unit, which is correct only for ASCII text.
    return std::u16string(ascii.begin(), ascii.end());
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Walks count NUL-terminated entries and expects one more NUL after them. "COM1\0COM3\0COM4\0\0"
// gives three entries.
std::vector<std::u16string> WideEntries(const char16_t* buf, int count) {
    std::vector<std::u16string> out;
    for (int i = 0; i < count; ++i) {
        out.emplace_back(buf);
        buf += out.back().size() + 1;
    }
    EXPECT_EQ(*buf, 0);  // the closing unit
    return out;
}

using tessuro::test::FixedEnumerator;

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the XXXXXX with a unique name and creates the directory.
        char pattern[] = "/tmp/tessuro-c-locale-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing in the destructor.
        fs::remove_all(path, ec);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path))
            out.push_back(e.path().filename().string());
        return out;
    }
    std::string path;
};

TEST(CLocale, TheProcessHasNoLocaleInItsEnvironment) {
    EXPECT_TRUE(NoLocaleEnvironment::Clean());
    // With no locale in the environment, setlocale with "" chooses "C".
    const char* name = std::setlocale(LC_ALL, "");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "C");
}

TEST(CLocale, AsciiConvertsBothWays) {
    for (const char* text : {"", "COM3", "/dev/ttyUSB0", "198.18.0.1", "~!@#$%^&*()_+{}|:<>?"}) {
        SCOPED_TRACE(text);
        char16_t* wide = NarrowToWide(text);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::u16string(wide), U16(text));
        char* narrow = WideToNarrow(wide);
        ASSERT_NE(narrow, nullptr);
        EXPECT_STREQ(narrow, text);
        std::free(wide);
        std::free(narrow);
    }
}

TEST(CLocale, TextTheLocaleCannotConvertFailsInsteadOfBeingCut) {
    // In the C locale, any byte above 0x7F fails the whole conversion. "d\xC3\xA9.bin" does not
    // become "d".
    for (const char* narrow : {"d\xC3\xA9.bin", "\xC3\xA9", "Caisse \xE4\xBD\xA0", "ab\x80"}) {
        SCOPED_TRACE(narrow);
        char16_t* wide = NarrowToWide(narrow);
        EXPECT_EQ(wide, nullptr);
        std::free(wide);
    }
    for (std::u16string wide : {std::u16string(u"d\u00E9.bin"), std::u16string(u"\u00E9"),
                                std::u16string(u"COM\u4F60"), std::u16string(u"x\U0001F600")}) {
        char* narrow = WideToNarrow(wide.c_str());
        EXPECT_EQ(narrow, nullptr);
        std::free(narrow);
    }
}

TEST(CLocale, WideFileNameThatDoesNotConvertOpensNoOtherFile) {
    TempDir dir;
    const std::string prefixFile = dir.path + "/d";
    // "d" is the name that cutting "dé.bin" at its first character without a narrow form would
    // open.
    std::ofstream(prefixFile, std::ios::binary) << "keep me";
    const std::u16string name = U16(dir.path) + u"/d\u00E9.bin";

    YbFileIO file;
    EXPECT_FALSE(file.Create(name.c_str()));
    EXPECT_FALSE(file.IsOpened());
    EXPECT_FALSE(file.Append(name.c_str()));
    EXPECT_FALSE(file.IsOpened());
    YbIO& port = file;
    EXPECT_FALSE(port.Open(name.c_str()));  // the wide Open of the port interface
    EXPECT_EQ(port.Write("x", 1, 100), YbErrPortClosed);
    EXPECT_EQ(ReadFile(prefixFile), "keep me");
    // The file keeps its text, and no new file appears in the directory.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"d"});

    // A name the locale can hold still opens.
    const std::u16string plain = U16(dir.path) + u"/plain.bin";
    ASSERT_TRUE(file.Create(plain.c_str()));
    EXPECT_EQ(file.Write("ok", 2, 100), 2);
    file.Close();
    EXPECT_EQ(ReadFile(dir.path + "/plain.bin"), "ok");
}

TEST(CLocale, WideAddressThatDoesNotConvertConnectsNowhere) {
    TcpListener printer;
    ASSERT_TRUE(printer.ok);
    struct Case {
        const char16_t* localIp;
        const char16_t* host;
    };
    // The cut texts would be 127.0.0.1 (as host), and no local address at all.
    for (Case c : {Case{nullptr, u"127.0.0.1\u00E9"}, Case{u"127.0.0.1\u00E9", u"127.0.0.1"},
                   Case{u"\u00E9", u"127.0.0.1"}}) {
        YbTcpClientIO_win tcp;
        EXPECT_FALSE(tcp.Connect(c.localIp, c.host, printer.port, 1000));
        EXPECT_FALSE(tcp.IsOpened());
    }
    // No attempt reached the listener within 200.
    EXPECT_EQ(printer.Accept(200), -1);

    UdpPeer peer;
    ASSERT_TRUE(peer.ok);
    YbUdpClientIO_win udp;
    EXPECT_FALSE(udp.Open(u"127.0.0.1\u00E9", 0, u"127.0.0.1", peer.port));
    EXPECT_FALSE(udp.OpenSocket(u"\u00E9", 0, u"127.0.0.1", peer.port));
    EXPECT_FALSE(udp.Open(nullptr, 0, u"127.0.0.1\u00E9", peer.port));
    EXPECT_FALSE(udp.IsOpened());

    // A search from a local address without a narrow form sends nothing at all (as null it
    // would go out unbound, from any address).
    YbNetPrinterEnumerator search;
    search.searchPort = &udp;
    int cancel = 0;
    // The local address has no narrow form, so the search opens no socket and sends nothing.
    search.DiscoverOn(u"127.0.0.1\u00E9", 0, u"127.0.0.1", peer.port, 0, &cancel,
                      static_cast<YbNetPrinterCallbackW>(nullptr), nullptr);
    EXPECT_FALSE(udp.IsOpened());
    EXPECT_EQ(peer.Receive(nullptr, 200), "");

    // ASCII texts still connect.
    YbTcpClientIO_win tcp;
    ASSERT_TRUE(tcp.Connect(u"127.0.0.1", u"127.0.0.1", printer.port, 1000));
    int conn = printer.Accept();
    EXPECT_GE(conn, 0);
    tcp.CloseAndNotify();
    if (conn >= 0) ::close(conn);
}

TEST(CLocale, WideListSkipsEntriesThatDoNotConvertAndKeepsTheLaterOnes) {
    FixedEnumerator list({"COM1", "\xC3\xA9t\xC3\xA9", "COM3", "caf\xC3\xA9", "COM4"});
    // 0x7777 marks units the call never wrote. The size 512 is in bytes, for 256 units.
    std::vector<char16_t> buf(256, 0x7777);
    int needed = -1;
    int count = list.EnumW(buf.data(), 512, &needed);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(WideEntries(buf.data(), count),
              (std::vector<std::u16string>{u"COM1", u"COM3", u"COM4"}));
    // 36 = 3 * (2*4+4) for the three 4-letter names.
    EXPECT_EQ(needed, 3 * (2 * 4 + 4));  // a skipped entry asks for no room

    // Every entry fails: nothing is written.
    FixedEnumerator none({"\xC3\xA9", "\xFF"});
    std::fill(buf.begin(), buf.end(), char16_t{0x7777});
    EXPECT_EQ(none.EnumW(buf.data(), 512, &needed), 0);
    EXPECT_EQ(needed, 0);
    // With no entry converted, even the closing unit is left unwritten.
    EXPECT_EQ(buf[0], 0x7777);
}

TEST(CLocale, PrinterWhoseSerialDoesNotConvertHidesNoLaterPrinter) {
    FakeDeviceTree tree;
    tree.AddUsbPrinter("lp0", "pci0/usb2/2-1", "0483", "5720", "A1");
    tree.AddUsbPrinter("lp1", "pci0/usb2/2-2", "04b8", "0e15", "S\xC3\xA9rie");
    tree.AddUsbPrinter("lp2", "pci0/usb2/2-3", "0dd4", "0195", "C3");
    std::vector<char16_t> buf(2048, 0x7777);
    // 4096 is the buffer's size in bytes, for 2048 units. No needed count is asked for.
    int count = YbEnum_UsbPaths(buf.data(), 4096, nullptr);
    // lp1's serial has no narrow form, so lp1 is dropped, and lp2 after it is still listed.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(WideEntries(buf.data(), count),
              (std::vector<std::u16string>{U16(tree.Dev() + "/usb/lp0#vid_0483&pid_5720#A1"),
                                           U16(tree.Dev() + "/usb/lp2#vid_0dd4&pid_0195#C3")}));
    // Its ids are ASCII and still listed.
    EXPECT_EQ(YbEnum_UsbVidPids(buf.data(), 4096, nullptr), 3);
}

}  // namespace
