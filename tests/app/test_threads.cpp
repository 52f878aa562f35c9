// The window's threads working together: the port-opening worker, a reader thread that
// floods the receive display, the save thread, the close thread of a port whose printer
// hangs up, and the network search started and stopped. Built with ThreadSanitizer too.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "AppTestSupport.h"
#include "LoopbackPeers.h"
#include "YbApi.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::fileBytes;
using tessuro::test::makeWindow;
using tessuro::test::ModalAnswerer;
using tessuro::test::openThroughPanel;
using tessuro::test::TcpListener;

namespace {

// Selects the TCP port of the panel, pointed at the listener.
void chooseTcp(Widget* w, const TcpListener& printer) {
    w->ui->rbTcp->setChecked(true);
    w->ui->cbxNetPrinterIP->setEditText("127.0.0.1");
    w->ui->lineEditTcpPort->setText(QString::number(printer.port));
}

// Bytes a printer might send back: every value, in a pattern that shows loss or reorder.
std::string pattern(int n) {
    std::string s(static_cast<std::size_t>(n), '\0');
    for (int i = 0; i < n; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Joins a far-end thread when a check fails early; declared before the window, so that the
// window (and with it the connection the thread waits on) goes first.
struct JoinOnExit {
    std::thread& thread;
    ~JoinOnExit() {
        if (thread.joinable()) thread.join();
    }
};

}  // namespace

class WindowThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { TESSURO_QREQUIRE_PRIVATE_NETWORK(); }

    void floodedReceiveIsShownAndSaved() {
        QTemporaryDir dir;
        TcpListener printer;
        QVERIFY(printer.ok);
        std::atomic<bool> opened{false};
        std::atomic<bool> sent{false};
        std::thread far;
        JoinOnExit joinFar{far};
        auto w = makeWindow();
        w->show();
        ModalAnswerer answerer;
        const QString savePath = dir.filePath("recv.bin");
        w->ui->lineEditRecvSavePath->setText(savePath);
        w->ui->checkBoxSaveRecv->setChecked(true);
        chooseTcp(w.get(), printer);
        // Four times the reader's ring: the reader waits for the window to take bytes out.
        const std::string flood = pattern(64 * 1024);
        far = std::thread([&] {
            const int c = printer.Accept(10000);
            if (c < 0) return;
            // Bytes that come before the window has installed its read callback are kept
            // in the ring unannounced: start once the window has its handle.
            for (int i = 0; i < 1000 && !opened; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (std::size_t at = 0; at < flood.size(); at += 1000)
                tessuro::test::SendAll(c, flood.substr(at, 1000));
            sent = true;
            tessuro::test::ReadSome(c, 1, 10000);  // until the window hangs up
            ::close(c);
        });
        QVERIFY(openThroughPanel(w.get()) && w->portHandle);
        opened = true;
        QTRY_VERIFY_WITH_TIMEOUT(sent, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(w->savedBytes, qint64(flood.size()), 20000);
        QCOMPARE(fileBytes(savePath), QByteArray(flood.data(), int(flood.size())));
        QCOMPARE(w->failedBytes, qint64(0));
        QVERIFY(!w->ui->plainTextEditRecvCmd->toPlainText().isEmpty());
        QTest::mouseClick(w->ui->btnClosePort, Qt::LeftButton);
        QVERIFY(w->portHandle == nullptr);
        far.join();
        QVERIFY(answerer.messageBoxes.isEmpty());
    }

    void printerHangingUpClosesThePort() {
        TcpListener printer;
        QVERIFY(printer.ok);
        std::atomic<bool> opened{false};
        std::thread far;
        JoinOnExit joinFar{far};
        auto w = makeWindow();
        w->show();
        chooseTcp(w.get(), printer);
        for (int round = 0; round < 5; ++round) {
            opened = false;
            far = std::thread([&] {
                const int c = printer.Accept(10000);
                if (c < 0) return;
                // A hang-up before the window installed its closed callback would go
                // unnoticed by the window: hang up once it has its handle.
                for (int i = 0; i < 1000 && !opened; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                tessuro::test::SendAll(c, "bye");
                ::close(c);
            });
            QVERIFY(openThroughPanel(w.get()) && w->portHandle);
            opened = true;
            // The reader sees the end, its close thread closes the port, and the closed
            // callback reaches the window, which gives up the handle on its own thread.
            QTRY_VERIFY_WITH_TIMEOUT(w->portHandle == nullptr, 10000);
            QTRY_VERIFY(!w->ui->btnOpenPort->isHidden());
            far.join();
        }
    }

    void searchesStartedAndStopped() {
        for (int round = 0; round < 3; ++round) {
            auto w = makeWindow();
            w->show();
            // A second search while one runs, a device list rebuilt, then the window goes
            // while the searches may still run.
            w->ui->btnSearchNetPrinter->setEnabled(true);
            w->ui->btnSearchNetPrinter->click();
            w->ui->btnSearchNetPrinter->click();
            w->ui->btnEnumPort->click();
            QTest::qWait(20 * round);
            QVERIFY(w->close());
        }
    }
};

QTEST_MAIN(WindowThreadsTest)
#include "test_threads.moc"
