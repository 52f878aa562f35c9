// The printer queries and a printed text over real ports: a handle opened with
// YbPort_OpenTcp on a loopback printer, or with YbPort_OpenCom on the slave of a
// pseudo-terminal, and a scripted printer at the line's far end. Each row gives what the
// printer answers and when, the call, its result, the bytes the printer received, the
// query's debug lines and the time the call took; every row runs as a test of its own on
// each line, so that the waits of whole seconds run side by side.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FakeDevices.h"
#include "LoopbackPeers.h"
#include "NetGuard.h"
#include "PrinterRequests.h"
#include "RemotePrinter.h"
#include "ScriptedPort.h"
#include "YbApi.h"
#include "YbDeviceCheck.h"
#include "YbHandleTable.h"
#include "YbPortContext.h"

using namespace tessuro::test;

namespace {

// Runs three parameterized suites of queries and printed text against ports opened through the
// API. In the first suite, each QueryRow runs once per line kind; Serial skips rows marked
// tcpOnly. Each run builds a PrinterLine, runs the row's setup, captures stdout around the call,
// and checks the result, the time taken and the printed lines. It then lets the printer read,
// splits what arrived into setup bytes, the first request and whole repeats, and checks the gap
// before each repeat. The second suite runs all four queries on memory, file and parallel ports
// under a frozen seconds clock, and the third checks the command bytes of a printed text.
enum class LineKind { Tcp, Serial };

// Names the line in PrintTo output and test names; every kind other than Tcp prints as "Serial".
const char* LineName(LineKind kind) {
    return kind == LineKind::Tcp ? "Tcp" : "Serial";
}

// A handle on a real port, with the scripted printer at the far end of its line.
class PrinterLine {
public:
    // On any failure the constructor returns early, leaving handle_ or printer_ null so that Ok()
    // reports it. The printer thread starts only when both ends exist. On TCP the handle connects
    // first, with a 1000 ms limit, so the listener has a connection to accept. On Serial the
    // handle opens the pty's slave at 115200 with 8 data bits, and the printer works on the
    // master.
    PrinterLine(LineKind kind, std::vector<Reaction> reactions) {
        if (kind == LineKind::Tcp) {
            listener_ = std::make_unique<TcpListener>();
            handle_ = YbPort_OpenTcp("127.0.0.1", listener_->port, 1000);
            if (!handle_) return;
            conn_ = listener_->Accept();
            if (conn_ < 0) return;
            printer_ = std::make_unique<RemotePrinter>(
                conn_,
                [this] {
                    ::close(conn_);
                    // Marks the socket as closed so the destructor does not close a descriptor
                    // that may since have been reused.
                    conn_ = -1;
                },
                std::move(reactions));
        } else {
            pty_ = std::make_unique<Pty>();
            if (!pty_->Ok()) return;
            handle_ = YbPort_OpenCom(pty_->SlavePath().c_str(), 115200, 8, 0, 0, 0);
            if (!handle_) return;
            // A raw pointer is safe to capture: pty_ is declared before printer_, so printer_ is
            // destroyed first and the Pty outlives every call of this lambda.
            Pty* pty = pty_.get();
            printer_ = std::make_unique<RemotePrinter>(
                pty->Master(), [pty] { pty->CloseMaster(); }, std::move(reactions));
        }
        printer_->Start();
    }
    // The handle closes before the printer stops. conn_ is closed here only if the printer's
    // hang-up callback has not already set it to -1. Members are then destroyed in reverse order:
    // printer_, pty_, listener_.
    ~PrinterLine() {
        if (handle_) YbPort_Close(handle_);
        if (printer_) printer_->Stop();
        if (conn_ >= 0) ::close(conn_);
    }

    // A refused connection, a failed Accept or a broken pty leaves one of the two null.
    bool Ok() const { return handle_ && printer_; }
    // Small socket buffers at both ends of a TCP line, so that few bytes back it up.
    void ShrinkBuffers() {
        // Only a TCP line has conn_ set, so on Serial this does nothing.
        if (conn_ < 0) return;
        const int small = 16384;
        ::setsockopt(conn_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        // Relies on the handle being a YbPortContext pointer to reach the port's TCP side and
        // shrink its send buffer.
        static_cast<YbPortContext*>(handle_)->tcpIO.SetSendBufferSize(small);
    }
    YbHandle Handle() const { return handle_; }
    RemotePrinter& Printer() { return *printer_; }
    // The port the handle opened.
    YbThreadIO* Port() const {
        // dynamic_cast yields null when the current port is not a YbThreadIO. Beforehand and
        // HangUpFirst dereference the result, so they expect a threaded port.
        return dynamic_cast<YbThreadIO*>(static_cast<YbPortContext*>(handle_)->currentIO);
    }

private:
    std::unique_ptr<TcpListener> listener_;
    std::unique_ptr<Pty> pty_;
    std::unique_ptr<RemotePrinter> printer_;
    YbHandle handle_ = nullptr;
    int conn_ = -1;
};

// Rows() fills these positionally, so the field order is part of every row. The trailing setup,
// tcpOnly and hangsUp fields may be left off and take their defaults.
struct QueryRow {
    std::string name;
    std::vector<Reaction> printer;  // delays in milliseconds
    std::function<int(YbHandle)> call;
    std::vector<int> results;  // the result, or the results a race between threads allows
    std::string first;         // what the printer receives first
    std::string repeat;        // what it receives again after each silent second
    // Bounds on how many times `repeat` follows `first` in what the printer received.
    int minRepeats, maxRepeats;
    // Bounds, in milliseconds, on the wall time of the call alone, measured with steady_clock.
    int minMs, maxMs;
    std::string printed;  // the query's debug lines
    // Prepares the line before the call and returns the bytes it made the printer receive.
    std::function<std::string(PrinterLine&)> setup = nullptr;
    bool tcpOnly = false;  // needs a line whose writes can be held up
    bool hangsUp = false;  // the line goes away during the call
};

// The printer's answer to the transaction check of an index.
std::string Answer(int result, unsigned index) {
    // Two header bytes chosen by the result (0 gives "37 22", anything else "37 33"), then the
    // index as four little-endian bytes, then a NUL. For example, Answer(0, 1) is 37 22 01 00 00
    // 00 00, and index 258 contributes 02 01 00 00.
    std::string a = Hex(result == 0 ? "37 22" : "37 33");
    for (int i = 0; i < 4; ++i)
        a.push_back(static_cast<char>((index >> (8 * i)) & 0xFF));
    a.push_back('\0');
    return a;
}

// The query's expected debug line for an answer. Each byte becomes " %02X", which needs four chars
// including the NUL. For example, Answer(0, 1) gives "Ticket Result: 37 22 01 00 00 00 00\r\n".
std::string TicketLine(const std::string& answer) {
    std::string line = "Ticket Result:";
    char hex[4];
    for (unsigned char b : answer) {
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned>(b));
        line += hex;
    }
    return line + "\r\n";
}

// "_", the maker's name and the NUL: the answer to the device check.
std::string MakerAnswer(const std::string& name) {
    return "_" + name + std::string(1, '\0');
}

// Bytes the printer sends before the call, once the port holds them.
std::function<std::string(PrinterLine&)> Beforehand(std::string bytes) {
    // bytes is captured by value because the lambda runs later, during the test. The wait makes
    // sure the port has already buffered every byte before the call starts. The empty return means
    // the setup made the printer receive nothing.
    return [bytes](PrinterLine& line) {
        line.Printer().Send(bytes);
        WaitFor([&] { return line.Port()->RingSize() == bytes.size(); });
        return std::string();
    };
}

// A printer that stops reading until the port's writes back up: the last filler write
// times out without a byte going out. Returns what the port wrote.
std::string HoldUpWrites(PrinterLine& line) {
    // With the printer not reading, nothing drains the socket, so the port's sends back up.
    line.Printer().SetReading(false);
    line.ShrinkBuffers();
    // Up to 400 writes of 64 KiB, each with a 200 ms limit; the first write that returns 0 or less
    // ends the filling.
    const std::string block(1 << 16, 'F');
    std::string written;
    for (int i = 0; i < 400; ++i) {
        int n = YbPort_Write(line.Handle(), block.data(), static_cast<int>(block.size()), 200);
        if (n <= 0) break;
        // Only the n bytes the port accepted are kept, so `written` matches what the printer later
        // reads before the request.
        written.append(block, 0, static_cast<std::size_t>(n));
    }
    // The two kernels may still shuffle the queued bytes around for a while (a receive
    // queue that is compacted opens its window a little): top the line up a byte at a
    // time until it has stayed full for a while, so that no later request slips through.
    for (int quiet = 0, i = 0; quiet < 3 && i < 2000; ++i) {
        // quiet counts consecutive refused one-byte writes. Three in a row ends the loop, and the
        // 2000 passes bound it if the line keeps taking bytes.
        if (YbPort_Write(line.Handle(), "F", 1, 20) == 1) {
            written += 'F';
            quiet = 0;
        } else {
            ++quiet;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Becomes the row's `before`: the test expects exactly these bytes ahead of the query's own.
    return written;
}

// The printer hangs up and the port's close thread closes the port.
std::string HangUpFirst(PrinterLine& line) {
    // After the hang-up the wait blocks until the port reports itself closed. Nothing reaches the
    // printer, hence the empty return.
    line.Printer().HangUp();
    WaitFor([&] { return !line.Port()->IsOpened(); });
    return std::string();
}

// These four helpers bind the query's time limit in milliseconds and leave the handle to the row.
auto PrintResult(int ms) {
    return [ms](YbHandle h) { return YbPos_QueryPrintResult(h, ms); };
}
auto Status(int ms) {
    return [ms](YbHandle h) { return YbPos_QueryPrinterStatus(h, ms); };
}
auto BufferEmpty(int ms) {
    return [ms](YbHandle h) { return YbPos_QueryPrinterBufferEmpty(h, ms); };
}
auto Check(int ms) {
    return [ms](YbHandle h) { return YbPos_CheckPrinter(h, ms); };
}

std::vector<QueryRow> Rows() {
    // The answer that reports index 1 as printed, shared by several rows.
    const std::string printed1 = Answer(0, 1);
    // The device check's expected answer for the default maker. The row that appends "2" to the
    // name checks that a longer name is refused.
    const std::string ours = MakerAnswer(kYbDefaultPrinterMaker);
    std::vector<Reaction> tenAnswers;
    std::string tenRequests, tenLines;
    for (unsigned i = 1; i <= 10; ++i) {
        // i % 10 gives indexes 1 to 9 and then 0 for the tenth check. Each answer follows its own
        // request after 10 ms.
        tenAnswers.push_back(Reaction::Reply(TicketRequest(i % 10), Answer(0, i % 10), 10));
        tenRequests += TicketRequest(i % 10);
        tenLines += TicketLine(Answer(0, i % 10));
    }
    // Each row lists, in order: name, printer reactions, call, allowed results, first request,
    // repeated request, repeat bounds, time bounds in ms, debug lines, then the optional setup,
    // tcpOnly and hangsUp. In "status packing", the bytes 16 12 12 12 read little-endian give
    // 0x12121216, which is 303174166. With a fourth byte of 92, the value's top bit is set and the
    // int is negative.
    return {
        // The transaction check.
        {"printed",
         {Reaction::Reply(TicketRequest(1), printed1, 100)},
         PrintResult(1000),
         {0},
         TicketRequest(1),
         kStatusPoll,
         0,
         0,
         80,
         1500,
         TicketLine(printed1)},
        {"the tenth check sends index 0",
         tenAnswers,
         [](YbHandle h) {
             // A failing earlier check returns -1000 - i, which no row allows, so the failure
             // message shows which of the nine went wrong.
             for (int i = 1; i < 10; ++i)
                 if (YbPos_QueryPrintResult(h, 1000) != 0) return -1000 - i;
             return YbPos_QueryPrintResult(h, 1000);
         },
         {0},
         tenRequests,
         kStatusPoll,
         0,
         0,
         0,
         3000,
         tenLines},
        {"not printed",
         {Reaction::Reply(TicketRequest(1), Answer(1, 1), 100)},
         PrintResult(1000),
         {YbErrPrintFailed},
         TicketRequest(1),
         kStatusPoll,
         0,
         0,
         80,
         1500,
         TicketLine(Answer(1, 1))},
        {"a wrong index then silence",
         {Reaction::Reply(TicketRequest(1), Answer(0, 2), 50)},
         PrintResult(1000),
         {YbErrTimeout},
         TicketRequest(1),
         kStatusPoll,
         1,
         1,
         950,
         3500,
         "dwSendIndex:1 dwRecvIndex:2\r\n"},
        {"an older answer then ours",
         {Reaction::Reply(TicketRequest(1), Answer(0, 9), 50),
          Reaction::Reply(TicketRequest(1), printed1, 300)},
         PrintResult(1000),
         {0},
         TicketRequest(1),
         kStatusPoll,
         0,
         0,
         250,
         1500,
         "dwSendIndex:1 dwRecvIndex:9\r\n" + TicketLine(printed1)},
        {"an offline status byte",
         {Reaction::Reply(TicketRequest(1), Hex("1A"), 50)},
         PrintResult(1000),
         {YbErrPrinterOffline},
         TicketRequest(1),
         kStatusPoll,
         0,
         0,
         30,
         1500,
         "Printer RT Status: 1A\r\n"},
        {"offline in answer to the first poll",
         {Reaction::Reply(kStatusPoll, Hex("1A"), 20)},
         PrintResult(2000),
         {YbErrPrinterOffline},
         TicketRequest(1),
         kStatusPoll,
         1,
         1,
         950,
         3500,
         "Printer RT Status: 1A\r\n"},
        {"other bytes are ignored and status bytes reported",
         {Reaction::Reply(TicketRequest(1), Hex("00 41 12 92") + printed1, 50)},
         PrintResult(1000),
         {0},
         TicketRequest(1),
         kStatusPoll,
         0,
         0,
         30,
         1500,
         "Printer RT Status: 12\r\nPrinter RT Status: 92\r\n" + TicketLine(printed1)},
        {"silence for 1000 ms",
         {},
         PrintResult(1000),
         {YbErrTimeout},
         TicketRequest(1),
         kStatusPoll,
         1,
         1,
         950,
         3500,
         ""},
        {"silence for 2000 ms: one poll per silent second",
         {},
         PrintResult(2000),
         {YbErrTimeout},
         TicketRequest(1),
         kStatusPoll,
         2,
         2,
         2900,
         5500,
         ""},
        {"input from before the check is dropped",
         {Reaction::Reply(TicketRequest(1), Answer(1, 1), 100)},
         PrintResult(1000),
         {YbErrPrintFailed},
         TicketRequest(1),
         kStatusPoll,
         0,
         0,
         80,
         1500,
         TicketLine(Answer(1, 1)),
         Beforehand(printed1)},
        {"the request written short",
         {},
         PrintResult(300),
         {YbErrWrite},
         "",
         kStatusPoll,
         0,
         0,
         250,
         2500,
         "",
         HoldUpWrites,
         true},
        {"the printer hangs up while the check waits",
         {Reaction::Lose(TicketRequest(1), 200)},
         PrintResult(1000),
         {YbErrPortClosed},
         TicketRequest(1),
         kStatusPoll,
         0,
         0,
         150,
         2500,
         "",
         nullptr,
         false,
         true},

        // The real-time status.
        {"status packing",
         {Reaction::Reply(kStatusRequest, Hex("16 12 12 12"), 50)},
         Status(1000),
         {303174166},
         kStatusRequest,
         kStatusRequest,
         0,
         0,
         30,
         1500,
         ""},
        {"a status whose fourth byte is 80 or more is negative",
         {Reaction::Reply(kStatusRequest, Hex("16 12 12 92"), 50)},
         Status(1000),
         {static_cast<int>(0x92121216u)},
         kStatusRequest,
         kStatusRequest,
         0,
         0,
         30,
         1500,
         ""},
        {"status in two pieces",
         {Reaction::Reply(kStatusRequest, Hex("16 12"), 50),
          Reaction::Reply(kStatusRequest, Hex("12 12"), 300)},
         Status(1000),
         {303174166},
         kStatusRequest,
         kStatusRequest,
         0,
         0,
         250,
         1500,
         ""},
        {"status of three bytes only",
         {Reaction::Reply(kStatusRequest, Hex("16 12 12"), 50)},
         Status(1000),
         {-1},
         kStatusRequest,
         kStatusRequest,
         0,
         0,
         950,
         3500,
         ""},

        // The buffer-empty query: any byte is the answer.
        {"buffer empty, answer 00",
         {Reaction::Reply(kBufferEmptyRequest, Hex("00"), 50)},
         BufferEmpty(1000),
         {0},
         kBufferEmptyRequest,
         kBufferEmptyRequest,
         0,
         0,
         30,
         1500,
         ""},
        {"buffer empty, answer 41",
         {Reaction::Reply(kBufferEmptyRequest, Hex("41"), 50)},
         BufferEmpty(1000),
         {0},
         kBufferEmptyRequest,
         kBufferEmptyRequest,
         0,
         0,
         30,
         1500,
         ""},
        {"buffer empty after the request is sent again",
         {Reaction::Reply(kBufferEmptyRequest, Hex("FF"), 20).Skip(1)},
         BufferEmpty(2000),
         {0},
         kBufferEmptyRequest,
         kBufferEmptyRequest,
         1,
         1,
         950,
         3500,
         ""},
        {"the buffer never empties",
         {},
         BufferEmpty(1000),
         {YbErrTimeout},
         kBufferEmptyRequest,
         kBufferEmptyRequest,
         0,
         0,
         950,
         3500,
         ""},
        {"the buffer request written short",
         {},
         BufferEmpty(300),
         {YbErrWrite},
         "",
         kBufferEmptyRequest,
         0,
         0,
         250,
         2500,
         "",
         HoldUpWrites,
         true},

        // The device check.
        {"our maker",
         {Reaction::Reply(kMakerRequest, ours, 50)},
         Check(1000),
         {0},
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         30,
         1500,
         ""},
        {"another maker",
         {Reaction::Reply(kMakerRequest, MakerAnswer("Other"), 50)},
         Check(1000),
         {YbErrUnknownPrinter},
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         30,
         1500,
         ""},
        {"a name that only begins with ours",
         {Reaction::Reply(kMakerRequest, MakerAnswer(std::string(kYbDefaultPrinterMaker) + "2"),
                          50)},
         Check(1000),
         {YbErrUnknownPrinter},
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         30,
         1500,
         ""},
        {"status bytes before the answer",
         {Reaction::Reply(kMakerRequest, Hex("14 00 00 0F") + ours, 50)},
         Check(1000),
         {0},
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         30,
         1500,
         ""},
        {"the answer in pieces",
         {Reaction::Reply(kMakerRequest, ours.substr(0, 4), 50),
          Reaction::Reply(kMakerRequest, ours.substr(4), 300)},
         Check(1000),
         {0},
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         250,
         1500,
         ""},
        {"no answer: the challenge is not repeated",
         {},
         Check(1000),
         {YbErrTimeout},
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         950,
         3500,
         ""},
        {"half an answer then silence",
         {Reaction::Reply(kMakerRequest, ours.substr(0, 4), 50)},
         Check(1000),
         {YbErrTimeout},
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         950,
         3500,
         ""},
        {"the challenge written short",
         {},
         Check(300),
         {YbErrWrite},
         "",
         kMakerRequest,
         0,
         0,
         250,
         2500,
         "",
         HoldUpWrites,
         true},
        {"the printer hangs up during the device check",
         {Reaction::Reply(kMakerRequest, ours.substr(0, 4), 50),
          Reaction::Lose(kMakerRequest, 200)},
         Check(1000),
         {YbErrPortClosed},
         kMakerRequest,
         kMakerRequest,
         0,
         0,
         150,
         2500,
         "",
         nullptr,
         false,
         true},

        // A port the close thread has closed under the handle.
        {"every query on a port closed under its handle",
         {},
         [](YbHandle h) {
             // Limits of 60000 ms against the row's maxMs of 500 require each query to fail at
             // once on the closed port rather than wait.
             int results[] = {YbPos_QueryPrintResult(h, 60000), YbPos_QueryPrinterStatus(h, 60000),
                              YbPos_QueryPrinterBufferEmpty(h, 60000),
                              YbPos_CheckPrinter(h, 60000)};
             // Returns the first result other than YbErrPortClosed, so the failure message shows
             // the offending value.
             for (int r : results)
                 if (r != YbErrPortClosed) return r;
             return static_cast<int>(YbErrPortClosed);
         },
         {YbErrPortClosed},
         "",
         kStatusPoll,
         0,
         0,
         0,
         500,
         "",
         HangUpFirst,
         false,
         true},
    };
}

// Holds an index rather than the row itself; PrintTo, TestName and the test body each rebuild
// Rows() and look the row up by it.
struct RowParam {
    LineKind line;
    std::size_t row;
};

// gtest uses this to print the parameter in failure messages.
void PrintTo(const RowParam& p, std::ostream* os) {
    *os << LineName(p.line) << ", " << Rows()[p.row].name;
}

// All Tcp parameters come first, then the Serial ones. Indexes stay those of Rows(), so a skipped
// tcpOnly row leaves a gap in Serial's numbering, not a shift.
std::vector<RowParam> RowParams() {
    std::vector<RowParam> params;
    const std::vector<QueryRow> rows = Rows();
    for (LineKind line : {LineKind::Tcp, LineKind::Serial})
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (line == LineKind::Tcp || !rows[i].tcpOnly) params.push_back({line, i});
    return params;
}

// Each run of non-alphanumeric characters becomes one underscore, and a trailing run adds nothing.
// For example, Tcp with "silence for 2000 ms: one poll per silent second" gives
// "Tcp_silence_for_2000_ms_one_poll_per_silent_second".
std::string TestName(const testing::TestParamInfo<RowParam>& info) {
    std::string name = std::string(LineName(info.param.line)) + "_";
    bool gap = false;
    const std::string rowName = Rows()[info.param.row].name;
    for (char ch : rowName) {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            // The name already ends with "_" after the line's name, so a leading gap in the row
            // name adds no second underscore.
            if (gap && name.back() != '_') name += '_';
            name += ch;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// When the byte at offset of what the printer received arrived (-1: not yet).
std::int64_t ArrivalOf(const std::vector<RemotePrinter::Arrival>& arrivals, std::size_t offset) {
    // Walks the chunks in order, subtracting each one's size until the offset falls inside a
    // chunk. For example, with chunks of 3 and 5 bytes, offset 4 lands in the second chunk and
    // returns its time.
    for (const auto& a : arrivals) {
        if (offset < a.bytes.size()) return a.ms;
        offset -= a.bytes.size();
    }
    return -1;
}

class QueriesOverARealPort : public testing::TestWithParam<RowParam> {
protected:
    void SetUp() override {
        // TCP rows need the loopback network; Serial rows run without it.
        if (GetParam().line == LineKind::Tcp) TESSURO_REQUIRE_PRIVATE_NETWORK();
        // The device check expects the default maker.
        ::unsetenv(kYbPrinterMakerVariable);
    }
};

TEST_P(QueriesOverARealPort, Row) {
    // Taken by value because Rows() returns a temporary vector.
    const QueryRow row = Rows()[GetParam().row];
    {
        // The inner scope destroys the line, and with it the handle, before the handle table is
        // checked at the end.
        PrinterLine line(GetParam().line, row.printer);
        ASSERT_TRUE(line.Ok());
        std::string before;
        // Whatever the setup made the printer receive is expected ahead of the row's own bytes.
        if (row.setup) before = row.setup(line);

        // Only the call itself is captured and timed; the setup's output and time are excluded.
        testing::internal::CaptureStdout();
        auto t0 = std::chrono::steady_clock::now();
        int result = row.call(line.Handle());
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - t0)
                      .count();
        std::string printed = testing::internal::GetCapturedStdout();

        EXPECT_NE(std::find(row.results.begin(), row.results.end(), result), row.results.end())
            << "result " << result;
        EXPECT_GE(ms, row.minMs);
        EXPECT_LE(ms, row.maxMs);
        // A line that goes away mid-call leaves the debug output open, so hang-up rows skip the
        // comparison.
        if (!row.hangsUp) {
            EXPECT_EQ(printed, row.printed);
        }

        // Everything written reaches the printer once it reads again.
        line.Printer().SetReading(true);
        // Waits for the least the row expects, then drains for 150 ms more so that any extra bytes
        // also turn up in the comparison.
        line.Printer().WaitForBytes(before.size() + row.first.size() +
                                    row.minRepeats * row.repeat.size());
        const std::string received = line.Printer().Drain(150);
        ASSERT_GE(received.size(), before.size());
        EXPECT_TRUE(received.compare(0, before.size(), before) == 0);
        std::string got = received.substr(before.size());
        ASSERT_GE(got.size(), row.first.size());
        EXPECT_EQ(ToHex(got.substr(0, row.first.size())), ToHex(row.first));
        std::string rest = got.substr(row.first.size());
        int repeats = 0;
        // Strips whole copies of `repeat`; anything left over, such as a partial or foreign
        // request, fails the next check.
        while (!rest.empty() && rest.compare(0, row.repeat.size(), row.repeat) == 0) {
            rest.erase(0, row.repeat.size());
            ++repeats;
        }
        EXPECT_EQ(ToHex(rest), "") << "after " << repeats << " repeats";
        EXPECT_GE(repeats, row.minRepeats);
        EXPECT_LE(repeats, row.maxRepeats);

        // Each repeat follows a silent second.
        const auto arrivals = line.Printer().Arrivals();
        std::size_t at = before.size() + row.first.size();
        // Repeats are measured from the arrival of the first request's last byte. Rows whose first
        // request is empty expect no repeats, so the 0 start is never used.
        std::int64_t previous = row.first.empty() ? 0 : ArrivalOf(arrivals, at - 1);
        for (int i = 0; i < repeats; ++i, at += row.repeat.size()) {
            std::int64_t now = ArrivalOf(arrivals, at);
            // A silent second with 100 ms of slack for scheduling.
            EXPECT_GE(now - previous, 900) << "repeat " << i + 1;
            previous = now;
        }
    }
    // Each handle the test opened must be gone from the table once the line is destroyed.
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, QueriesOverARealPort, testing::ValuesIn(RowParams()), TestName);

// ---- Ports that cannot be read: every query fails at once ----

enum class Unreadable { Memory, File, Parallel };

// The expected result of each query, in the order the test calls them, plus the bytes the device
// must hold afterwards.
struct UnreadableCase {
    Unreadable kind;
    const char* name;
    int printResult, status, bufferEmpty, check;
    std::string received;  // what the device got from the four queries in turn
};

std::vector<UnreadableCase> UnreadableCases() {
    // The check and the transaction check write their request, then find nothing to read;
    // the status and buffer queries of the sinks ask whether they can read before writing.
    const std::string requestAndChallenge = TicketRequest(1) + kMakerRequest;
    // The memory and file ports receive only the transaction request and the maker challenge, in
    // that order. The parallel port receives all four requests.
    return {
        {Unreadable::Memory, "Memory", YbErrRead, -1, YbErrPortClosed, YbErrRead,
         requestAndChallenge},
        {Unreadable::File, "File", YbErrRead, -1, YbErrPortClosed, YbErrRead, requestAndChallenge},
        {Unreadable::Parallel, "Parallel", YbErrRead, -1, YbErrRead, YbErrRead,
         TicketRequest(1) + kStatusRequest + kBufferEmptyRequest + kMakerRequest},
    };
}

void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

class QueriesOnAPortWithoutReader : public testing::TestWithParam<UnreadableCase> {};

TEST_P(QueriesOnAPortWithoutReader, FailAtOnce) {
    const UnreadableCase& c = GetParam();
    // mkstemp replaces the trailing X's in place, so the array must be writable.
    char path[] = "/tmp/tessuro-query-file-XXXXXX";
    // Built in every case, but only the parallel port uses it.
    Pty pty;
    YbHandle h = nullptr;
    switch (c.kind) {
        case Unreadable::Memory:
            h = YbPort_OpenMemory(4096);
            break;
        case Unreadable::File: {
            // Creates an empty file and closes its descriptor; the port then opens the file by
            // path.
            int fd = ::mkstemp(path);
            ASSERT_GE(fd, 0);
            ::close(fd);
            h = YbPort_OpenFile(path);
            break;
        }
        case Unreadable::Parallel:
            ASSERT_TRUE(pty.Ok());
            h = YbPort_OpenLpt(pty.SlavePath().c_str());
            break;
    }
    ASSERT_NE(h, nullptr);
    // The whole-second clock stands still: a query that waited for its limit would never
    // return.
    FakeSeconds frozen;
    // Limits of 600000 ms against a real one-second budget: with the seconds clock frozen, only an
    // immediate failure lets the four queries finish.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(YbPos_QueryPrintResult(h, 600000), c.printResult);
    EXPECT_EQ(YbPos_QueryPrinterStatus(h, 600000), c.status);
    EXPECT_EQ(YbPos_QueryPrinterBufferEmpty(h, 600000), c.bufferEmpty);
    EXPECT_EQ(YbPos_CheckPrinter(h, 600000), c.check);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));

    std::string received;
    // The memory buffer is read while the handle is still open.
    if (c.kind == Unreadable::Memory) {
        received.assign(YbPort_GetMemoryBuffer(h),
                        static_cast<std::size_t>(YbPort_GetMemoryLength(h)));
    }
    YbPort_Close(h);
    // The file is read only after YbPort_Close, then removed.
    if (c.kind == Unreadable::File) {
        std::ifstream in(path, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::remove(path);
    }
    // Waits until the master has at least the expected number of bytes.
    if (c.kind == Unreadable::Parallel) received = pty.ReceiveAtLeast(c.received.size());
    EXPECT_EQ(ToHex(received), ToHex(c.received));
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ports, QueriesOnAPortWithoutReader, testing::ValuesIn(UnreadableCases()),
                         [](const testing::TestParamInfo<UnreadableCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- A text printed end to end, as the text tab prints it ----

struct TextCase {
    // Chooses between the half cut and a three-line feed as the final command.
    LineKind line;
    bool cut;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << LineName(c.line) << (c.cut ? ", cut" : ", three lines");
}

class TextOverARealPort : public testing::TestWithParam<TextCase> {
protected:
    void SetUp() override {
        if (GetParam().line == LineKind::Tcp) TESSURO_REQUIRE_PRIVATE_NETWORK();
    }
};

TEST_P(TextOverARealPort, TheCommandsArriveInOrder) {
    PrinterLine line(GetParam().line, {});
    ASSERT_TRUE(line.Ok());
    YbHandle h = line.Handle();
    // The same text as UTF-16 for the call and as UTF-8 for the bytes expected on the line.
    const char16_t text[] = u"\u6253\u5370\u6D4B\u8BD5 Tessuro \u4F60\u597D\n";
    const std::string utf8 = u8"\u6253\u5370\u6D4B\u8BD5 Tessuro \u4F60\u597D\n";

    // Each command returns 1 when it succeeds.
    EXPECT_EQ(YbPos_SetAlignment(h, 1), 1);
    EXPECT_EQ(YbPos_EnableKanjiMode(h), 1);
    EXPECT_EQ(YbPos_SetTextEncoding(h, 1), 1);
    EXPECT_EQ(YbPos_PrintTextUtf8(h, text), 1);
    EXPECT_EQ(GetParam().cut ? YbPos_FeedAndHalfCutPaper(h) : YbPos_FeedLines(h, 3), 1);
    YbPort_Flush(h);

    // The expected bytes in call order: alignment with its argument 01, the kanji mode command,
    // and the encoding command with 01, then the UTF-8 text and the chosen ending. For example,
    // FeedLines(3) ends the stream with 1B 64 03.
    const std::string expected = Hex("1B 61 01  1C 26  1B 39 01") + utf8 +
                                 (GetParam().cut ? Hex("1D 56 42 00") : Hex("1B 64 03"));
    // Waits for the full expected length; the 200 ms drain then catches any byte that comes after
    // it.
    ASSERT_TRUE(line.Printer().WaitForBytes(expected.size()));
    // Nothing more comes: the flush sends nothing on this port.
    EXPECT_EQ(ToHex(line.Printer().Drain(200)), ToHex(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TextOverARealPort,
    testing::Values(TextCase{LineKind::Tcp, false}, TextCase{LineKind::Tcp, true},
                    TextCase{LineKind::Serial, false}, TextCase{LineKind::Serial, true}),
    [](const testing::TestParamInfo<TextCase>& info) {
        // Yields Tcp_FeedLines, Tcp_Cut, Serial_FeedLines and Serial_Cut, one for each of the four
        // listed cases.
        return std::string(LineName(info.param.line)) + (info.param.cut ? "_Cut" : "_FeedLines");
    });

}  // namespace
