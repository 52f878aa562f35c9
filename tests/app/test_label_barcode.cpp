// The label-barcode tab: the Code 128 values and module counts that centre each barcode,
// and the exact label command text the tab sends.

#include <QLineEdit>
#include <QTextCodec>
#include <QtTest>
#include <climits>
#include <cstring>

#include "AppTestSupport.h"
#include "MemoryPortWindow.h"
#include "YbApi.h"
#include "functions/LabelBarcode.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::closedHandle;
using tessuro::test::MemoryPortWindow;
using tessuro::test::ModalAnswerer;
using tessuro::test::warningBox;
using tessuro::test::writeFailedBoxes;

namespace {

// Caption bytes that every TEXT line built by labelText prints under its barcode; defaultLabel
// checks their GBK reading when that codec exists.
const QByteArray kCaption("\xCC\xF5\xD0\xCE\xC2\xEB");

// The values up to the end marker, or "error" when the text cannot be encoded.
QList<int> code128Values(const QByteArray& text) {
    // The copy gets text.size() + 10 zero bytes after the text, so any read by the encoder past
    // the given length finds zeros.
    QByteArray copy = text;
    copy.append(QByteArray(text.size() + 10, '\0'));
    // 0xFF fills the output so the loop below can tell written cells from untouched ones. The 2n +
    // 10 cells leave room for the start, checksum, stop and code switches: "1" needs 5 of its 12
    // cells.
    QByteArray values(2 * text.size() + 10, '\xFF');
    // A nonzero return is reported as the one-value list {-1}, which differs from every expected
    // list in code128_data.
    if (encodeCode128Values(copy.constData(), reinterpret_cast<unsigned char*>(values.data()),
                            text.size()) != 0)
        return {-1};
    QList<int> out;
    // The list ends at the first cell still holding 0xFF: for "12" the encoder writes 105, 12, 14,
    // 106 and leaves the fifth cell untouched, so four values come back.
    for (char v : values) {
        if (uchar(v) == 0xFF) break;
        out << uchar(v);
    }
    return out;
}

// The command text for a label of width x height mm (108 x 15 unless given) with the given
// columns (x positions).
QByteArray labelText(const QByteArray& content, const QList<int>& columns, int labels = 2,
                     int width = 108, int height = 15) {
    // The fixed head is the SIZE line, the counter @1 starting at 1, CLS, and @1 set to the
    // content, so each BARCODE line can print it by name.
    QByteArray text = "SIZE " + QByteArray::number(width) + " mm, " + QByteArray::number(height) +
                      " mm\r\nSET COUNTER @1 1\r\nCLS\r\n@1=\"" + content + "\"\r\n";
    // Heights are in dots at 8 per mm: a 15 mm label is 120 dots, so the bar is 32 dots tall and
    // the caption sits at y 78; for 20 mm they are 72 and 118.
    const QByteArray bar = QByteArray::number(height * 8 - 88);
    const QByteArray caption = QByteArray::number(height * 8 - 42);
    // Each column gets one BARCODE line and one caption TEXT line at the column's x, with the
    // barcode at y 16.
    for (int x : columns) {
        text += "BARCODE " + QByteArray::number(x) + ",16,\"128\"," + bar + ",1,0,2,4,@1\r\n";
        text += "TEXT " + QByteArray::number(x) + "," + caption + ",\"TSS24.BF2\",0,1,1,\"" +
                kCaption + "\"\r\n";
    }
    // The PRINT line carries the label count field; its second number is 1 in every expected text.
    return text + "PRINT " + QByteArray::number(labels) + ",1\r\n";
}

// The parameters follow the tab's fields in order: width, height, count per row, interval,
// content, then label count, so columnCounts passes fields[4] last.
void setFields(Ui::Widget* ui, const QString& w, const QString& h, const QString& n,
               const QString& gap, const QString& content, const QString& count) {
    ui->lineEditBarcodeLabelTabPaperWidth->setText(w);
    ui->lineEditBarcodeLabelTabPaperHeight->setText(h);
    ui->lineEditBarcodeLabelTabBarcodeCountPerRow->setText(n);
    ui->lineEditBarcodeLabelTabBarcodeInterval->setText(gap);
    ui->lineEditBarcodeLabelTabBarcodeContent->setText(content);
    ui->lineEditBarcodeLabelTabBarcodeCount->setText(count);
}

}  // namespace

// The encoder tests call the Code 128 functions directly. defaultLabel, columnCounts and the rest
// click the print button on a window whose port writes into memory, then compare what port.take()
// returns.
class LabelBarcodeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void code128_data();
    void code128();
    void code128RefusesNonAscii();
    void code128CharValues_data();
    void code128CharValues();
    void defaultLabel();
    void columnCounts_data();
    void columnCounts();
    void textBeyondTheBufferIsNotSent();
    void failedWriteWarns();

private:
    // Built once by initTestCase for columnCounts; it stays null when InPrivateNetwork is false.
    std::unique_ptr<Widget> shared;
};

void LabelBarcodeTest::initTestCase() {
    // The column cases set every field they use and share one window.
    if (tessuro::test::InPrivateNetwork(nullptr)) shared = tessuro::test::makeWindow();
}

// Destroys the shared window at the end of the test case rather than with the test object.
void LabelBarcodeTest::cleanupTestCase() {
    shared.reset();
}

void LabelBarcodeTest::code128_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("modules");
    // Each list holds the start symbol, the data values, the checksum and the stop 106. The
    // checksum is the start value plus each data value times its position, modulo 103. Modules are
    // 11 per value plus 13 for the stop: "two digits" gives (105 + 12) mod 103 = 14 and 3 × 11 +
    // 13 = 46.
    QTest::newRow("the default content")
        << QByteArray("111111000001") << QList<int>{105, 11, 11, 11, 0, 0, 1, 74, 106} << 101;
    // Empty text starts in set A (103) with checksum 103 mod 103 = 0, giving 2 × 11 + 13 = 35
    // modules.
    QTest::newRow("empty") << QByteArray() << QList<int>{103, 0, 106} << 35;
    // A lone digit starts in set C and switches to set B (100) for its value 17: the checksum is
    // 105 + 100 + 2 × 17 = 239, and 239 mod 103 = 33.
    QTest::newRow("one digit") << QByteArray("1") << QList<int>{105, 100, 17, 33, 106} << 57;
    QTest::newRow("two digits") << QByteArray("12") << QList<int>{105, 12, 14, 106} << 46;
    QTest::newRow("three digits") << QByteArray("123") << QList<int>{105, 12, 100, 19, 65, 106}
                                  << 68;
    // With an odd run after a letter, the first digit stays in set B as 17 and the other four go
    // as the pairs 23 and 45 after the switch 99; the checksum is 785 mod 103 = 64.
    QTest::newRow("odd digit run after a letter")
        << QByteArray("A12345") << QList<int>{104, 33, 17, 99, 23, 45, 64, 106} << 90;
    QTest::newRow("even digit run after a letter")
        << QByteArray("A1234") << QList<int>{104, 33, 99, 12, 34, 95, 106} << 79;
    QTest::newRow("shift in set B") << QByteArray(
                                           "a\x01"
                                           "b")
                                    << QList<int>{104, 65, 98, 65, 66, 0, 106} << 79;
    QTest::newRow("shift in set A") << QByteArray(
                                           "\x01"
                                           "a\x02")
                                    << QList<int>{103, 65, 98, 65, 66, 102, 106} << 79;
    QTest::newRow("set A to set B") << QByteArray(
                                           "\x01"
                                           "ab")
                                    << QList<int>{103, 65, 100, 65, 66, 3, 106} << 79;
    QTest::newRow("digits then a control byte")
        << QByteArray("1234\x01") << QList<int>{105, 12, 34, 100, 101, 65, 81, 106} << 90;
    QTest::newRow("set C to set A")
        << QByteArray("1234\x01\x02") << QList<int>{105, 12, 34, 101, 65, 66, 48, 106} << 90;
    // Only two digits before a control byte stay in set A throughout: 103 + 17 + 2 × 18 + 3 × 65 =
    // 351, and 351 mod 103 = 42.
    QTest::newRow("short digits before a control byte")
        << QByteArray("12\x01") << QList<int>{103, 17, 18, 65, 42, 106} << 68;
}

void LabelBarcodeTest::code128() {
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, values);
    QFETCH(int, modules);
    QCOMPARE(code128Values(text), values);
    // code128ModuleCount gets no length, only the NUL-terminated data of the same text.
    QCOMPARE(code128ModuleCount(text.constData()), modules);
}

void LabelBarcodeTest::code128RefusesNonAscii() {
    // "é" takes two bytes in UTF-8, so the three-byte text has bytes above 0x7F.
    const QByteArray text = QString("aé").toUtf8();
    unsigned char values[16];
    // The 0xAA fill shows that a refused text leaves the output buffer unwritten.
    std::memset(values, 0xAA, sizeof values);
    QCOMPARE(encodeCode128Values(text.constData(), values, text.size()), -1);
    for (unsigned char v : values)
        QCOMPARE(int(v), 0xAA);  // untouched
    // A text that cannot be encoded measures 0 modules, which is the BarcodeWidthDots:0 of the
    // non-ASCII row in columnCounts.
    QCOMPARE(code128ModuleCount(text.constData()), 0);
    // Only the first length bytes count.
    QCOMPARE(encodeCode128Values(text.constData(), values, 1), 0);
}

// The expected values follow c + 64 below 32 and c - 32 from 32 up: 31 gives 95, DEL (127) gives
// 95, 0x80 gives 96 and 0x87 gives 0x67. code128CharValues checks each one for all three sets.
void LabelBarcodeTest::code128CharValues_data() {
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("value");
    QTest::newRow("NUL") << 0 << 64;
    QTest::newRow("unit separator") << 31 << 95;
    QTest::newRow("space") << 32 << 0;
    QTest::newRow("DEL") << 0x7F << 95;
    QTest::newRow("FNC3") << 0x80 << 96;
    QTest::newRow("last function") << 0x86 << 102;
    QTest::newRow("beyond") << 0x87 << 0x67;
}

void LabelBarcodeTest::code128CharValues() {
    QFETCH(int, c);
    QFETCH(int, value);
    for (int set = 0; set < 3; ++set)
        QCOMPARE(code128CharValue(set, c), value);
}

// The fields hold their defaults, and the debug line and the columns follow from them. (108 - 2 ×
// 3) / 4 = 25 mm gives 200 dots per column. The 101-module content at 2 dots per module is 202
// dots, so the first barcode starts at (200 - 202) / 2 = -1 and the rest follow in steps of 200 +
// 16 = 216.
void LabelBarcodeTest::defaultLabel() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    MemoryPortWindow port;
    ModalAnswerer answerer;
    Ui::Widget* ui = port.w->ui;
    QCOMPARE(ui->lineEditBarcodeLabelTabPaperWidth->text(), QString("108"));
    QCOMPARE(ui->lineEditBarcodeLabelTabPaperHeight->text(), QString("15"));
    QCOMPARE(ui->lineEditBarcodeLabelTabBarcodeCountPerRow->text(), QString("4"));
    QCOMPARE(ui->lineEditBarcodeLabelTabBarcodeInterval->text(), QString("2"));
    QCOMPARE(ui->lineEditBarcodeLabelTabBarcodeContent->text(), QString("111111000001"));
    QCOMPARE(ui->lineEditBarcodeLabelTabBarcodeCount->text(), QString("2"));
    // ignoreMessage also fails the test if this debug line is never printed.
    QTest::ignoreMessage(QtDebugMsg, "nSubPaperWidthDots:200 BarcodeWidthDots:202");
    // The tab is not shown in the shipped selection, but its button still works.
    QTest::mouseClick(ui->btnBarcodeLabelTabPrintBarcode, Qt::LeftButton);
    QCOMPARE(port.take(), labelText("111111000001", {-1, 215, 431, 647}));
    // The default label must open no dialog at all.
    QVERIFY(answerer.messageBoxes.isEmpty());
    if (QTextCodec* gbk = QTextCodec::codecForName("GBK"))
        QCOMPARE(gbk->toUnicode(kCaption), QString("条形码"));
}

void LabelBarcodeTest::columnCounts_data() {
    QTest::addColumn<QStringList>("fields");  // width, height, count per row, gap, labels
    QTest::addColumn<QString>("content");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("debug");
    // Rows built with fields change only the count per row; the gap stays 2 mm and the label count
    // 2.
    auto fields = [](const QString& n) { return QStringList{"108", "15", n, "2", "2"}; };
    QTest::newRow("no columns") << fields("0") << "111111000001" << labelText("111111000001", {})
                                << "nSubPaperWidthDots:0 BarcodeWidthDots:202";
    // A negative count still yields a width in the debug line, (108 + 2 × 4) / -3 truncating to
    // -38 mm or -304 dots, but no column is drawn.
    QTest::newRow("negative count")
        << fields("-3") << "111111000001" << labelText("111111000001", {})
        << "nSubPaperWidthDots:-304 BarcodeWidthDots:202";
    // A count that is not a number reads as 0, as in the "no columns" row; the content "1" is 57
    // modules, 114 dots.
    QTest::newRow("not a number") << fields("many") << "1" << labelText("1", {})
                                  << "nSubPaperWidthDots:0 BarcodeWidthDots:114";
    // A content that cannot be encoded measures 0: each barcode starts mid-column.
    QTest::newRow("non-ASCII content")
        << fields("2") << "é" << labelText(QByteArray("\xC3\xA9"), {212, 652})
        << "nSubPaperWidthDots:424 BarcodeWidthDots:0";
    // One column spans the whole 108 mm, 864 dots. The empty content's 35 modules make 70 dots, so
    // x = (864 - 70) / 2 = 397.
    QTest::newRow("one column") << fields("1") << "" << labelText("", {397})
                                << "nSubPaperWidthDots:864 BarcodeWidthDots:70";
    // Every field a value of its own, so that a field read in place of another shows:
    // columns of (80 - 2 x 5) / 3 = 23 mm, 28 mm apart.
    QTest::newRow("every field its own value") << QStringList{"80", "20", "3", "5", "7"} << "1"
                                               << labelText("1", {35, 259, 483}, 7, 80, 20)
                                               << "nSubPaperWidthDots:184 BarcodeWidthDots:114";
}

void LabelBarcodeTest::columnCounts() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    QFETCH(QStringList, fields);
    QFETCH(QString, content);
    QFETCH(QByteArray, text);
    QFETCH(QString, debug);
    // Every row reuses the one shared window, so each row sets all six fields before clicking.
    MemoryPortWindow port(shared.get());
    ModalAnswerer answerer;
    setFields(port.w->ui, fields[0], fields[1], fields[2], fields[3], content, fields[4]);
    QTest::ignoreMessage(QtDebugMsg, qPrintable(debug));
    QTest::mouseClick(port.w->ui->btnBarcodeLabelTabPrintBarcode, Qt::LeftButton);
    QCOMPARE(port.take(), text);
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void LabelBarcodeTest::textBeyondTheBufferIsNotSent() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    MemoryPortWindow port;
    ModalAnswerer answerer;
    Ui::Widget* ui = port.w->ui;
    // Without columns the text is its fixed lines and the content: 1999 characters fit.
    const int room = 1999 - labelText("", {}).size();
    const QByteArray fits(room, '7');
    setFields(ui, "108", "15", "0", "2", QString::fromLatin1(fits), "2");
    QTest::mouseClick(ui->btnBarcodeLabelTabPrintBarcode, Qt::LeftButton);
    QCOMPARE(port.take(), labelText(fits, {}));
    QVERIFY(answerer.messageBoxes.isEmpty());

    // One character more than room makes the text 2000 characters: nothing is sent and a single
    // warning box opens.
    ui->lineEditBarcodeLabelTabBarcodeContent->setText(QString(room + 1, '7'));
    QTest::mouseClick(ui->btnBarcodeLabelTabPrintBarcode, Qt::LeftButton);
    QVERIFY(port.take().isEmpty());
    QCOMPARE(answerer.messageBoxes, QStringList{warningBox("Warning", "Label commands too long")});

    // Many columns, and values whose products leave 32 bits: refused as well, promptly.
    setFields(ui, "108", "15", "30", "2", "1", "2");
    // This thirty-column click's output is taken together with the next click's at port.take()
    // below, so both must send nothing.
    QTest::mouseClick(ui->btnBarcodeLabelTabPrintBarcode, Qt::LeftButton);
    // Every field at INT_MAX is refused as well.
    const QString max = QString::number(INT_MAX);
    setFields(ui, max, max, max, max, "1", max);
    QTest::mouseClick(ui->btnBarcodeLabelTabPrintBarcode, Qt::LeftButton);
    QVERIFY(port.take().isEmpty());
    // Three boxes: the overlong content, the thirty columns and the INT_MAX fields.
    QCOMPARE(answerer.messageBoxes.size(), 3);
    // A label with the largest sizes but few columns still goes out whole.
    setFields(ui, max, max, "1", max, "1", max);
    // One column at INT_MAX sizes goes out whole and opens no new box; the bar height 2147483647 ×
    // 8 - 88 = 17179869088 shows the sizes are not cut to 32 bits.
    QTest::mouseClick(ui->btnBarcodeLabelTabPrintBarcode, Qt::LeftButton);
    const QByteArray sent = port.take();
    QVERIFY(sent.startsWith("SIZE 2147483647 mm, 2147483647 mm\r\n"));
    QVERIFY(sent.contains(",16,\"128\",17179869088,1,0,2,4,@1\r\n"));
    QVERIFY(sent.endsWith("PRINT 2147483647,1\r\n"));
    QCOMPARE(answerer.messageBoxes.size(), 3);
}

void LabelBarcodeTest::failedWriteWarns() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    MemoryPortWindow port(100);  // the default label does not fit
    ModalAnswerer answerer;
    // On the first click the 100-byte port has too little room, so nothing is written.
    QTest::mouseClick(port.w->ui->btnBarcodeLabelTabPrintBarcode, Qt::LeftButton);
    QVERIFY(port.take().isEmpty());
    void* open = port.w->portHandle;
    // The second click runs with no handle and the third with a closed one; each of the three
    // failures opens one write-failed box.
    port.w->portHandle = nullptr;
    QTest::mouseClick(port.w->ui->btnBarcodeLabelTabPrintBarcode, Qt::LeftButton);
    port.w->portHandle = closedHandle();
    QTest::mouseClick(port.w->ui->btnBarcodeLabelTabPrintBarcode, Qt::LeftButton);
    // Gives the window back the handle the port opened.
    port.w->portHandle = open;
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(3));
}

QTEST_MAIN(LabelBarcodeTest)
#include "test_label_barcode.moc"
