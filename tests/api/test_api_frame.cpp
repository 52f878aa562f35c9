// The API frame: the failure value of every function for handles that are no open handle,
// memory handles, the 100-entry table, a close nested in its own closed callback, and the
// second entry names (by their results and by the symbols the library exports).

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ApiFailureRows.h"
#include "PrinterTestSupport.h"
#include "ScriptedPort.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "YbPortContext.h"

namespace {

using tessuro::test::FailRow;
using tessuro::test::FailRows;
using tessuro::test::g_callbacks;
using tessuro::test::g_readBuffer;
using tessuro::test::kPixels;
using tessuro::test::kX2s;
using tessuro::test::kXs;

using tessuro::test::ContextOf;
using tessuro::test::OpenHandleOver;
using tessuro::test::RecordingPort;
using tessuro::test::ScriptedPort;
using tessuro::test::ToHex;

// Every test shares this one table, so each test closes every handle it opens; otherwise the
// Used() checks in later tests would count entries left over from earlier ones.
YbHandleTable& Table() {
    return YbHandleTable::Instance();
}

// Copies the sink's contents using the reported length rather than a terminator, so zero bytes
// inside the output are kept. A null buffer, as on a closed or file handle, gives the empty
// string.
std::string MemoryBytes(YbHandle h) {
    const char* buf = YbPort_GetMemoryBuffer(h);
    return buf ? std::string(buf, static_cast<std::size_t>(YbPort_GetMemoryLength(h)))
               : std::string();
}

// Compares the raw bytes of the whole struct, so two settings are equal only when every byte
// matches, padding included.
bool SameSettings(const YbContextSettings& a, const YbContextSettings& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every function of the public header whose first parameter is the handle.
std::set<std::string> HandleFunctionsOfTheHeader() {
    // The header path comes from the TESSURO_API_HEADER macro. If the file cannot be opened, the
    // text is empty and no names are found, which the caller's size check then reports.
    std::ifstream in(TESSURO_API_HEADER);
    std::stringstream text;
    text << in.rdbuf();
    // Block comments are blanked first so that commented-out prototypes are not counted. The lazy
    // match ends each comment at its first closing marker. Line comments are left in place.
    std::string source = std::regex_replace(text.str(), std::regex(R"(/\*[\s\S]*?\*/)"), " ");
    std::set<std::string> names;
    // Matches a Yb-prefixed name followed by an opening parenthesis whose first parameter is
    // spelled exactly "YbHandle handle". The trailing word boundary keeps a longer parameter name
    // from matching.
    std::regex declaration(R"(\b(Yb\w+)\s*\(\s*YbHandle\s+handle\b)");
    // The set keeps a name once even if the header declares it more than once.
    for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it)
        names.insert((*it)[1].str());
    return names;
}

TEST(ApiFailureValues, TheTableCoversEveryFunctionThatTakesAHandle) {
    std::set<std::string> header = HandleFunctionsOfTheHeader();
    // A floor on the count, so an unread or misparsed header cannot pass by producing an empty set
    // that matches an empty table.
    ASSERT_GT(header.size(), 100u);
    std::set<std::string> rowNames;
    // insert reports false for a name already present, which catches a row listed twice.
    for (const FailRow& row : FailRows())
        EXPECT_TRUE(rowNames.insert(row.name).second) << row.name << " twice";
    // Exact equality in both directions: no header function is missing from the rows, and no row
    // names a function the header lacks.
    EXPECT_EQ(rowNames, header);
}

// A page that can be neither read nor written: a call that looked at the pointer it was
// given would crash.
class NeverAHandle {
public:
    // PROT_NONE makes any read or write of the page fault. If mmap fails, page holds MAP_FAILED.
    NeverAHandle() { page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }
    ~NeverAHandle() {
        if (page != MAP_FAILED) ::munmap(page, 4096);
    }
    // Maps a failed mapping to null, so the ASSERT_NE in the test stops the run instead of passing
    // MAP_FAILED on as a handle.
    YbHandle Get() const { return page == MAP_FAILED ? nullptr : page; }

private:
    // Either the mapped page's address or MAP_FAILED; the destructor unmaps only in the first
    // case.
    void* page;
};

TEST(ApiFailureValues, HandlesThatAreNoOpenHandleGetTheFailureValueAndTouchNothing) {
    // A live handle the calls must leave alone.
    YbHandle live = YbPort_OpenMemory(64);
    ASSERT_NE(live, nullptr);
    // Gives the live sink known contents, which the loop below checks after every row.
    ASSERT_EQ(YbPort_Write(live, "live", 4, 100), 4);
    // A copy taken now, to compare against after each row has been called with every bad handle.
    const YbContextSettings liveSettings = ContextOf(live)->settings;

    // Closed handles: one whose block is freed (a look at it is a use after free) and one
    // over a port of the test's own (a touch of the port shows).
    YbHandle closedMemory = YbPort_OpenMemory(64);
    ASSERT_NE(closedMemory, nullptr);
    YbPort_Close(closedMemory);
    RecordingPort port;
    YbHandle closedOverPort = OpenHandleOver(&port);
    ASSERT_NE(closedOverPort, nullptr);
    YbPort_Close(closedOverPort);
    // One close call reached the port, so any later touch of this port during the loop would show
    // up in its records.
    ASSERT_EQ(port.closeCalls, 1);

    NeverAHandle never;
    ASSERT_NE(never.Get(), nullptr);
    const std::vector<std::pair<const char*, YbHandle>> handles = {
        {"null", nullptr},
        {"never a handle", never.Get()},
        {"closed memory handle", closedMemory},
        {"closed handle over a port", closedOverPort},
    };
    // The read buffer is filled with a known byte, so any row that wrote into it despite a bad
    // handle changes the check at the end.
    std::memset(g_readBuffer, 0x5A, sizeof g_readBuffer);
    for (const FailRow& row : FailRows()) {
        SCOPED_TRACE(row.name);
        for (const auto& [what, h] : handles) {
            SCOPED_TRACE(what);
            // Every row is called with each of the four handles, and each call must give that
            // row's own failure value.
            EXPECT_EQ(row.call(h), row.failure);
        }
        // Nothing else happened: the table, the live handle and the test's port as they were.
        EXPECT_EQ(Table().Used(), 1);
        // A count of 1 is the handle's own reference, so no call left an extra reference behind.
        EXPECT_EQ(Table().RefCount(ContextOf(live)), 1);
        EXPECT_EQ(MemoryBytes(live), "live");
        EXPECT_TRUE(SameSettings(ContextOf(live)->settings, liveSettings));
    }
    EXPECT_TRUE(port.writes.empty());
    EXPECT_EQ(port.closeCalls, 1);
    // No callback ran for any bad handle.
    EXPECT_EQ(g_callbacks, 0);
    EXPECT_EQ(std::string(g_readBuffer, sizeof g_readBuffer), std::string(16, '\x5A'));
    YbPort_Close(live);
    // Closing the live handle empties the table, leaving it clean for the tests that follow.
    EXPECT_EQ(Table().Used(), 0);
}

// ---- Memory handles ----

TEST(ApiMemoryHandles, OpenWriteReadBackResetAndClose) {
    // A zero or negative size gives no handle and registers nothing.
    EXPECT_EQ(YbPort_OpenMemory(0), nullptr);
    EXPECT_EQ(YbPort_OpenMemory(-1), nullptr);
    EXPECT_EQ(Table().Used(), 0);

    YbHandle h = YbPort_OpenMemory(8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Table().RefCount(ContextOf(h)), 1);
    // 3 of the 8 bytes are now used.
    EXPECT_EQ(YbPort_Write(h, "abc", 3, 1000), 3);
    // Two lines of feed append three bytes ending in the count 02, bringing the length to 6 of 8.
    EXPECT_EQ(YbPos_FeedLines(h, 2), 1);
    EXPECT_EQ(ToHex(MemoryBytes(h)), "61 62 63 1B 64 02");
    // Kept to show at the reset below that the same block is reused.
    const char* block = YbPort_GetMemoryBuffer(h);
    // Whole writes or none: the two bytes left cannot take three.
    EXPECT_EQ(YbPort_Write(h, "xyz", 3, 1000), YbErrPortClosed);
    // The feed also needs three bytes and gets 0 without writing, so the length stays 6.
    EXPECT_EQ(YbPos_FeedLines(h, 1), 0);
    EXPECT_EQ(YbPort_GetMemoryLength(h), 6);
    // Exactly the two remaining bytes fit, filling the sink to all 8.
    EXPECT_EQ(YbPort_Write(h, "xy", 2, 1000), 2);
    EXPECT_EQ(MemoryBytes(h), std::string("abc\x1b\x64\x02xy", 8));
    // Reset empties the sink and keeps its block.
    YbPort_ResetMemory(h);
    EXPECT_EQ(YbPort_GetMemoryLength(h), 0);
    EXPECT_EQ(YbPort_GetMemoryBuffer(h), block);
    // After the reset the full 8 bytes are free again.
    EXPECT_EQ(YbPort_Write(h, "12345678", 8, 1000), 8);
    EXPECT_EQ(MemoryBytes(h), "12345678");
    // A memory sink is never read.
    char buf[4];
    // A read on a memory handle always gives the closed-port error.
    EXPECT_EQ(YbPort_Read(h, buf, 4, 100), YbErrPortClosed);
    YbPort_Flush(h);
    // A flush leaves the contents as they were.
    EXPECT_EQ(MemoryBytes(h), "12345678");
    YbPort_Close(h);
    EXPECT_EQ(Table().Used(), 0);
    // After the close the stale handle reads as null with length 0, just as an unknown handle
    // does.
    EXPECT_EQ(YbPort_GetMemoryBuffer(h), nullptr);
    EXPECT_EQ(YbPort_GetMemoryLength(h), 0);
}

TEST(ApiMemoryHandles, MemoryFunctionsOnAFileHandleDoNothing) {
    char path[] = "/tmp/tessuro-file-handle-XXXXXX";
    // mkstemp replaces the XXXXXX in place, so path then names the created file.
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    YbHandle h = YbPort_OpenFile(path);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(YbPort_Write(h, "abc", 3, 1000), 3);
    EXPECT_EQ(YbPort_GetMemoryBuffer(h), nullptr);
    EXPECT_EQ(YbPort_GetMemoryLength(h), 0);
    YbPort_ResetMemory(h);  // the file keeps what it has and goes on after it
    EXPECT_EQ(YbPort_Write(h, "def", 3, 1000), 3);
    YbPort_Close(h);
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "abcdef" shows that the reset neither truncated the file nor moved its write position.
    EXPECT_EQ(content, "abcdef");
    // Removes the temporary file.
    std::remove(path);
}

// Bad buffers are refused before the port is reached.
TEST(ApiMemoryHandles, ReadAndWriteRefuseBadBuffersWithoutTouchingThePort) {
    ScriptedPort port;
    // One scripted read is queued. It is consumed only by the valid read at the end, which proves
    // the bad calls never reached the port.
    port.reads.push_back(tessuro::test::ReadStep::Bytes("ok"));
    YbHandle h = OpenHandleOver(&port);
    ASSERT_NE(h, nullptr);
    char buf[4] = {};
    struct Case {
        const char* name;
        int result;
    };
    // Every call runs while the array is being initialised, in the order listed and before the
    // loop checks the results.
    const Case cases[] = {
        {"read, negative length", YbPort_Read(h, buf, -1, 100)},
        {"read, null buffer", YbPort_Read(h, nullptr, 2, 100)},
        {"write, negative length", YbPort_Write(h, "ab", -1, 100)},
        {"write, most negative length", YbPort_Write(h, "ab", INT_MIN, 100)},
        {"write, null buffer", YbPort_Write(h, nullptr, 2, 100)},
        {"second name, null buffer", YbPortWrite(h, nullptr, 2, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, YbErrPortClosed);
    }
    // The refusals happened before any raw read or write.
    EXPECT_EQ(port.rawReadCalls, 0);
    EXPECT_TRUE(port.writes.empty());
    // Zero bytes need no buffer.
    EXPECT_EQ(YbPort_Write(h, nullptr, 0, 100), 0);
    EXPECT_EQ(YbPort_Read(h, buf, 2, 100), 2);
    EXPECT_EQ(std::string(buf, 2), "ok");
    YbPort_Close(h);
}

// ---- Opens with arguments that name no device ----

TEST(ApiOpens, ArgumentsThatNameNoDeviceGiveNoHandle) {
    struct Case {
        const char* name;
        YbHandle handle;
    };
    // A writable out-buffer, so the server open has somewhere to put an address.
    char remote[32] = "untouched";
    // All opens run while the array is initialised. /dev/null exists, so that case is refused for
    // the baud rate of 0 alone. The Bluetooth opens give no handle even with well-formed
    // addresses.
    const Case cases[] = {
        {"serial, null name", YbPort_OpenCom(nullptr, 9600, 8, 0, 0, 0)},
        {"serial, no such device", YbPort_OpenCom("/nonexistent/ttyS9", 9600, 8, 0, 0, 0)},
        {"serial, baud rate 0", YbPort_OpenCom("/dev/null", 0, 8, 0, 0, 0)},
        {"USB, null path", YbPort_OpenUsb(nullptr)},
        {"USB, no such device", YbPort_OpenUsb("/nonexistent/usb/lp0")},
        {"vendor and product, null", YbPort_OpenUsbVidPid(nullptr)},
        {"vendor and product, not the form", YbPort_OpenUsbVidPid("VID:0x04B8")},
        {"parallel, null name", YbPort_OpenLpt(nullptr)},
        {"spooler, null name", YbPort_OpenPrn(nullptr)},
        {"file, null path", YbPort_OpenFile(nullptr)},
        {"file, no such folder", YbPort_OpenFile("/nonexistent/folder/data.bin")},
        {"memory, 0 bytes", YbPort_OpenMemory(0)},
        {"memory, negative", YbPort_OpenMemory(-64)},
        {"Bluetooth serial", YbPort_OpenBtSpp("00:11:22:33:44:55")},
        {"Bluetooth serial, null", YbPort_OpenBtSpp(nullptr)},
        {"Bluetooth server", YbPort_OpenBtSppServer(100, remote)},
        {"Bluetooth server, no address out", YbPort_OpenBtSppServer(100, nullptr)},
        {"Bluetooth LE", YbPort_OpenBle("00:11:22:33:44:55")},
        {"Bluetooth LE, null", YbPort_OpenBle(nullptr)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.handle, nullptr);
    }
    // No failed open left an entry in the table.
    EXPECT_EQ(Table().Used(), 0);
}

// ---- The table of 100 handles ----

std::vector<std::pair<YbPortContext*, std::int32_t>> Snapshot() {
    // One pair per entry: the context pointer and its reference count, or 0 when the entry is
    // empty. Comparing two snapshots shows whether anything in the table changed.
    std::vector<std::pair<YbPortContext*, std::int32_t>> entries;
    for (int i = 0; i < YbHandleTable::kEntries; ++i) {
        YbPortContext* c = Table().At(i);
        entries.emplace_back(c, c ? Table().RefCount(c) : 0);
    }
    return entries;
}

TEST(ApiHandleTable, OneHundredHandlesThenTheLowestFreeEntry) {
    std::vector<YbHandle> handles;
    for (int i = 0; i < 100; ++i) {
        YbHandle h = YbPort_OpenMemory(8);
        ASSERT_NE(h, nullptr) << i;
        // The i-th open takes index i, which holds only if the table starts this test empty.
        EXPECT_EQ(Table().IndexOf(ContextOf(h)), i);
        handles.push_back(h);
    }
    const auto full = Snapshot();
    // The 101st open fails through both names.
    EXPECT_EQ(YbPort_OpenMemory(8), nullptr);
    EXPECT_EQ(YbPortOpenMemory(8), nullptr);
    // A refused open alters no entry and no count.
    EXPECT_EQ(Snapshot(), full);

    // A freed entry is taken by the next open; of two, the lower one first.
    YbPort_Close(handles[42]);
    handles[42] = YbPort_OpenMemory(8);
    ASSERT_NE(handles[42], nullptr);
    EXPECT_EQ(Table().IndexOf(ContextOf(handles[42])), 42);
    // 70 is freed before 13, so when 13 is taken first below, the order follows the lowest free
    // index and not the most recently freed entry.
    YbPort_Close(handles[70]);
    YbPort_Close(handles[13]);
    handles[13] = YbPort_OpenMemory(8);
    handles[70] = YbPort_OpenMemory(8);
    ASSERT_NE(handles[13], nullptr);
    ASSERT_NE(handles[70], nullptr);
    EXPECT_EQ(Table().IndexOf(ContextOf(handles[13])), 13);
    EXPECT_EQ(Table().IndexOf(ContextOf(handles[70])), 70);
    // Closes all 100, including the three reopened handles stored back in their slots.
    for (YbHandle h : handles)
        YbPort_Close(h);
    EXPECT_EQ(Table().Used(), 0);
}

// ---- A reference per call, and the close nested in its closed callback ----

// A port whose writes report the reference count of the handle they run under.
struct CountingPort : RecordingPort {
    // Set right after the open, before any call can write through this port.
    YbHandle handle = nullptr;
    std::vector<std::int32_t> countsSeen;
    // Records the handle's reference count at each raw write, that is, while an API call is still
    // running.
    int RawWrite(const void* buf, int len, std::uint32_t timeoutMs) override {
        countsSeen.push_back(Table().RefCount(ContextOf(handle)));
        return RecordingPort::RawWrite(buf, len, timeoutMs);
    }
};

TEST(ApiLifetime, EachCallHoldsOneReferenceWhileItWorks) {
    CountingPort port;
    port.handle = OpenHandleOver(&port);
    ASSERT_NE(port.handle, nullptr);
    // The three calls below cause five raw writes in all, and each write must see a count of 2:
    // the handle's own reference plus the running call's.
    EXPECT_EQ(YbPos_FeedLines(port.handle, 1), 1);
    EXPECT_EQ(YbPort_Write(port.handle, "x", 1, 100), 1);
    EXPECT_EQ(YbPage_DrawText(port.handle, 0, 0, "AB"), 1);  // several calls, one at a time
    EXPECT_EQ(port.countsSeen, std::vector<std::int32_t>(5, 2));
    // Back to 1 once the calls have returned, so each call released its reference.
    EXPECT_EQ(Table().RefCount(ContextOf(port.handle)), 1);
    YbPort_Close(port.handle);
}

struct NestedClose {
    YbHandle handle = nullptr;
    int calls = 0;
    // -1 means the callback never ran.
    std::int32_t countBefore = -1, countAfter = -1;
    bool registeredAfterInnerClose = false;
    // Static, so it can be passed as a plain function pointer, with the object arriving through
    // the user pointer.
    static void OnClosed(void* user) {
        auto* self = static_cast<NestedClose*>(user);
        ++self->calls;
        // The window's closed callback leads, on the same thread, to its close slot.
        self->countBefore = Table().RefCount(ContextOf(self->handle));
        // The inner close runs while the outer close still holds its reference.
        YbPort_Close(self->handle);
        self->countAfter = Table().RefCount(ContextOf(self->handle));
        // Still at an index in the table after the inner close, so the entry is not freed while
        // the outer call is running.
        self->registeredAfterInnerClose = Table().IndexOf(ContextOf(self->handle)) >= 0;
    }
};

TEST(ApiLifetime, CloseFromInsideTheClosedCallbackOfThatClose) {
    RecordingPort port;
    NestedClose nested;
    nested.handle = OpenHandleOver(&port);
    ASSERT_NE(nested.handle, nullptr);
    // 1 means the callback was set.
    ASSERT_EQ(YbPort_SetClosedCallback(nested.handle, &NestedClose::OnClosed, &nested), 1);
    YbPort_Close(nested.handle);
    // The port is closed once, even though the handle was closed twice.
    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_EQ(nested.calls, 1);
    // The handle's own and the outer call's reference, then only the outer call's: the
    // context goes when the outer call returns.
    EXPECT_EQ(nested.countBefore, 2);
    EXPECT_EQ(nested.countAfter, 1);
    EXPECT_TRUE(nested.registeredAfterInnerClose);
    // The entry is freed once the outer close returns.
    EXPECT_EQ(Table().Used(), 0);
    // A further close of the stale handle does nothing at all.
    YbPort_Close(nested.handle);
    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_EQ(nested.calls, 1);
}

TEST(ApiLifetime, SecondCloseOfAHandleDoesNothing) {
    YbHandle h = YbPort_OpenMemory(8);
    ASSERT_NE(h, nullptr);
    int calls = 0;
    // A lambda with no captures converts to the plain function pointer the setter takes.
    YbPort_SetClosedCallback(
        h, [](void* user) { ++*static_cast<int*>(user); }, &calls);
    YbPortClose(h);  // the second name closes just the same
    YbPort_Close(h);
    // The callback ran once, for the first close only.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Table().Used(), 0);
}

// ---- Second entry names ----

const std::vector<std::string>& SecondNames() {
    // The 51 names, built once on first use. The tests check this list against the library's
    // exports and against the name pairs below.
    static const std::vector<std::string> names = {
        "YbPortClose",
        "YbPortWrite",
        "YbPortOpenMemory",
        "YbPortGetMemoryBuffer",
        "YbPortGetMemoryLength",
        "YbPosBeep",
        "YbPosEnableKanjiMode",
        "YbPosFeedAndHalfCutPaper",
        "YbPosFeedDots",
        "YbPosFeedLines",
        "YbPosKickOutDrawer",
        "YbPosPrintBarcode",
        "YbPosPrintBarcodeQrUtf8",
        "YbPosPrintHorizontalLine",
        "YbPosPrintLineSegments",
        "YbPosPrintNvImage",
        "YbPosPrintText",
        "YbPosPrintTextUtf8",
        "YbPosResetPrinter",
        "YbPosSetAlignment",
        "YbPosSetBarcodeHeight",
        "YbPosSetBarcodeHriPosition",
        "YbPosSetBarcodeUnitWidth",
        "YbPosSetCharScale",
        "YbPosSetEmphasized",
        "YbPosSetHorizontalPosition",
        "YbPosSetLeftMargin",
        "YbPosSetLineSpacing",
        "YbPosSetMotionUnits",
        "YbPosSetPrintHeatPara",
        "YbPosSetTextEncoding",
        "YbPosSetUnderline",
        "YbPageBegin",
        "YbPageDrawBarcode",
        "YbPageDrawFrame",
        "YbPageDrawQrCode",
        "YbPageDrawRasterImage",
        "YbPageDrawRect",
        "YbPageDrawText",
        "YbPageDrawTextGbk",
        "YbPageDrawTextUtf8",
        "YbPageEnd",
        "YbPagePrint",
        "YbPageSetArea",
        "YbPageSetDirection",
        "YbLabelDrawBarcode",
        "YbLabelDrawTextGbk",
        "YbLabelDrawTextUtf8",
        "YbLabelPageBegin",
        "YbLabelPageEnd",
        "YbLabelPagePrint",
    };
    return names;
}

// "YbPosFeedLines" -> "YbPos_FeedLines".
std::string FirstNameOf(const std::string& second) {
    // Tries each group prefix in turn. The next character must be uppercase, so only a whole group
    // prefix matches. Example: "YbLabelPageBegin" gives "YbLabel_PageBegin". A name with no
    // matching group gives an empty string, which then fails the symbol lookup.
    for (const char* group : {"YbPort", "YbPos", "YbPage", "YbLabel"}) {
        std::size_t n = std::strlen(group);
        if (second.compare(0, n, group) == 0 && second.size() > n &&
            std::isupper(static_cast<unsigned char>(second[n])))
            return std::string(group) + "_" + second.substr(n);
    }
    return std::string();
}

// The defined global symbols of the printer library: name -> (object, value).
std::map<std::string, std::pair<std::string, std::string>> LibrarySymbols() {
    // nm -A prefixes every line with the archive and the object file, --defined-only leaves out
    // references to symbols defined elsewhere, and error output is discarded.
    std::string command = std::string(TESSURO_NM) + " -A --defined-only \"" +
                          TESSURO_PRINTER_ARCHIVE + "\" 2>/dev/null";
    std::map<std::string, std::pair<std::string, std::string>> symbols;
    FILE* pipe = ::popen(command.c_str(), "r");
    // If the pipe cannot be opened the map comes back empty, which the caller's size check
    // reports.
    if (!pipe) return symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        // "<archive>:<object>:<value> <type> <name>"
        std::istringstream fields(line);
        std::string where, type, name;
        // Lines without three fields, or with a type longer than one letter, are skipped.
        if (!(fields >> where >> type >> name) || type.size() != 1) continue;
        // In nm output an uppercase type letter marks a global symbol; local symbols use
        // lowercase.
        if (!std::isupper(static_cast<unsigned char>(type[0]))) continue;  // global only
        // Splits from the right. For "lib.a:page.o:00000120", the value is "00000120" and the
        // object is "page.o".
        std::size_t valueAt = where.rfind(':');
        std::size_t objectAt = where.rfind(':', valueAt - 1);
        if (valueAt == std::string::npos || objectAt == std::string::npos) continue;
        // If a name appears again, the later line replaces the earlier one.
        symbols[name] = {where.substr(objectAt + 1, valueAt - objectAt - 1),
                         where.substr(valueAt + 1)};
    }
    ::pclose(pipe);
    return symbols;
}

TEST(ApiSecondNames, TheLibraryExportsExactlyTheFiftyOneAsAliasesOfTheirFirstNames) {
    ASSERT_EQ(SecondNames().size(), 51u);
    auto symbols = LibrarySymbols();
    // A floor that catches a failed nm run or an unreadable archive before the comparisons below.
    ASSERT_GT(symbols.size(), 100u) << "could not list the library's symbols";
    // Every name of the API form without the underscore is a second name.
    std::set<std::string> exported;
    // No underscore is allowed, so first names, which all contain one, do not match.
    std::regex undivided("Yb[A-Za-z0-9]+");
    for (const auto& [name, where] : symbols)
        if (std::regex_match(name, undivided)) exported.insert(name);
    // The exported second names must be exactly this list: none missing and none extra.
    EXPECT_EQ(exported, std::set<std::string>(SecondNames().begin(), SecondNames().end()));
    // Each one is its first name's code: the same object, the same address.
    for (const std::string& second : SecondNames()) {
        SCOPED_TRACE(second);
        auto s = symbols.find(second);
        auto f = symbols.find(FirstNameOf(second));
        ASSERT_NE(s, symbols.end());
        ASSERT_NE(f, symbols.end());
        // Same object file and same value, so both names point to one piece of code.
        EXPECT_EQ(s->second, f->second);
    }
}

// One call through the first name and the same call through the second, each on a fresh
// memory handle after the same preparation: the same result, bytes and settings.
struct NamePair {
    // The second name, used as the trace label and for coverage.
    std::string second;
    // The same call, made through the first name and through the second name.
    std::function<int(YbHandle)> first, other;
    int result;                               // what the call gives here
    // Empty unless set; when set, it runs on both handles before the call.
    std::function<void(YbHandle)> prepare{};  // run on both handles first
};

// Builds the string and both calls from group and op. For example, PAIR(1, Pos, FeedLines, 300)
// gives "YbPosFeedLines", YbPos_FeedLines(h, 300) and YbPosFeedLines(h, 300).
#define PAIR(result, group, op, ...)                                                  \
    NamePair {                                                                        \
        "Yb" #group #op, [](YbHandle h) { return Yb##group##_##op(h, __VA_ARGS__); }, \
            [](YbHandle h) { return Yb##group##op(h, __VA_ARGS__); }, result          \
    }
// A separate form for calls with no extra arguments, because an empty __VA_ARGS__ would leave a
// trailing comma after h.
#define PAIR0(result, group, op)                                         \
    NamePair {                                                           \
        "Yb" #group #op, [](YbHandle h) { return Yb##group##_##op(h); }, \
            [](YbHandle h) { return Yb##group##op(h); }, result          \
    }

void InPageMode(YbHandle h) {
    // The page setup and scale bytes land in both sinks alike, so the byte comparison stays valid.
    YbPage_Begin(h, 0, 0, 0, 0, 576, 400);
    YbPos_SetCharScale(h, 1, 1);
}

std::vector<NamePair> NamePairs() {
    std::vector<NamePair> pairs = {
        PAIR(5, Port, Write, "hello", 5, 1000),
        PAIR0(0, Port, GetMemoryLength),
        PAIR(1, Pos, Beep, 3, 200),
        PAIR0(1, Pos, EnableKanjiMode),
        PAIR0(1, Pos, FeedAndHalfCutPaper),
        PAIR(1, Pos, FeedDots, 0x1FF),
        PAIR(1, Pos, FeedLines, 300),
        PAIR(1, Pos, KickOutDrawer, 1, 100, 200),
        PAIR(1, Pos, PrintBarcode, 73, "No.123456"),
        PAIR(1, Pos, PrintBarcodeQrUtf8, 0, 1, u"\u4F60\u597D"),
        PAIR(1, Pos, PrintHorizontalLine, 10, 300, 2),
        PAIR(1, Pos, PrintLineSegments, 2, kXs, kX2s),
        PAIR(1, Pos, PrintNvImage, 2),
        PAIR(1, Pos, PrintText, "Tessuro\n"),
        PAIR(1, Pos, PrintTextUtf8, u"\u4F60\u597D\n"),
        PAIR0(1, Pos, ResetPrinter),
        PAIR(1, Pos, SetAlignment, 2),
        PAIR(1, Pos, SetBarcodeHeight, 0x150),
        PAIR(1, Pos, SetBarcodeHriPosition, 3),
        PAIR(1, Pos, SetBarcodeUnitWidth, 4),
        PAIR(1, Pos, SetCharScale, 3, 9),
        PAIR(1, Pos, SetEmphasized, 1),
        PAIR(1, Pos, SetHorizontalPosition, 0x1234),
        PAIR(1, Pos, SetLeftMargin, 300),
        PAIR(1, Pos, SetLineSpacing, 0x1FF),
        PAIR(1, Pos, SetMotionUnits, 180, 360),
        PAIR(1, Pos, SetPrintHeatPara, 64, 800, 80),
        PAIR(1, Pos, SetTextEncoding, 1),
        PAIR(1, Pos, SetUnderline, 2),
        PAIR(1, Page, Begin, 180, 180, 10, 20, 576, 400),
        PAIR(1, Page, DrawBarcode, -2, -3, 73, "No.123456"),
        PAIR(1, Page, DrawFrame, -2, -2, 100, 50, 3, 1),
        PAIR(1, Page, DrawQrCode, -3, -1, 4, 2, "Tessuro"),
        PAIR(1, Page, DrawRasterImage, -2, -2, kPixels, 64, 8, 8, 8, Gray8, Thresholding),
        PAIR(1, Page, DrawRect, 10, 20, 30, 40, 1),
        PAIR(1, Page, DrawText, -2, -2, "Tessuro"),
        PAIR(1, Page, DrawTextGbk, -3, -2, u"\u4F60\u597D"),
        PAIR(1, Page, DrawTextUtf8, -1, -3, u"\u4F60\u597D"),
        PAIR0(1, Page, End),
        PAIR0(1, Page, Print),
        PAIR(1, Page, SetArea, 8, 16, 0x1234, 400),
        PAIR(1, Page, SetDirection, 1),
        PAIR(1, Label, DrawBarcode, 10, 70, 8, 60, 2, 0, "No.123456"),
        PAIR(1, Label, DrawTextGbk, 10, 100, 24, 1, u"\u4F60\u597D"),
        PAIR(1, Label, DrawTextUtf8, 10, 100, 24, 1, u"\u4F60\u597D"),
        PAIR(1, Label, PageBegin, 0, 0, 384, 200, 1),
        PAIR0(1, Label, PageEnd),
        PAIR(1, Label, PagePrint, 2),
    };
    // Reading back needs something written; the page-mode drawing needs page mode.
    for (NamePair& p : pairs) {
        // On a fresh sink the length is 0 and nothing is written, which would fail the non-empty
        // check. Writing five bytes first makes the expected result 5.
        if (p.second == "YbPortGetMemoryLength") {
            p.prepare = [](YbHandle h) { YbPort_Write(h, "12345", 5, 1000); };
            p.result = 5;
        }
        // The first 10 characters select every page-mode draw call.
        if (p.second.compare(0, 10, "YbPageDraw") == 0) p.prepare = InPageMode;
    }
    return pairs;
}

TEST(ApiSecondNames, EachGivesExactlyItsFirstNamesResult) {
    // These three are tested separately in the last test, so they are added here to make the
    // coverage check complete.
    std::set<std::string> covered = {"YbPortClose", "YbPortOpenMemory", "YbPortGetMemoryBuffer"};
    for (const NamePair& p : NamePairs()) {
        SCOPED_TRACE(p.second);
        covered.insert(p.second);
        // 65536 bytes each, so no call in the list runs out of room.
        YbHandle a = YbPort_OpenMemory(1 << 16);
        YbHandle b = YbPort_OpenMemory(1 << 16);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        if (p.prepare) {
            p.prepare(a);
            p.prepare(b);
        }
        EXPECT_EQ(p.first(a), p.result);
        EXPECT_EQ(p.other(b), p.result);
        // Compared as hex text so a mismatch prints readable bytes.
        EXPECT_EQ(ToHex(MemoryBytes(b)), ToHex(MemoryBytes(a)));
        // Each call, or its preparation, must write something; otherwise equal empty sinks would
        // prove nothing.
        EXPECT_FALSE(MemoryBytes(a).empty());
        EXPECT_TRUE(SameSettings(ContextOf(a)->settings, ContextOf(b)->settings));
        // A failure is the same failure: a memory sink too small for the call.
        YbHandle small = YbPort_OpenMemory(1);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(p.other(small), p.first(small));
        YbPort_Close(small);
        YbPort_Close(a);
        YbPort_Close(b);
    }
    // Every second name was exercised by either this loop or the separate test.
    EXPECT_EQ(covered, std::set<std::string>(SecondNames().begin(), SecondNames().end()));
    EXPECT_EQ(Table().Used(), 0);
}

TEST(ApiSecondNames, PortOpenMemoryGetMemoryBufferAndCloseAsTheirFirstNames) {
    YbHandle h = YbPortOpenMemory(4);
    ASSERT_NE(h, nullptr);
    // Five bytes cannot fit in four, so none are written.
    EXPECT_EQ(YbPortWrite(h, "abcde", 5, 1000), YbErrPortClosed);  // a sink of 4 bytes
    EXPECT_EQ(YbPortWrite(h, "abcd", 4, 1000), 4);
    // Both names return the same block.
    EXPECT_EQ(YbPortGetMemoryBuffer(h), YbPort_GetMemoryBuffer(h));
    EXPECT_EQ(std::string(YbPortGetMemoryBuffer(h), 4), "abcd");
    // Both names refuse a size of 0 alike.
    EXPECT_EQ(YbPortOpenMemory(0), YbPort_OpenMemory(0));
    int calls = 0;
    YbPort_SetClosedCallback(
        h, [](void* user) { ++*static_cast<int*>(user); }, &calls);
    YbPortClose(h);
    EXPECT_EQ(calls, 1);
    // After the close, the stale handle gives a null buffer through the second name too.
    EXPECT_EQ(YbPortGetMemoryBuffer(h), nullptr);
    EXPECT_EQ(Table().Used(), 0);
}

}  // namespace
