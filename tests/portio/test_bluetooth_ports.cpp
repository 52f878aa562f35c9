// The Bluetooth port kinds: every open, listen and accept fails, the accept steps run in
// their order, and nothing but the wide accept touches the caller's address buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "YbApi.h"
#include "YbBluetoothIO_win.h"
#include "YbHandleTable.h"

namespace {

constexpr const char* kSpp = "00001101-0000-1000-8000-00805F9B34FB";

// The ports stay closed whatever was tried: no write, no read, no closed callback.
void ExpectClosed(YbIO& port) {
    EXPECT_FALSE(port.IsOpened());
    EXPECT_FALSE(port.CanRead());
    EXPECT_FALSE(port.CanWrite());
    // A closed port answers writes and reads with YbErrPortClosed rather than with a byte count of
    // zero, so callers can tell "closed" from "nothing moved".
    EXPECT_EQ(port.Write("x", 1, 100), YbErrPortClosed);
    char buf[4];
    EXPECT_EQ(port.Read(buf, 4, 100), YbErrPortClosed);
    EXPECT_EQ(port.ReadCancelable(buf, 4, 100, nullptr), YbErrPortClosed);
    // The callback counts its calls into closed; closing a port that never opened must not fire
    // it, so the count stays at 0.
    int closed = 0;
    port.SetClosedCallback([](void* user) { ++*static_cast<int*>(user); }, &closed);
    port.CloseAndNotify();
    EXPECT_EQ(closed, 0);
}

// Each narrow, std::string and wide overload is tried, with and without a service, and each must
// fail and leave the port closed.
TEST(BluetoothPorts, EveryOpenFails) {
    YbBtSppBaseIO_win spp;
    EXPECT_FALSE(spp.Open("00:11:22:33:44:55"));
    EXPECT_FALSE(spp.Open(std::string("00:11:22:33:44:55")));
    EXPECT_FALSE(spp.Open(u"00:11:22:33:44:55"));
    EXPECT_FALSE(spp.Open("00:11:22:33:44:55", kSpp));
    EXPECT_FALSE(spp.Open(std::string("00:11:22:33:44:55"), std::string(kSpp)));
    EXPECT_FALSE(spp.Open(u"00:11:22:33:44:55", u"00001101-0000-1000-8000-00805F9B34FB"));
    // The cast picks the narrow one-argument overload; a null address is refused like any other.
    EXPECT_FALSE(spp.Open(static_cast<const char*>(nullptr)));
    ExpectClosed(spp);

    YbBleBaseIO_win ble;
    EXPECT_FALSE(ble.Open("00:11:22:33:44:55"));
    EXPECT_FALSE(ble.Open(u"00:11:22:33:44:55"));
    EXPECT_FALSE(ble.SelectGattService(&ble));
    // SetConnectionParameters returns nothing, so the only check is that the port still reads as
    // closed afterwards.
    ble.SetConnectionParameters(6, 12, 0, 400);
    ExpectClosed(ble);

    YbBtSppServerSocket_win server;
    EXPECT_FALSE(server.Listen());
    EXPECT_FALSE(server.Listen(kSpp));
    EXPECT_FALSE(server.Listen(std::string(kSpp)));
    EXPECT_FALSE(server.Listen(u"00001101-0000-1000-8000-00805F9B34FB"));
    char address[32];
    std::memset(address, 'Z', sizeof(address));
    EXPECT_FALSE(server.Accept(1000, &spp, address));
    server.Close();
    EXPECT_EQ(std::string(address, sizeof(address)), std::string(sizeof(address), 'Z'));
    EXPECT_STREQ(kYbSerialPortProfileUuid, kSpp);
}

// Every open form ends in the address-and-service open, with the serial-port-profile
// service where none is given.
class RecordingSpp : public YbBtSppBaseIO_win {
public:
    using YbBtSppBaseIO::Open;
    std::vector<std::string> opens;
    // Only the two-argument narrow Open is overridden; the using-declaration keeps the other
    // overloads visible, since the override alone would hide them by C++ name lookup.
    bool Open(const char* address, const char* serviceUuid) override {
        // A null address is recorded as "(null)" so that building the string never reads through a
        // null pointer.
        opens.push_back(std::string(address ? address : "(null)") + " " + serviceUuid);
        return false;
    }
};

// Worked through the record: "00:11:22:33:44:55" becomes "00:11:22:33:44:55 " plus kSpp, while the
// two-argument forms carry their own service ("aa uuid-1"); the wide forms arrive in their narrow
// text.
TEST(BluetoothPorts, OpenFormsForwardToTheServiceOpen) {
    RecordingSpp spp;
    EXPECT_FALSE(spp.Open("00:11:22:33:44:55"));
    EXPECT_FALSE(spp.Open(std::string("01:02:03:04:05:06")));
    EXPECT_FALSE(spp.Open(u"0A:0B:0C:0D:0E:0F"));
    EXPECT_FALSE(spp.Open(std::string("aa"), std::string("uuid-1")));
    EXPECT_FALSE(spp.Open(u"bb", u"uuid-2"));
    const std::string spp16 = std::string(" ") + kSpp;
    EXPECT_EQ(spp.opens,
              (std::vector<std::string>{"00:11:22:33:44:55" + spp16, "01:02:03:04:05:06" + spp16,
                                        "0A:0B:0C:0D:0E:0F" + spp16, "aa uuid-1", "bb uuid-2"}));
}

// A server of the test's own that records the calls the port's Accept makes.
class RecordingServer : public YbBtSppServerSocket {
public:
    bool listenResult = true;
    bool acceptResult = true;
    std::string remote;  // copied into the caller's buffer by Accept (18 bytes at most)
    std::vector<std::string> calls;
    YbBtSppBaseIO* acceptedPort = nullptr;

    // The no-argument Listen goes through the narrow one with kSpp, so every recorded listen reads
    // "Listen " plus kSpp.
    bool Listen() override { return Listen(kSpp); }
    bool Listen(const char* uuid) override {
        calls.push_back(std::string("Listen ") + uuid);
        return listenResult;
    }
    bool Listen(const std::string& uuid) override { return Listen(uuid.c_str()); }
    // The wide Listen records nothing and fails, so a record holding any call shows that the port
    // did not use this overload.
    bool Listen(const char16_t*) override { return false; }
    void Close() override { calls.push_back("Close"); }
    bool Accept(int timeoutMs, YbBtSppBaseIO* port, char* out) override {
        calls.push_back("Accept " + std::to_string(timeoutMs));
        acceptedPort = port;
        // Copies remote without a terminator: with 17 address characters only 17 bytes reach out.
        if (out) std::memcpy(out, remote.data(), remote.size());
        return acceptResult;
    }
};

// Listen failing stops Accept at once, with no Close; once Listen succeeds, Accept and then Close
// follow whatever Accept returns, and the port's result is the server's accept result.
TEST(BluetoothPorts, AcceptListensAcceptsAndClosesInTurn) {
    struct Case {
        bool listen, accept, expected;
        std::vector<std::string> calls;
    };
    const std::string listen = std::string("Listen ") + kSpp;
    const Case cases[] = {
        {false, true, false, {listen}},
        {true, false, false, {listen, "Accept 2500", "Close"}},
        {true, true, true, {listen, "Accept 2500", "Close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "listen " << c.listen << " accept " << c.accept);
        YbBtSppBaseIO_win port;
        RecordingServer server;
        server.listenResult = c.listen;
        server.acceptResult = c.accept;
        server.remote = "AA:BB:CC:DD:EE:FF";
        // 18 zeroed bytes hold the 17 copied address characters and keep a terminator after them.
        char out[18] = {};
        EXPECT_EQ(port.Accept(&server, 2500, out), c.expected);
        EXPECT_EQ(server.calls, c.calls);
        // acceptedPort is set only when the server's Accept is reached, which needs Listen to
        // succeed.
        if (c.listen) {
            EXPECT_EQ(server.acceptedPort, &port);
        }

        // The copy keeps listenResult, acceptResult and remote; clearing calls lets the
        // unsigned-char form start from an empty record and be compared against the same expected
        // steps.
        RecordingServer again = server;
        again.calls.clear();
        unsigned char bytes[18] = {};
        EXPECT_EQ(port.Accept(&again, 2500, bytes), c.expected);  // the second form
        EXPECT_EQ(again.calls, c.calls);
    }
    YbBtSppBaseIO_win port;
    char out[4] = {'k', 'e', 'e', 'p'};
    // With a null server Accept returns false, and the four bytes still read "keep", so the buffer
    // was not written.
    EXPECT_FALSE(port.Accept(static_cast<YbBtSppServerSocket*>(nullptr), 100, out));
    EXPECT_EQ(std::string(out, 4), "keep");
}

TEST(BluetoothPorts, WideAcceptWidensEighteenSignedBytes) {
    YbBtSppBaseIO_win port;
    RecordingServer server;
    // 17 address characters and a byte above 7F, which widens as a signed value.
    server.remote = std::string("AA:BB:CC:DD:EE:FF") + '\x80';
    // All 20 units start as '#', so units past the ones Accept writes can be seen.
    char16_t out[20];
    for (char16_t& u : out)
        u = u'#';
    EXPECT_TRUE(port.Accept(&server, 100, out));
    EXPECT_EQ(std::u16string(out, 17), u"AA:BB:CC:DD:EE:FF");
    // 0x80 is -128 as a signed char; widened through that signed value it becomes the 16-bit unit
    // 0xFF80, not 0x0080.
    EXPECT_EQ(out[17], char16_t(0xFF80));
    EXPECT_EQ(out[18], u'#');  // only 18 units are written

    // The platform's own server: false, and 18 zero units.
    YbBtSppServerSocket_win none;
    for (char16_t& u : out)
        u = u'#';
    // The platform server fails as in EveryOpenFails, yet the wide form still writes 18 zero units
    // and stops there.
    EXPECT_FALSE(port.Accept(&none, 100, out));
    EXPECT_EQ(std::u16string(out, 18), std::u16string(18, u'\0'));
    EXPECT_EQ(out[18], u'#');
    EXPECT_FALSE(port.IsOpened());
}

// The API's open functions hand back a null handle for every Bluetooth kind, a null address
// included.
TEST(BluetoothPorts, ApiOpensReturnNoHandle) {
    EXPECT_EQ(YbPort_OpenBtSpp("00:11:22:33:44:55"), nullptr);
    EXPECT_EQ(YbPort_OpenBtSpp(nullptr), nullptr);
    EXPECT_EQ(YbPort_OpenBle("00:11:22:33:44:55"), nullptr);
    char address[24];
    std::memset(address, 'Q', sizeof(address));
    // The failed server open leaves the caller's address buffer as it was ('Q' throughout).
    EXPECT_EQ(YbPort_OpenBtSppServer(1000, address), nullptr);
    EXPECT_EQ(std::string(address, sizeof(address)), std::string(sizeof(address), 'Q'));
    // No handle is left registered in the table after these failed opens.
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

}  // namespace
