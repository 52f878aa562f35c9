// The query tests: the message tables, and each test against a printer of the test's own
// on a loopback TCP connection that answers (or not) as a real one would.

#include <QCoreApplication>
#include <QMessageBox>
#include <QMutex>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "AppTestSupport.h"
#include "LoopbackPeers.h"
#include "MemoryPortWindow.h"
#include "YbApi.h"
#include "functions/QueryTests.h"
#include "widget.h"

using tessuro::test::hex;
using tessuro::test::ModalAnswerer;

// Registers the function-pointer type with Qt's meta-type system, which QTest needs before it can
// be a data column and be read with QFETCH.
Q_DECLARE_METATYPE(FunctionTestFunc)

namespace {

// The printer end matches these as exact byte runs within what it has received, so each must equal
// what the query writes; the status request is four three-byte requests, and the status replies
// below carry four bytes.
const QByteArray kStatusRequest = QByteArray::fromHex("100401100402100403100404");
const QByteArray kBufferRequest = QByteArray::fromHex("1D7201");
const QByteArray kMakerRequest = QByteArray::fromHex("1D4942");
// The first transaction check of a handle asks for index 1.
const QByteArray kFirstTicketRequest = QByteArray::fromHex("1D28480600303001000000");

// The printer's end: accepts one connection and answers each request it knows with its
// reply, once; an empty reply hangs up instead. A request it does not know goes unanswered.
class LoopbackPrinter {
public:
    // One request and its reply; an empty reply means the printer hangs up when the request
    // arrives.
    struct Rule {
        QByteArray request;
        QByteArray reply;
    };
    // The worker starts in the constructor body, after the listener, the rules and the atomics are
    // all built, so serve() never reaches an unbuilt member.
    explicit LoopbackPrinter(QList<Rule> rules) : rules(std::move(rules)) {
        worker = std::thread([this] { serve(); });
    }
    // serve() checks stop after every accept wait and every readability wait, so join returns soon
    // after the flag is set.
    ~LoopbackPrinter() {
        stop = true;
        worker.join();
    }
    // A handle on a connection to this printer, or null.
    void* open() {
        // Null when the listener could not be set up, so callers check the handle before they use
        // it.
        return listener.ok ? YbPort_OpenTcp("127.0.0.1", listener.port, 2000) : nullptr;
    }
    // Whether a reply has gone out, and when the last one started to (the steady clock).
    bool replied() const { return repliedAt.load() != 0; }
    // repliedAt holds steady_clock ticks as an atomic count, written by the worker and read on the
    // test thread; this turns the count back into a time point.
    std::chrono::steady_clock::time_point lastReply() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(repliedAt.load()));
    }

private:
    void serve() {
        int fd = -1;
        // Retries the accept with a short wait until a client connects or stop is set.
        while (!stop && fd < 0)
            fd = listener.Accept(50);
        // Received bytes pile up here across recv calls, so a request split over several reads
        // still matches.
        QByteArray pending;
        while (!stop && fd >= 0) {
            // With no data ready, the loop goes back and tests stop again.
            if (!tessuro::test::Readable(fd, 20)) continue;
            char buf[256];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // Zero means the client closed and a negative value is an error; either one ends
            // serving.
            if (n <= 0) break;
            pending.append(buf, int(n));
            // Rules are tried in list order on the whole buffer; a match drops its request bytes
            // and everything before them, so stray bytes ahead of a request are thrown away.
            for (int i = 0; i < rules.size(); ++i) {
                const int at = pending.indexOf(rules[i].request);
                if (at < 0) continue;
                pending.remove(0, at + rules[i].request.size());
                // The empty-reply rule closes the connection: fd -1 ends the outer loop, and the
                // break skips the remaining rules.
                if (rules[i].reply.isEmpty()) {
                    ::close(fd);
                    fd = -1;
                    break;
                }
                // Stamped before the reply goes out: once it is out, the window may show
                // its box before this thread runs again.
                repliedAt = std::chrono::steady_clock::now().time_since_epoch().count();
                tessuro::test::SendAll(fd, rules[i].reply.toStdString());
                // Each rule answers only once; i-- keeps the index on the rule that slides into
                // this slot.
                rules.removeAt(i--);
            }
        }
        // Closes the connection if it is still open when stop ends the loop.
        if (fd >= 0) ::close(fd);
    }

    tessuro::test::TcpListener listener;
    QList<Rule> rules;
    std::atomic<bool> stop{false};
    // Zero until the first reply, which is what replied() tests for.
    std::atomic<std::chrono::steady_clock::rep> repliedAt{0};
    std::thread worker;
};

// Runs a query test on handle and returns the boxes it showed, as the answerer records them.
QStringList runQuery(FunctionTestFunc test, void* handle) {
    // Created before the query so that every box it shows is recorded, and destroyed after its
    // list has been returned.
    ModalAnswerer answerer;
    test(handle);
    return answerer.messageBoxes;
}

}  // namespace

class QueryTestsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checkPrinterMessages_data();
    void checkPrinterMessages();
    void bufferEmptyMessages_data();
    void bufferEmptyMessages();
    void printResultMessages_data();
    void printResultMessages();
    void statusMessages_data();
    void statusMessages();
    void answeringPrinter_data();
    void answeringPrinter();
    void windowShowsTheAnswerAtOnce_data();
    void windowShowsTheAnswerAtOnce();
    void silentPrinter_data();
    void silentPrinter();
    void withoutReadablePort_data();
    void withoutReadablePort();
    void printerThatHangsUp();
    void translatedCatalogueKeepsTheTitle();
};

void QueryTestsTest::initTestCase() {
    // The maker the device check accepts, whatever the surroundings say.
    qputenv("TESSURO_PRINTER_MAKER", "Vantrel");
}

// Codes the table does not name, here -102 and 1, fall back to Other Error.
void QueryTestsTest::checkPrinterMessages_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Check Success";
    QTest::newRow("-1") << -1 << "Port closed";
    QTest::newRow("-2") << -2 << "Write failed";
    QTest::newRow("-3") << -3 << "Read failed";
    QTest::newRow("-4") << -4 << "No Response";
    QTest::newRow("-104") << -104 << "Unknown Printer";
    QTest::newRow("-102") << -102 << "Other Error";
    QTest::newRow("1") << 1 << "Other Error";
}

void QueryTestsTest::checkPrinterMessages() {
    QFETCH(int, result);
    QFETCH(QString, text);
    QCOMPARE(checkPrinterMessage(result), text);
}

// A missing answer (-4) and -104 both read as Not empty, not as a failure.
void QueryTestsTest::bufferEmptyMessages_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Empty";
    QTest::newRow("-1") << -1 << "Port closed";
    QTest::newRow("-2") << -2 << "Write failed";
    QTest::newRow("-3") << -3 << "Read failed";
    QTest::newRow("-4") << -4 << "Not empty";
    QTest::newRow("-104") << -104 << "Not empty";
}

void QueryTestsTest::bufferEmptyMessages() {
    QFETCH(int, result);
    QFETCH(QString, text);
    QCOMPARE(printerBufferEmptyMessage(result), text);
}

// -4 and -101 share Print failed, while -102 and -103 each have a text of their own.
void QueryTestsTest::printResultMessages_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Print success";
    QTest::newRow("-1") << -1 << "Port closed";
    QTest::newRow("-2") << -2 << "Write failed";
    QTest::newRow("-3") << -3 << "Read failed";
    QTest::newRow("-102") << -102 << "Printer offline";
    QTest::newRow("-103") << -103 << "No paper";
    QTest::newRow("-4") << -4 << "Print failed";
    QTest::newRow("-101") << -101 << "Print failed";
}

void QueryTestsTest::printResultMessages() {
    QFETCH(int, result);
    QFETCH(QString, text);
    QCOMPARE(printResultMessage(result), text);
}

void QueryTestsTest::statusMessages_data() {
    QTest::addColumn<uint>("status");
    QTest::addColumn<QString>("text");
    // Status byte 1 in the lowest bits.
    QTest::newRow("16 12 12 12") << 0x12121216u
                                 << "Query Success 16 12 12 12\r\nPaper not takeout\r\n";
    QTest::newRow("12 12 00 1E") << 0x1E001212u
                                 << "Query Success 12 12 00 1E\r\nDrawer opened\r\n"
                                    "Paper near end\r\n";
    // 0x0868FC08 gives the bytes 08 FC 68 08, which bring out nine condition lines plus Paper not
    // takeout; byte 4 is 08, so Paper near end, which needs 0C, is the one line missing.
    QTest::newRow("every condition")
        << 0x0868FC08u
        << "Query Success 08 FC 68 08\r\nDrawer opened\r\nPrinter offline\r\nCover up\r\n"
           "Feed key pressed\r\nNo paper\r\nError occured\r\nCutter error\r\n"
           "Unrecoverable error\r\nDegree or voltage overrange\r\nPaper not takeout\r\n";
    QTest::newRow("no condition") << 0x0C000004u
                                  << "Query Success 04 00 00 0C\r\nPaper near end\r\n";
    // Each condition's bit alone, so that a line read from another byte or another bit
    // shows: with every bit clear only the two lines of a clear bit are there.
    QTest::newRow("all bits clear")
        << 0x00000000u << "Query Success 00 00 00 00\r\nDrawer opened\r\nPaper not takeout\r\n";
    // Rows with one set bit each; comparing a row with the all-clear row shows which line that bit
    // adds or removes.
    const struct {
        const char* name;
        uint status;
        const char* text;
    } alone[] = {
        {"1: 04", 0x00000004u, "Query Success 04 00 00 00\r\nPaper not takeout\r\n"},
        {"1: 08", 0x00000008u,
         "Query Success 08 00 00 00\r\nDrawer opened\r\nPrinter offline\r\nPaper not takeout\r\n"},
        {"2: 04", 0x00000400u,
         "Query Success 00 04 00 00\r\nDrawer opened\r\nCover up\r\nPaper not takeout\r\n"},
        {"2: 08", 0x00000800u,
         "Query Success 00 08 00 00\r\nDrawer opened\r\nFeed key pressed\r\nPaper not takeout\r\n"},
        {"2: 20", 0x00002000u,
         "Query Success 00 20 00 00\r\nDrawer opened\r\nNo paper\r\nPaper not takeout\r\n"},
        {"2: 40", 0x00004000u,
         "Query Success 00 40 00 00\r\nDrawer opened\r\nError occured\r\nPaper not takeout\r\n"},
        {"3: 08", 0x00080000u,
         "Query Success 00 00 08 00\r\nDrawer opened\r\nCutter error\r\nPaper not takeout\r\n"},
        {"3: 20", 0x00200000u,
         "Query Success 00 00 20 00\r\nDrawer opened\r\nUnrecoverable error\r\n"
         "Paper not takeout\r\n"},
        {"3: 40", 0x00400000u,
         "Query Success 00 00 40 00\r\nDrawer opened\r\nDegree or voltage overrange\r\n"
         "Paper not takeout\r\n"},
        {"4: 04", 0x04000000u, "Query Success 00 00 00 04\r\nDrawer opened\r\n"},
        // Paper near end needs both of its bits.
        {"4: 08", 0x08000000u,
         "Query Success 00 00 00 08\r\nDrawer opened\r\nPaper not takeout\r\n"},
        {"4: 0C", 0x0C000000u, "Query Success 00 00 00 0C\r\nDrawer opened\r\nPaper near end\r\n"},
    };
    // Row names read like "only byte 2: 04", giving the byte and the bit value that is set.
    for (const auto& row : alone)
        QTest::newRow(qPrintable(QString("only byte %1").arg(row.name))) << row.status << row.text;
    // A fourth byte of 80 or more is negative as an int and still a status.
    QTest::newRow("negative status")
        << 0x80121216u << "Query Success 16 12 12 80\r\nPaper not takeout\r\n";
    // 0xFFFFFFFF is -1 as an int, the status read as a failure, unlike the negative status above.
    QTest::newRow("failed") << 0xFFFFFFFFu << "Query Failed\r\n";
}

void QueryTestsTest::statusMessages() {
    QFETCH(uint, status);
    QFETCH(QString, text);
    // The cast keeps the bits, so statuses of 0x80000000 and above arrive as negative ints.
    QCOMPARE(printerStatusMessage(int(status)), text);
}

void QueryTestsTest::answeringPrinter_data() {
    QTest::addColumn<FunctionTestFunc>("test");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("box");
    // The reply's nine bytes include the string's terminating zero; the maker matches the one set
    // in initTestCase.
    QTest::newRow("check, accepted")
        << FunctionTestFunc(testCheckPrinter) << kMakerRequest << QByteArray("_Vantrel", 9)
        << "Information/Ok/CheckPrinter|Check Success";
    // A seven-byte reply, its zero included, that names a maker other than the expected one.
    QTest::newRow("check, another maker")
        << FunctionTestFunc(testCheckPrinter) << kMakerRequest << QByteArray("_Other", 7)
        << "Information/Ok/CheckPrinter|Unknown Printer";
    QTest::newRow("buffer empty") << FunctionTestFunc(testQueryPrinterBufferEmpty) << kBufferRequest
                                  << hex("00") << "Information/Ok/QueryPrinterBufferEmpty|Empty";
    QTest::newRow("status 16 12 12 12")
        << FunctionTestFunc(testQueryPrinterStatus) << kStatusRequest << hex("16 12 12 12")
        << "Information/Ok/QueryPrinterStatus|Query Success 16 12 12 12\r\nPaper not takeout\r\n";
    QTest::newRow("status 12 12 00 1E")
        << FunctionTestFunc(testQueryPrinterStatus) << kStatusRequest << hex("12 12 00 1E")
        << "Information/Ok/QueryPrinterStatus|Query Success 12 12 00 1E\r\nDrawer opened\r\nPaper "
           "near end\r\n";
    // Four FF bytes make status -1, which reads as Query Failed.
    QTest::newRow("status all FF")
        << FunctionTestFunc(testQueryPrinterStatus) << kStatusRequest << hex("FF FF FF FF")
        << "Information/Ok/QueryPrinterStatus|Query Failed\r\n";
    // Differs from the next row only in its second byte, which decides between Print success and
    // No paper.
    QTest::newRow("ticket printed")
        << FunctionTestFunc(testQueryPrintResult) << kFirstTicketRequest
        << hex("37 22 01 00 00 00 00") << "Information/Ok/QueryPrintResult|Print success";
    QTest::newRow("ticket not printed")
        << FunctionTestFunc(testQueryPrintResult) << kFirstTicketRequest
        << hex("37 33 01 00 00 00 00") << "Information/Ok/QueryPrintResult|No paper";
    QTest::newRow("printer offline")
        << FunctionTestFunc(testQueryPrintResult) << kFirstTicketRequest << hex("1A")
        << "Information/Ok/QueryPrintResult|Printer offline";
}

void QueryTestsTest::answeringPrinter() {
    QFETCH(FunctionTestFunc, test);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QString, box);
    // One rule: the printer answers this request once and leaves anything else unanswered.
    LoopbackPrinter printer({{request, reply}});
    void* h = printer.open();
    QVERIFY(h);
    QCOMPARE(runQuery(test, h), QStringList{box});
    YbPort_Close(h);
}

void QueryTestsTest::windowShowsTheAnswerAtOnce_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("box");
    QTest::newRow("check") << "CheckPrinter" << kMakerRequest << QByteArray("_Vantrel", 9)
                           << "Information/Ok/CheckPrinter|Check Success";
    QTest::newRow("buffer") << "QueryPrinterBufferEmpty" << kBufferRequest << hex("00")
                            << "Information/Ok/QueryPrinterBufferEmpty|Empty";
    QTest::newRow("status") << "QueryPrinterStatus" << kStatusRequest << hex("16 12 12 12")
                            << "Information/Ok/QueryPrinterStatus|Query Success 16 12 12 "
                               "12\r\nPaper not takeout\r\n";
    QTest::newRow("ticket") << "QueryPrintResult" << kFirstTicketRequest
                            << hex("37 22 01 00 00 00 00")
                            << "Information/Ok/QueryPrintResult|Print success";
}

void QueryTestsTest::windowShowsTheAnswerAtOnce() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    QFETCH(QString, entry);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QString, box);
    LoopbackPrinter printer({{request, reply}});
    auto w = tessuro::test::makeWindow();
    // The handle reaches the window as from the port-opening worker, which installs the
    // read callback: every chunk of the answer is shown in the receive pane as well.
    void* h = printer.open();
    QVERIFY(h);
    // DirectConnection runs the slot at once on this thread, so the window holds the open handle,
    // with an empty error text, before the query starts.
    QVERIFY(QMetaObject::invokeMethod(w.get(), "doOpenPortFinished", Qt::DirectConnection,
                                      Q_ARG(void*, h), Q_ARG(QString, QString())));
    std::chrono::steady_clock::time_point shown;
    // Records the moment the box appears, then clicks Ok so that the query can return.
    ModalAnswerer answerer([&shown](QWidget* modal) {
        shown = std::chrono::steady_clock::now();
        static_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
    });
    // Runs the entry from the window's catalogue under the Query group, as a user would.
    QVERIFY(tessuro::test::runCatalogueEntry(w.get(), "Query", entry));
    QCOMPARE(answerer.messageBoxes, QStringList{box});
    QVERIFY2(printer.replied(), "the box came, but the printer has sent no answer");
    // A window that took the answer's bytes out of the ring by reading them with a
    // time-out (the query has already taken them) would hold the box back by at least
    // that second-long time-out; a busy machine takes a few hundred milliseconds at most.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(shown - printer.lastReply());
    QVERIFY2(ms.count() < 750,
             qPrintable(QString("the box came %1 ms after the answer").arg(ms.count())));
    // What the printer sent is in the pane, and the ring holds none of it.
    QTRY_VERIFY(!w->ui->plainTextEditRecvCmd->toPlainText().isEmpty());
    // An empty ring shows the query took the whole reply, leaving nothing behind for a later read.
    QCOMPARE(tessuro::test::bytesInRing(w->portHandle), 0);
    // Closing through the button lets the window release the handle itself.
    QTest::mouseClick(w->ui->btnClosePort, Qt::LeftButton);
}

void QueryTestsTest::silentPrinter_data() {
    QTest::addColumn<FunctionTestFunc>("test");
    QTest::addColumn<QString>("box");
    // Each waits the whole 3000 ms for an answer that never comes.
    QTest::newRow("check") << FunctionTestFunc(testCheckPrinter)
                           << "Information/Ok/CheckPrinter|No Response";
    QTest::newRow("buffer") << FunctionTestFunc(testQueryPrinterBufferEmpty)
                            << "Information/Ok/QueryPrinterBufferEmpty|Not empty";
    QTest::newRow("ticket") << FunctionTestFunc(testQueryPrintResult)
                            << "Information/Ok/QueryPrintResult|Print failed";
}

void QueryTestsTest::silentPrinter() {
    QFETCH(FunctionTestFunc, test);
    QFETCH(QString, box);
    // With no rules the connection is accepted, but no request ever gets a reply.
    LoopbackPrinter printer({});
    void* h = printer.open();
    QVERIFY(h);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(runQuery(test, h), QStringList{box});
    // 2900 leaves slack below the 3000 ms wait for timer granularity.
    QVERIFY(timer.elapsed() >= 2900);
    YbPort_Close(h);
}

void QueryTestsTest::withoutReadablePort_data() {
    QTest::addColumn<bool>("memory");
    QTest::addColumn<QStringList>("boxes");
    // A memory port takes the request but cannot be read.
    QTest::newRow("memory port") << true
                                 << QStringList{
                                        "Information/Ok/CheckPrinter|Read failed",
                                        "Information/Ok/QueryPrinterBufferEmpty|Port closed",
                                        "Information/Ok/QueryPrinterStatus|Query Failed\r\n",
                                        "Information/Ok/QueryPrintResult|Read failed"};
    QTest::newRow("null handle") << false
                                 << QStringList{
                                        "Information/Ok/CheckPrinter|Port closed",
                                        "Information/Ok/QueryPrinterBufferEmpty|Port closed",
                                        "Information/Ok/QueryPrinterStatus|Query Failed\r\n",
                                        "Information/Ok/QueryPrintResult|Port closed"};
}

void QueryTestsTest::withoutReadablePort() {
    QFETCH(bool, memory);
    QFETCH(QStringList, boxes);
    // A 256-byte memory port takes the writes, while the null row runs every query with no port at
    // all.
    void* h = memory ? YbPort_OpenMemory(256) : nullptr;
    QStringList shown;
    // The four queries run in this order and their boxes are joined, so the comparison checks the
    // order as well.
    for (FunctionTestFunc test : {testCheckPrinter, testQueryPrinterBufferEmpty,
                                  testQueryPrinterStatus, testQueryPrintResult})
        shown += runQuery(test, h);
    // Only the information boxes: no warning, and no flush ends anything.
    QCOMPARE(shown, boxes);
    YbPort_Close(h);
}

void QueryTestsTest::printerThatHangsUp() {
    // The empty reply makes the printer close the connection as soon as the maker request arrives.
    LoopbackPrinter printer({{kMakerRequest, QByteArray()}});
    void* h = printer.open();
    QVERIFY(h);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(runQuery(testCheckPrinter, h), QStringList{"Information/Ok/CheckPrinter|Port closed"});
    // Finishing well below the 3000 ms wait shows that the closed connection ends the wait early
    // instead of running into the time-out.
    QVERIFY(timer.elapsed() < 2900);
    YbPort_Close(h);
}

void QueryTestsTest::translatedCatalogueKeepsTheTitle() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    // Keeps the Chinese translation installed for as long as the case runs; loaded tells whether
    // installing it worked.
    tessuro::test::ChineseTranslation chinese;
    QVERIFY(chinese.loaded);
    const QString group = QCoreApplication::translate("QObject", "Query");
    const QString entry = QCoreApplication::translate("QObject", "QueryPrinterStatus");
    // If the name had no different translation, the lookup would use the untranslated name and the
    // case would prove nothing.
    QVERIFY(entry != "QueryPrinterStatus");
    LoopbackPrinter printer({{kStatusRequest, hex("16 12 12 12")}});
    auto w = tessuro::test::makeWindow();
    w->portHandle = printer.open();
    QVERIFY(w->portHandle);
    ModalAnswerer answerer;
    // Group and entry are looked up by their translated texts, while the box title expected below
    // stays the untranslated QueryPrinterStatus.
    QVERIFY(tessuro::test::runCatalogueEntry(w.get(), group, entry));
    QCOMPARE(answerer.messageBoxes, QStringList{"Information/Ok/QueryPrinterStatus|Query Success "
                                                "16 12 12 12\r\nPaper not takeout\r\n"});
}

QTEST_MAIN(QueryTestsTest)
#include "test_query_tests.moc"
