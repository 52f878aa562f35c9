// The port-opening worker through the real API, and the save worker.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <mutex>

#include "AppTestSupport.h"
#include "FakeDevices.h"
#include "YbApi.h"
#include "workers.h"

using tessuro::test::fileBytes;

namespace {

// Zero-fills the whole configuration, so every field a test does not set reads as zero and every
// text field as an empty string.
YbIOPortConfiguration zeroed() {
    YbIOPortConfiguration port;
    std::memset(&port, 0, sizeof port);
    return port;
}

template <std::size_t N>
void setText(char (&field)[N], const QByteArray& text) {
    QVERIFY(static_cast<std::size_t>(text.size()) < N);
    std::memcpy(field, text.constData(), static_cast<std::size_t>(text.size()) + 1);
}

// Runs the worker's open on this thread and returns its one answer.
QPair<void*, QString> open(const YbIOPortConfiguration& port) {
    // The worker lives on this thread and the connection is direct, so doOpenPort has answered by
    // the time it returns.
    Worker worker;
    QPair<void*, QString> answer{nullptr, "no answer"};
    int answers = 0;
    QObject::connect(&worker, &Worker::doOpenPortFinished, [&](void* h, QString str) {
        answer = {h, str};
        ++answers;
    });
    worker.doOpenPort(port);
    // Anything but exactly one answer becomes a null handle with a count message, which fails the
    // callers' str.isEmpty checks.
    if (answers != 1) return {nullptr, QString("%1 answers").arg(answers)};
    return answer;
}

// The save worker's answers, collected on this thread: the worker answers on its own, and
// a spy connected there directly would fill its list while this thread reads it.
struct SaveAnswers : QObject {
    struct Answer {
        QString path;
        QByteArray data;
        qint64 saveId;
        bool result;
    };
    explicit SaveAnswers(SaveFileWorkController& saver) {
        // Using this as the context makes the connection queued when the worker emits from its own
        // thread. got is then appended by this thread's event loop, which QTRY_COMPARE keeps
        // running while it waits.
        connect(&saver.workObject, &SaveFileWorkObject::onSaveDataFinished, this,
                [this](QString path, QByteArray data, qint64 id, bool result) {
                    got << Answer{path, data, id, result};
                });
    }
    QList<Answer> got;
};

// A TCP listener on the loopback address at a free port.
class LoopbackListener {
public:
    // The zero port left by a{} makes bind pick a free port, which getsockname reads back. On any
    // failure port stays 0, which the test checks.
    LoopbackListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~LoopbackListener() {
        if (fd >= 0) ::close(fd);
    }
    // True when a connection came in within ms.
    bool accepted(int ms) {
        // poll waits up to ms for a pending connection; a timeout (0) or an error (-1) counts as
        // no connection.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1) return false;
        int c = ::accept(fd, nullptr, nullptr);
        if (c < 0) return false;
        ::close(c);
        return true;
    }
    int fd = -1;
    int port = 0;
};

}  // namespace

class WorkersTest : public QObject {
    Q_OBJECT

private slots:
    void opensFilePort();
    void refusesWithoutOpening_data();
    void refusesWithoutOpening();
    void tcpPortTakesLow16Bits();
    void opensUsbByPathOrByVendorAndProduct_data();
    void opensUsbByPathOrByVendorAndProduct();
    void controllerOpensOnItsThread();
    void saveAppendsInOrder();
    void saveOfNothingCreatesTheFile();
    void saveIntoMissingFolderFails();
    void doWorkAnswers();
};

void WorkersTest::opensFilePort() {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.bin");
    YbIOPortConfiguration port = zeroed();
    port.portType = PortTypeFile;
    // The path is passed in the local 8-bit encoding the C field expects.
    setText(port.filePath, path.toLocal8Bit());
    auto [h, str] = open(port);
    QVERIFY(h != nullptr);
    QVERIFY(str.isEmpty());
    // Write returns the number of bytes written, here both of them.
    QCOMPARE(YbPort_Write(h, "\x1b\x40", 2, 1000), 2);
    YbPort_Close(h);
    QCOMPARE(fileBytes(path), QByteArray("\x1b\x40"));
    // The handle is gone with its close.
    QCOMPARE(YbPort_Write(h, "x", 1, 1000), -1);
}

void WorkersTest::refusesWithoutOpening_data() {
    QTest::addColumn<int>("portType");
    QTest::addColumn<int>("fileOpenFlag");
    QTest::newRow("file with open flag 1") << int(PortTypeFile) << 1;
    QTest::newRow("no kind") << 0 << 0;
    QTest::newRow("unused bit 16") << 16 << 0;
    QTest::newRow("unused bit 32") << 32 << 0;
    QTest::newRow("unused bit 256") << 256 << 0;
    // A type that combines two kind bits is refused rather than opened as either kind.
    QTest::newRow("two kinds at once") << int(PortTypeFile | PortTypeCom) << 0;
    QTest::newRow("negative") << -1 << 0;
    // This platform has no Bluetooth: the server cannot open and names no peer.
    QTest::newRow("listen BT2") << int(PortTypeListenBt2) << 0;
    QTest::newRow("BT4") << int(PortTypeBt4) << 0;
}

void WorkersTest::refusesWithoutOpening() {
    QFETCH(int, portType);
    QFETCH(int, fileOpenFlag);
    QTemporaryDir dir;
    const QString path = dir.filePath("never.bin");
    YbIOPortConfiguration port = zeroed();
    port.portType = portType;
    port.fileOpenFlag = fileOpenFlag;
    port.bt2ListenTimeout = 100;
    // A file path is set in every row, so a file created by mistake would show up below.
    setText(port.filePath, path.toLocal8Bit());
    auto [h, str] = open(port);
    QVERIFY(h == nullptr);
    QVERIFY(str.isEmpty());
    // No file appears, so nothing was opened, not even in the file rows.
    QVERIFY(!QFile::exists(path));
}

void WorkersTest::tcpPortTakesLow16Bits() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    LoopbackListener server;
    QVERIFY(server.port > 0);
    const int p = server.port;
    // The library is probed directly first; if it cannot open a TCP port at all, the worker's
    // handling cannot be tested.
    if (YbHandle probe = YbPort_OpenTcp("127.0.0.1", p, 2000)) {
        YbPort_Close(probe);
        // This takes the probe's connection off the queue, so the later accepted call can only see
        // the worker's connection.
        QVERIFY(server.accepted(2000));
    } else {
        QSKIP("the library's TCP port does not open yet");
    }
    YbIOPortConfiguration port = zeroed();
    port.portType = PortTypeTcp;
    setText(port.tcpAddress, "127.0.0.1");
    // With p = 40000, tcpPort is 105536, and its low 16 bits give 40000 again.
    port.tcpPort = 65536 + p;  // reaches the open function as p
    auto [h, str] = open(port);
    QVERIFY(h != nullptr);
    QVERIFY(str.isEmpty());
    // A connection reaching the listener shows that the port arrived as p.
    QVERIFY(server.accepted(2000));
    YbPort_Close(h);
}

void WorkersTest::opensUsbByPathOrByVendorAndProduct_data() {
    QTest::addColumn<int>("portType");
    // "<path>" stands for the device path of the printer that is not listed (byPath below).
    QTest::addColumn<QString>("text");
    // The printer that gets the job: 1 the one by path, 2 the one by ids, 0 none.
    QTest::addColumn<int>("printer");
    QTest::newRow("USB, a device path") << int(PortTypeUsb) << "<path>" << 1;
    // No device has this path: the vendor/product-id open takes the same text.
    QTest::newRow("USB, an id text") << int(PortTypeUsb) << "VID:0x1234,PID:0x0001" << 2;
    QTest::newRow("USB, an id text of no device")
        << int(PortTypeUsb) << "VID:0x1234,PID:0x0002" << 0;
    QTest::newRow("by ids, an id text") << int(PortTypeUsbVidPid) << "VID:0x1234,PID:0x0001" << 2;
    QTest::newRow("by ids, a device path") << int(PortTypeUsbVidPid) << "<path>" << 0;
}

void WorkersTest::opensUsbByPathOrByVendorAndProduct() {
    QFETCH(int, portType);
    QFETCH(QString, text);
    QFETCH(int, printer);
    // Two pseudo-terminals receive what an opened port writes: byPath is reached by its own path,
    // and byIds only through the device tree's link.
    tessuro::test::Pty byPath, byIds;
    QVERIFY(byPath.Ok() && byIds.Ok());
    // The only USB printer the device lists know, under the vendor and product id 1234:0001.
    tessuro::test::FakeDeviceTree tree;
    tree.AddUsbPrinter("lp0", "pci0/usb1/1-1", "1234", "0001", "S1");
    // The listed printer's device node links to byIds, so an open by ids 1234:0001 reaches byIds.
    tree.AddLink("dev/usb/lp0", byIds.SlavePath());
    // The "<path>" placeholder becomes byPath's real device path.
    if (text == "<path>") text = QString::fromStdString(byPath.SlavePath());
    YbIOPortConfiguration port = zeroed();
    port.portType = portType;
    if (portType == PortTypeUsb)
        setText(port.usbDevicePath, text.toLocal8Bit());
    else
        setText(port.usbVidPid, text.toLocal8Bit());
    auto [h, str] = open(port);
    QVERIFY(str.isEmpty());
    if (printer == 0) {
        QVERIFY(h == nullptr);
        return;
    }
    QVERIFY(h != nullptr);
    QCOMPARE(YbPort_Write(h, "\x1b\x40", 2, 1000), 2);
    YbPort_Close(h);
    tessuro::test::Pty& got = printer == 1 ? byPath : byIds;
    tessuro::test::Pty& other = printer == 1 ? byIds : byPath;
    QCOMPARE(QByteArray::fromStdString(got.ReceiveAtLeast(2)), QByteArray("\x1b\x40"));
    // The other terminal must receive nothing within 50, so the job went to exactly one printer.
    QCOMPARE(QByteArray::fromStdString(other.ReceiveAll(50)), QByteArray());
}

void WorkersTest::controllerOpensOnItsThread() {
    // The configuration crosses threads through a queued signal, so its type has to be registered
    // first.
    qRegisterMetaType<YbIOPortConfiguration>("YbIOPortConfiguration");
    QTemporaryDir dir;
    Controller controller;
    // Recorded on the worker's thread, read on this one.
    std::mutex m;
    QList<QThread*> ranOn;
    QList<void*> handles;
    auto answers = [&] {
        std::lock_guard<std::mutex> lock(m);
        return handles.size();
    };
    // A direct connection runs the lambda on the emitting thread, the worker's, so currentThread
    // records where each open ran.
    connect(
        controller.worker, &Worker::doOpenPortFinished, controller.worker,
        [&](void* h, QString) {
            std::lock_guard<std::mutex> lock(m);
            ranOn << QThread::currentThread();
            handles << h;
        },
        Qt::DirectConnection);
    for (const char* name : {"a.bin", "b.bin"}) {
        YbIOPortConfiguration port = zeroed();
        port.portType = PortTypeFile;
        setText(port.filePath, dir.filePath(name).toLocal8Bit());
        emit controller.doOpenPort(port);
    }
    // answers() takes the lock for every poll.
    QTRY_COMPARE(answers(), 2);
    // The lock is held for the rest of the test, so the lists are never read while the worker
    // thread appends to them.
    std::lock_guard<std::mutex> lock(m);
    // Both opens ran on the controller's workerThread.
    QCOMPARE(ranOn, (QList<QThread*>{&controller.workerThread, &controller.workerThread}));
    for (void* h : handles) {
        QVERIFY(h != nullptr);
        YbPort_Close(h);
    }
    QVERIFY(QFile::exists(dir.filePath("a.bin")) && QFile::exists(dir.filePath("b.bin")));
}

void WorkersTest::saveAppendsInOrder() {
    QTemporaryDir dir;
    const QString path = dir.filePath("recv.bin");
    // A file with existing content shows that the saves append rather than overwrite.
    QFile seed(path);
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write("old:");
    seed.close();

    SaveFileWorkController saver;
    SaveAnswers spy(saver);
    // Two saves are queued with ids 7 and 8. They must be written, and answered, in the order they
    // were sent, each answer carrying back its path, data and id.
    emit saver.doSaveData(path, QByteArray("first,"), 7);
    emit saver.doSaveData(path, QByteArray("second"), 8);
    QTRY_COMPARE(spy.got.size(), 2);
    QCOMPARE(fileBytes(path), QByteArray("old:first,second"));
    QCOMPARE(spy.got[0].path, path);
    QCOMPARE(spy.got[0].data, QByteArray("first,"));
    QCOMPARE(spy.got[0].saveId, 7LL);
    QCOMPARE(spy.got[0].result, true);
    QCOMPARE(spy.got[1].saveId, 8LL);
    QCOMPARE(spy.got[1].result, true);
}

void WorkersTest::saveOfNothingCreatesTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.bin");
    SaveFileWorkController saver;
    SaveAnswers spy(saver);
    // Saving empty data still creates an empty file and reports success.
    emit saver.doSaveData(path, QByteArray(), 0);
    QTRY_COMPARE(spy.got.size(), 1);
    QCOMPARE(spy.got[0].result, true);
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void WorkersTest::saveIntoMissingFolderFails() {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/recv.bin");
    SaveFileWorkController saver;
    SaveAnswers spy(saver);
    // The folder is missing: no file is created, and the answer is false but still carries the
    // data.
    emit saver.doSaveData(path, QByteArray("lost"), 3);
    QTRY_COMPARE(spy.got.size(), 1);
    QCOMPARE(spy.got[0].data, QByteArray("lost"));
    QCOMPARE(spy.got[0].result, false);
    QVERIFY(!QFile::exists(path));
}

void WorkersTest::doWorkAnswers() {
    Worker worker;
    QSignalSpy spy(&worker, &Worker::doWorkFinished);
    // With a direct connection the answer arrives before doWork returns; for "x" it is "doWork x
    // Finished".
    worker.doWork("x");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy[0][0].toString(), QString("doWork x Finished"));
}

QTEST_MAIN(WorkersTest)
#include "test_workers.moc"
