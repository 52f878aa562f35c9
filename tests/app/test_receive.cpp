// The receive pane of the Cmd tab and the saving of received bytes.

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>
#include <thread>

#include "AppTestSupport.h"
#include "LoopbackPeers.h"
#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::fileBytes;
using tessuro::test::makeWindow;

namespace {

// Delivers a chunk to the window's slot as the queued signal would.
void deliver(Widget* w, const QByteArray& bytes) {
    QVERIFY(QMetaObject::invokeMethod(w, "onBytesReaded", Qt::DirectConnection,
                                      Q_ARG(QByteArray, bytes)));
}

void finishSave(Widget* w, int size, bool result) {
    QVERIFY(QMetaObject::invokeMethod(w, "onSaveDataFinished", Qt::DirectConnection,
                                      Q_ARG(QString, "x"), Q_ARG(QByteArray, QByteArray(size, 'b')),
                                      Q_ARG(qint64, 0), Q_ARG(bool, result)));
}

QString pane(Widget* w) {
    return w->ui->plainTextEditRecvCmd->toPlainText();
}

}  // namespace

class ReceiveTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void hexText_data();
    void hexText();
    void hexDisplay_data();
    void hexDisplay();
    void textForms_data();
    void textForms();
    void displayCacheCutsTo4K();
    void readCallbackReachesThePane();
    void drainWithoutPortEndsAtOnce();
    void shownBytesLeaveTheRing();
    void saveCounterLabel();
    void savingFollowsTheCheckBox();
    void saveIntoMissingFolderCountsFailed();
    void closeSavesWhatIsPending();
};

void ReceiveTest::init() {
    if (QString(QTest::currentTestFunction()) != "hexText") TESSURO_QREQUIRE_PRIVATE_NETWORK();
}

void ReceiveTest::hexText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("nothing") << QByteArray() << QByteArray();
    QTest::newRow("one") << QByteArray("\xab", 1) << QByteArray("AB\n");
    QTest::newRow("three") << QByteArray("\x1b\x40\x0a") << QByteArray("1B 40 0A\n");
    QByteArray seventeen;
    for (int i = 0; i <= 16; ++i)
        seventeen.append(char(i));
    QTest::newRow("seventeen") << seventeen
                               << QByteArray(
                                      "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n10\n");
    QTest::newRow("sixteen ends once")
        << QByteArray(16, '\xff') << (QByteArray("FF ").repeated(15) + "FF\n");
}

void ReceiveTest::hexText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QByteArray out(3 * bytes.size() + 1, '?');
    const int n = bytesToHexText(bytes.constData(), bytes.size(), out.data());
    QCOMPARE(n, 3 * bytes.size() + 1);
    QCOMPARE(out.at(n - 1), '\0');
    QCOMPARE(out.left(n - 1), text);
}

void ReceiveTest::hexDisplay_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one chunk") << QList<QByteArray>{QByteArray("\x1b\x40\x0a")} << "1B 40 0A\n";
    // Every chunk ends its own line.
    QTest::newRow("two chunks") << QList<QByteArray>{"A", "B"} << "41\n42\n";
}

void ReceiveTest::hexDisplay() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QString, shown);
    auto w = makeWindow();
    for (const QByteArray& chunk : chunks)
        deliver(w.get(), chunk);
    QCOMPARE(pane(w.get()), shown);
}

void ReceiveTest::textForms_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8 up to the zero") << "radioButtonUtf8Recv" << QByteArray("A\0B", 3) << "A";
    QTest::newRow("UTF-8 text") << "radioButtonUtf8Recv" << QByteArray("\xe4\xbd\xa0\xe5\xa5\xbd")
                                << "你好";
    QTest::newRow("local up to the zero")
        << "radioButtonAsciiRecv" << QByteArray("ok\0no", 5) << "ok";
    QTest::newRow("GBK text") << "radioButtonGbkRecv" << QByteArray("\xc4\xe3\xba\xc3") << "你好";
}

void ReceiveTest::textForms() {
    QFETCH(QString, radio);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    if (radio == "radioButtonGbkRecv" && !QTextCodec::codecForName("GBK"))
        QSKIP("no GBK codec in this Qt");
    auto w = makeWindow();
    w->findChild<QRadioButton*>(radio)->setChecked(true);
    deliver(w.get(), bytes);
    QCOMPARE(pane(w.get()), shown);
    if (radio == "radioButtonGbkRecv") {
        // GBK converts the whole chunk, zero bytes included.
        deliver(w.get(), QByteArray("A\0B", 3));
        QVERIFY(pane(w.get()).endsWith("B"));
    }
}

void ReceiveTest::displayCacheCutsTo4K() {
    auto w = makeWindow();
    w->ui->radioButtonUtf8Recv->setChecked(true);
    QCOMPARE(w->ui->comboBoxDisplayCache->currentText(), QString("4K"));
    deliver(w.get(), QByteArray(3000, 'a'));
    deliver(w.get(), QByteArray(2000, 'b'));
    QString text = pane(w.get());
    QCOMPARE(text.size(), 4096);
    QCOMPARE(text, QString(2096, 'a') + QString(2000, 'b'));

    // "No Limit" keeps what is shown and grows from there.
    w->ui->comboBoxDisplayCache->setCurrentIndex(0);
    QCOMPARE(pane(w.get()).size(), 4096);
    deliver(w.get(), QByteArray(10, 'c'));
    QCOMPARE(pane(w.get()).size(), 4106);
    QVERIFY(pane(w.get()).endsWith("cccccccccc"));

    // With no cache choice the pane is left as it is.
    w->ui->comboBoxDisplayCache->setCurrentIndex(-1);
    deliver(w.get(), "zzz");
    QCOMPARE(pane(w.get()).size(), 4106);
}

void ReceiveTest::readCallbackReachesThePane() {
    auto w = makeWindow();
    // The library calls back on its reader thread; the window shows the chunk on its own.
    std::thread reader([&w] {
        onBytesReadCallback("\x01\x02", 2, w.get());
        onBytesReadCallback(nullptr, 5, w.get());
        onBytesReadCallback("ignored", 0, w.get());
    });
    reader.join();
    QTRY_COMPARE(pane(w.get()), QString("01 02\n"));
    QTest::qWait(50);
    QCOMPARE(pane(w.get()), QString("01 02\n"));
}

void ReceiveTest::drainWithoutPortEndsAtOnce() {
    auto w = makeWindow();
    QElapsedTimer clock;
    clock.start();
    deliver(w.get(), QByteArray(500, 'x'));
    QVERIFY(clock.elapsed() < 1000);
    // A port that cannot be read (a memory port) fails each drain read at once as well.
    w->portHandle = YbPort_OpenMemory(1024);
    QVERIFY(w->portHandle);
    clock.restart();
    deliver(w.get(), QByteArray(500, 'y'));
    QVERIFY(clock.elapsed() < 1000);
    YbPort_Close(w->portHandle);
    w->portHandle = nullptr;
}

void ReceiveTest::shownBytesLeaveTheRing() {
    // A printer that sends on its own, more than the port's ring holds: every chunk shown
    // is taken out of the ring again, so the reader never waits for room and the ring is
    // empty once everything is shown.
    tessuro::test::TcpListener listener;
    QVERIFY(listener.ok);
    void* h = YbPort_OpenTcp("127.0.0.1", listener.port, 2000);
    QVERIFY(h);
    const int fd = listener.Accept();
    QVERIFY(fd >= 0);
    auto w = makeWindow();
    w->ui->radioButtonUtf8Recv->setChecked(true);
    w->ui->comboBoxDisplayCache->setCurrentIndex(0);  // no limit: the pane counts the bytes
    QVERIFY(QMetaObject::invokeMethod(w.get(), "doOpenPortFinished", Qt::DirectConnection,
                                      Q_ARG(void*, h), Q_ARG(QString, QString())));
    QVERIFY(tessuro::test::SendAll(fd, std::string(40000, 'r')));
    QTRY_COMPARE_WITH_TIMEOUT(pane(w.get()).size(), 40000, 20000);
    // The ring holds no more than the window still owes: bytes of a chunk that was shown
    // before the reader had stored all of it, taken out with the next chunk.
    QTRY_COMPARE_WITH_TIMEOUT(tessuro::test::bytesInRing(w->portHandle), w->undrainedBytes, 20000);
    QVERIFY(w->undrainedBytes < 1024);  // less than one of the reader's chunks
    ::close(fd);
    QTest::mouseClick(w->ui->btnClosePort, Qt::LeftButton);
}

void ReceiveTest::saveCounterLabel() {
    auto w = makeWindow();
    finishSave(w.get(), 16, true);
    finishSave(w.get(), 10, true);
    QCOMPARE(w->ui->labelSaveInfo->text(), QString("Saved Bytes: 0x1a"));
    finishSave(w.get(), 5, false);
    QCOMPARE(w->ui->labelSaveInfo->text(), QString("Saved Bytes: 0x1aSave Failed: 0x5"));
    QCOMPARE(w->savedBytes, qint64(26));
    QCOMPARE(w->failedBytes, qint64(5));
    // The failed count in lower-case hexadecimal as well: 26 reads 26 in decimal, 0x1A in
    // upper case.
    finishSave(w.get(), 21, false);
    QCOMPARE(w->ui->labelSaveInfo->text(), QString("Saved Bytes: 0x1aSave Failed: 0x1a"));
    // The counts are 64 bits wide.
    w->savedBytes = 0xFFFFFFFFLL;
    w->failedBytes = 0xFFFFFFFFLL;
    finishSave(w.get(), 1, true);
    QCOMPARE(w->ui->labelSaveInfo->text(),
             QString("Saved Bytes: 0x100000000Save Failed: 0xffffffff"));
    finishSave(w.get(), 1, false);
    QCOMPARE(w->ui->labelSaveInfo->text(),
             QString("Saved Bytes: 0x100000000Save Failed: 0x100000000"));

    tessuro::test::ChineseTranslation chinese;
    auto zh = makeWindow();
    finishSave(zh.get(), 3, false);
    QCOMPARE(zh->ui->labelSaveInfo->text(), QString("已存储字节数: 0x0存储失败字节数: 0x3"));
}

void ReceiveTest::savingFollowsTheCheckBox() {
    QTemporaryDir dir;
    const QString path = dir.filePath("recv.bin");
    auto w = makeWindow();
    w->ui->lineEditRecvSavePath->setText(path);

    // Unchecked: nothing is collected and nothing written.
    w->ui->checkBoxSaveRecv->setChecked(false);
    deliver(w.get(), "skip");
    QVERIFY(w->pendingSaveData.isEmpty());

    w->ui->checkBoxSaveRecv->setChecked(true);
    deliver(w.get(), QByteArray("\x1b\x40", 2));
    deliver(w.get(), "ab");
    QTRY_COMPARE_WITH_TIMEOUT(w->ui->labelSaveInfo->text(), QString("Saved Bytes: 0x4"), 20000);
    QCOMPARE(fileBytes(path), QByteArray("\x1b\x40"
                                         "ab"));
    QVERIFY(w->pendingSaveData.isEmpty());

    // Bytes collected before the box is unchecked wait and are saved first when it is
    // checked again; every hand-over goes to the path shown at that moment.
    w->saveTimer.stop();
    deliver(w.get(), "kept");
    w->ui->checkBoxSaveRecv->setChecked(false);
    // Connected after the window's own slot, so each count is a hand-over the window
    // could have made: twice, so that a hand-over on any tick would have shown.
    QSignalSpy ticks(&w->saveTimer, &QTimer::timeout);
    w->saveTimer.start();
    deliver(w.get(), "dropped");
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 20000);
    QCOMPARE(w->pendingSaveData, QByteArray("kept"));
    const QString second = dir.filePath("second.bin");
    w->ui->lineEditRecvSavePath->setText(second);
    w->ui->checkBoxSaveRecv->setChecked(true);
    deliver(w.get(), "!");
    QTRY_COMPARE_WITH_TIMEOUT(w->savedBytes, qint64(9), 20000);
    QCOMPARE(fileBytes(second), QByteArray("kept!"));
    QCOMPARE(fileBytes(path), QByteArray("\x1b\x40"
                                         "ab"));
}

void ReceiveTest::saveIntoMissingFolderCountsFailed() {
    QTemporaryDir dir;
    auto w = makeWindow();
    w->ui->lineEditRecvSavePath->setText(dir.filePath("missing/recv.bin"));
    w->ui->checkBoxSaveRecv->setChecked(true);
    deliver(w.get(), "abc");
    QTRY_COMPARE_WITH_TIMEOUT(w->failedBytes, qint64(3), 20000);
    QCOMPARE(w->ui->labelSaveInfo->text(), QString("Saved Bytes: 0x0Save Failed: 0x3"));
}

void ReceiveTest::closeSavesWhatIsPending() {
    QTemporaryDir dir;
    const QString path = dir.filePath("recv.bin");
    auto w = makeWindow();
    w->ui->lineEditRecvSavePath->setText(path);
    w->ui->checkBoxSaveRecv->setChecked(true);
    // Shown but not yet handed over (the 100 ms timer has not fired), and one chunk that
    // the reader handed on but the window has not shown yet.
    deliver(w.get(), "shown ");
    std::thread reader([&w] { onBytesReadCallback("queued", 6, w.get()); });
    reader.join();
    QVERIFY(w->close());
    // Written by the time the window has closed.
    QCOMPARE(fileBytes(path), QByteArray("shown queued"));
    QCOMPARE(w->savedBytes, qint64(12));
    QVERIFY(w->pendingSaveData.isEmpty());
}

QTEST_MAIN(ReceiveTest)
#include "test_receive.moc"
