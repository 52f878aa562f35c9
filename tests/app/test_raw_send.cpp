// Raw sending from the Cmd and File tabs, the text-to-byte parsers and the wide text.

#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "AppTestSupport.h"
#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::fileBytes;
using tessuro::test::hexPairs;
using tessuro::test::makeWindow;
using tessuro::test::ModalAnswerer;
using tessuro::test::warningBox;

namespace {

QByteArray hexParse(const QByteArray& text) {
    QByteArray out(text.size() + 1, '\x55');
    const int n = hexTextToBytes(text.constData(), text.size(), out.data());
    if (n < 0 || n > text.size()) return "overrun";
    return out.left(n);
}

// A window whose port is a file; the bytes that arrive are read after it is closed.
struct FilePortWindow {
    FilePortWindow() : w(makeWindow()) {
        path = dir.filePath("port.bin");
        w->portHandle = YbPort_OpenFile(path.toLocal8Bit().constData());
    }
    QByteArray closeAndRead() {
        YbPort_Close(w->portHandle);
        w->portHandle = nullptr;
        return fileBytes(path);
    }
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<Widget> w;
};

}  // namespace

class RawSendTest : public QObject {
    Q_OBJECT

private slots:
    void hexParser_data();
    void hexParser();
    void decimalParser_data();
    void decimalParser();
    void wideText_data();
    void wideText();
    void fileData();
    void sendCommandText_data();
    void sendCommandText();
    void sendWithoutPortWarns();
    void sendCommandFiles();
};

void RawSendTest::hexParser_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("spaced") << QByteArray("1B 40") << "1B 40";
    QTest::newRow("packed lower case") << QByteArray("1b40") << "1B 40";
    QTest::newRow("commas") << QByteArray("1,2,3") << "01 02 03";
    QTest::newRow("odd count") << QByteArray("ABC") << "AB 0C";
    QTest::newRow("0x prefix") << QByteArray("0x1B") << "00 1B";
    QTest::newRow("digit before separator") << QByteArray("12 345") << "12 34 05";
    QTest::newRow("three digits") << QByteArray("1B4") << "1B 04";
    QTest::newRow("leading non-digit") << QByteArray("G1") << "01";
    QTest::newRow("single digit") << QByteArray("7") << "07";
    QTest::newRow("single non-digit") << QByteArray("G") << "";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("line breaks") << QByteArray("1B\r\n40\n") << "1B 40";
    QTest::newRow("only separators") << QByteArray("  ,;\t") << "";
    QTest::newRow("non-ASCII bytes") << QByteArray(
                                            "\xe4\xbd\xa0"
                                            "0A")
                                     << "0A";
}

void RawSendTest::hexParser() {
    QFETCH(QByteArray, text);
    QFETCH(QString, bytes);
    QCOMPARE(hexPairs(hexParse(text)), bytes);
}

void RawSendTest::decimalParser_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("spaces") << "27 64 10"
                            << "1B 40 0A";
    QTest::newRow("brackets and commas") << "[27,64,10]"
                                         << "1B 40 0A";
    QTest::newRow("a line break joins") << "27\n64"
                                        << "00";
    QTest::newRow("trailing line break") << "27 64\n"
                                         << "1B 40";
    QTest::newRow("low 8 bits") << "256 257"
                                << "00 01";
    QTest::newRow("negative") << "-1"
                              << "FF";
    QTest::newRow("not decimal") << "0x10 a5"
                                 << "00 00";
    QTest::newRow("beyond 32 bits") << "4294967296"
                                    << "00";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only separators") << " ,, [] "
                                     << "";
    QTest::newRow("signed plus") << "+65"
                                 << "41";
}

void RawSendTest::decimalParser() {
    QFETCH(QString, text);
    QFETCH(QString, bytes);
    QCOMPARE(hexPairs(decTextToBytes(text)), bytes);
}

void RawSendTest::wideText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("empty") << ""
                           << "00 00";
    QTest::newRow("ASCII") << "A\n"
                           << "41 00 0A 00 00 00";
    QTest::newRow("Chinese") << "你"
                             << "60 4F 00 00";
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U0001F600") << "3D D8 00 DE 00 00";
}

void RawSendTest::wideText() {
    QFETCH(QString, text);
    QFETCH(QString, bytes);
    QCOMPARE(hexPairs(toWideCharBytes(text)), bytes);
}

void RawSendTest::fileData() {
    QTemporaryDir dir;
    QVERIFY(readFileData(dir.filePath("missing.bin")).isEmpty());
    const QString path = dir.filePath("cmd.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("line\r\n\0end", 10));
    f.close();
    // Bytes as stored: no line-end conversion, zero bytes kept.
    QCOMPARE(readFileData(path), QByteArray("line\r\n\0end", 10));
}

void RawSendTest::sendCommandText_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("hex") << "radioButtonHexSend"
                         << "1B 40 0A"
                         << "1B 40 0A";
    QTest::newRow("hex empty") << "radioButtonHexSend"
                               << ""
                               << "";
    QTest::newRow("decimal") << "radioButtonDecSend"
                             << "[27,64,10]"
                             << "1B 40 0A";
    QTest::newRow("UTF-8") << "radioButtonUtf8Send"
                           << "A\n"
                           << "41 0A";
    QTest::newRow("UTF-8 Chinese") << "radioButtonUtf8Send"
                                   << "你"
                                   << "E4 BD A0";
    QTest::newRow("GBK") << "radioButtonGbkSend"
                         << "你好"
                         << "C4 E3 BA C3";
    QTest::newRow("local") << "radioButtonAsciiSend"
                           << "AB\n"
                           << "41 42 0A";
}

void RawSendTest::sendCommandText() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    QFETCH(QString, radio);
    QFETCH(QString, text);
    QFETCH(QString, bytes);
    if (radio == "radioButtonGbkSend" && !QTextCodec::codecForName("GBK"))
        QSKIP("no GBK codec in this Qt");
    FilePortWindow port;
    QVERIFY(port.w->portHandle);
    ModalAnswerer answerer;
    port.w->findChild<QRadioButton*>(radio)->setChecked(true);
    port.w->ui->plainTextEditSendCmd->setPlainText(text);
    QTest::mouseClick(port.w->ui->btnSendCmd, Qt::LeftButton);
    QVERIFY(answerer.messageBoxes.isEmpty());
    QCOMPARE(hexPairs(port.closeAndRead()), bytes);
}

void RawSendTest::sendWithoutPortWarns() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    ModalAnswerer answerer;
    w->ui->plainTextEditSendCmd->setPlainText("1B 40");
    QTest::mouseClick(w->ui->btnSendCmd, Qt::LeftButton);
    QCOMPARE(answerer.messageBoxes, QStringList{warningBox("Warning", "Write failed")});
    // The JSON tab's send reports the same way.
    QVERIFY(QMetaObject::invokeMethod(w.get(), "on_btnPrintJsonSample_clicked"));
    QCOMPARE(answerer.messageBoxes.size(), 2);
}

void RawSendTest::sendCommandFiles() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    FilePortWindow port;
    QVERIFY(port.w->portHandle);
    ModalAnswerer answerer;
    const QString cmd = port.dir.filePath("three.bin");
    QFile f(cmd);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x1b\x40\r\n\0", 5));
    f.close();
    // The path field's surrounding spaces are not part of the path.
    port.w->ui->lineEditFile3->setText("  " + cmd + "   ");
    QTest::mouseClick(port.w->ui->btnSendFile3, Qt::LeftButton);
    // A file that cannot be read sends nothing, silently.
    port.w->ui->lineEditFile5->setText(port.dir.filePath("missing.bin"));
    QTest::mouseClick(port.w->ui->btnSendFile5, Qt::LeftButton);
    QTest::mouseClick(port.w->ui->btnSendFile1, Qt::LeftButton);
    QVERIFY(answerer.messageBoxes.isEmpty());
    QCOMPARE(port.closeAndRead(), QByteArray("\x1b\x40\r\n\0", 5));
}

QTEST_MAIN(RawSendTest)
#include "test_raw_send.moc"
