// Raw sending from the Cmd and File tabs, the text-to-byte parsers and the wide text.

#include <QFileDialog>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "AppTestSupport.h"
#include "MemoryPortWindow.h"
#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::chooseFile;
using tessuro::test::fileBytes;
using tessuro::test::hexPairs;
using tessuro::test::makeWindow;
using tessuro::test::MemoryPortWindow;
using tessuro::test::ModalAnswerer;
using tessuro::test::warningBox;

namespace {

QByteArray hexParse(const QByteArray& text) {
    // One byte larger than the text, since a text of n characters yields at most n bytes; the fill
    // marks the bytes the parser did not write.
    QByteArray out(text.size() + 1, '\x55');
    const int n = hexTextToBytes(text.constData(), text.size(), out.data());
    // A negative count, or one beyond the text's length, returns "overrun", whose bytes match no
    // expected row.
    if (n < 0 || n > text.size()) return "overrun";
    return out.left(n);
}

// A window whose port is a file; the bytes that arrive are read after it is closed.
struct FilePortWindow {
    // Members are built in declaration order, so the temporary folder exists before w; the file is
    // opened as the port once path is set.
    FilePortWindow() : w(makeWindow()) {
        path = dir.filePath("port.bin");
        w->portHandle = YbPort_OpenFile(path.toLocal8Bit().constData());
    }
    // The file is read only after the handle is closed, and nulling portHandle keeps the window
    // from using the closed handle.
    QByteArray closeAndRead() {
        YbPort_Close(w->portHandle);
        w->portHandle = nullptr;
        return fileBytes(path);
    }
    // Declared first so it is destroyed last, after the window and its port are gone.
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
    void commandFileChoosers();
};

void RawSendTest::hexParser_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("spaced") << QByteArray("1B 40") << "1B 40";
    QTest::newRow("packed lower case") << QByteArray("1b40") << "1B 40";
    // Commas separate, and a lone digit before a separator or the end becomes a byte of its own.
    QTest::newRow("commas") << QByteArray("1,2,3") << "01 02 03";
    QTest::newRow("odd count") << QByteArray("ABC") << "AB 0C";
    // x is not a hex digit, so the 0 before it stands alone and gives 00.
    QTest::newRow("0x prefix") << QByteArray("0x1B") << "00 1B";
    // Digits pair from the left within a run: 345 gives 34, then the lone 5 gives 05.
    QTest::newRow("digit before separator") << QByteArray("12 345") << "12 34 05";
    QTest::newRow("three digits") << QByteArray("1B4") << "1B 04";
    // A non-hex character only separates; it never becomes a byte.
    QTest::newRow("leading non-digit") << QByteArray("G1") << "01";
    QTest::newRow("single digit") << QByteArray("7") << "07";
    QTest::newRow("single non-digit") << QByteArray("G") << "";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("line breaks") << QByteArray("1B\r\n40\n") << "1B 40";
    QTest::newRow("only separators") << QByteArray("  ,;\t") << "";
    // The three UTF-8 bytes of 你 are skipped like any other non-hex character.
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
    // Each decimal token becomes one byte, so 27 64 10 is 1B 40 0A.
    QTest::newRow("spaces") << "27 64 10"
                            << "1B 40 0A";
    QTest::newRow("brackets and commas") << "[27,64,10]"
                                         << "1B 40 0A";
    // A line break between numbers is not a separator: 27\n64 is one token that is not a number
    // and gives 00, while a trailing line break adds nothing.
    QTest::newRow("a line break joins") << "27\n64"
                                        << "00";
    QTest::newRow("trailing line break") << "27 64\n"
                                         << "1B 40";
    // Only the low 8 bits are kept, so 256 gives 00 and 257 gives 01.
    QTest::newRow("low 8 bits") << "256 257"
                                << "00 01";
    // -1 keeps its low 8 bits, FF.
    QTest::newRow("negative") << "-1"
                              << "FF";
    // A token that is not decimal gives 00 instead of being skipped.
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
    // UTF-16 with the low byte first and a two-byte zero terminator, so even empty text gives 00
    // 00.
    QTest::newRow("empty") << ""
                           << "00 00";
    QTest::newRow("ASCII") << "A\n"
                           << "41 00 0A 00 00 00";
    // U+4F60 appears low byte first, as 60 4F.
    QTest::newRow("Chinese") << "你"
                             << "60 4F 00 00";
    // U+1F600 becomes the surrogate pair D83D DE00, each unit low byte first.
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U0001F600") << "3D D8 00 DE 00 00";
}

void RawSendTest::wideText() {
    QFETCH(QString, text);
    QFETCH(QString, bytes);
    QCOMPARE(hexPairs(toWideCharBytes(text)), bytes);
}

void RawSendTest::fileData() {
    QTemporaryDir dir;
    // A missing file gives empty data rather than an error.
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
    // UTF-8 sends the text's own line end and adds none of its own.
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
    // Skips the GBK row when this Qt has no GBK codec, rather than failing it.
    if (radio == "radioButtonGbkSend" && !QTextCodec::codecForName("GBK"))
        QSKIP("no GBK codec in this Qt");
    // The file port keeps exactly the bytes sent, which are read back after closing.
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
    MemoryPortWindow port;
    Ui::Widget* ui = port.w->ui;
    ModalAnswerer answerer;
    QTemporaryDir dir;
    QLineEdit* const edits[] = {ui->lineEditFile1, ui->lineEditFile2, ui->lineEditFile3,
                                ui->lineEditFile4, ui->lineEditFile5};
    QPushButton* const buttons[] = {ui->btnSendFile1, ui->btnSendFile2, ui->btnSendFile3,
                                    ui->btnSendFile4, ui->btnSendFile5};
    // A file of its own in every field, each of another length, so that a button sending
    // another field's file shows.
    QByteArray contents[5];
    for (int i = 0; i < 5; ++i) {
        // Each file holds five fixed bytes, CR LF and a zero among them, then i+1 copies of digit
        // i+1, so lengths run from 6 to 10 and the digit names the field.
        contents[i] = QByteArray("\x1b\x40\r\n\0", 5) + QByteArray(i + 1, char('1' + i));
        const QString path = dir.filePath(QString("cmd%1.bin").arg(i + 1));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents[i]);
        f.close();
        edits[i]->setText(path);
    }
    // The path field's surrounding spaces are not part of the path.
    edits[2]->setText("  " + edits[2]->text() + "   ");
    // Clicked out of order, so a button that sent a neighbouring field's file, or the previous
    // click's file, would show.
    for (int n : {3, 1, 5, 2, 4}) {
        QTest::mouseClick(buttons[n - 1], Qt::LeftButton);
        // take() yields only this click's bytes, which must equal the file of the button's own
        // field.
        QVERIFY2(port.take() == contents[n - 1], qPrintable(buttons[n - 1]->objectName()));
    }
    // A file that cannot be read sends nothing, silently, while its neighbours hold files.
    edits[4]->setText(dir.filePath("missing.bin"));
    QTest::mouseClick(ui->btnSendFile5, Qt::LeftButton);
    QVERIFY(port.take().isEmpty());
    QTest::mouseClick(ui->btnSendFile4, Qt::LeftButton);
    QCOMPARE(port.take(), contents[3]);
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void RawSendTest::commandFileChoosers() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    w->show();
    QTemporaryDir dir;
    QLineEdit* const edits[] = {w->ui->lineEditFile1, w->ui->lineEditFile2, w->ui->lineEditFile3,
                                w->ui->lineEditFile4, w->ui->lineEditFile5};
    QPushButton* const buttons[] = {w->ui->btnSelectFile1, w->ui->btnSelectFile2,
                                    w->ui->btnSelectFile3, w->ui->btnSelectFile4,
                                    w->ui->btnSelectFile5};
    // Each field starts with a file in a folder of its own; each button opens its dialog
    // there and puts the chosen file into its own field only.
    auto makeFile = [&dir](const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) ? path : QString();
    };
    QStringList fields;
    for (int i = 0; i < 5; ++i) {
        fields << makeFile(QString("start%1/cmd.bin").arg(i + 1));
        QVERIFY(!fields.last().isEmpty());
        edits[i]->setText(fields.last());
    }
    // Clicked out of field order, so a button writing into another field would show.
    for (int n : {2, 4, 1, 5, 3}) {
        const QString chosen = makeFile(QString("chosen%1/cmd.prn").arg(n));
        QVERIFY(!chosen.isEmpty());
        QString startFolder;
        // chooseFile's handler answers the dialog by selecting chosen.
        const ModalAnswerer::Handler choose = chooseFile(chosen);
        {
            // Scoped so the answerer is gone before the checks; it notes the dialog's start
            // folder, then lets the chooser answer.
            ModalAnswerer answerer([&](QWidget* modal) {
                if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                    startFolder = dialog->directory().absolutePath();
                choose(modal);
            });
            QTest::mouseClick(buttons[n - 1], Qt::LeftButton);
            // Exactly one dialog opens per click.
            QCOMPARE(answerer.dialogs.size(), 1);
        }
        const QString button = buttons[n - 1]->objectName();
        // The dialog must open in the folder of the file the field held at the click.
        QVERIFY2(startFolder == QFileInfo(fields[n - 1]).absolutePath(), qPrintable(button));
        // Only this field's expected path changes; the loop then checks all five fields, so a
        // neighbour that changed would fail.
        fields[n - 1] = chosen;
        for (int i = 0; i < 5; ++i)
            QVERIFY2(edits[i]->text() == fields[i],
                     qPrintable(button + " left " + edits[i]->objectName() + " with " +
                                edits[i]->text()));
    }
}

QTEST_MAIN(RawSendTest)
#include "test_raw_send.moc"
