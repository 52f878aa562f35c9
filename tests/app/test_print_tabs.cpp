// The Text, Barcode and QRCode tabs: the exact command stream of each print on a memory
// port, and the warning when the closing paper command fails.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include "AppTestSupport.h"
#include "MemoryPortWindow.h"
#include "YbApi.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::closedHandle;
using tessuro::test::hex;
using tessuro::test::hexPairs;
using tessuro::test::MemoryPortWindow;
using tessuro::test::ModalAnswerer;
using tessuro::test::warningBox;
using tessuro::test::writeFailedBoxes;

namespace {

// The alignment of every paragraph of the editor.
QList<Qt::Alignment> blockAlignments(QTextEdit* edit) {
    QList<Qt::Alignment> alignments;
    // Walks the document's blocks from the first until next() gives an invalid block, one entry
    // per paragraph, so "one\ntwo\nthree" yields three alignments.
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        alignments << b.blockFormat().alignment();
    return alignments;
}

}  // namespace

// Cases that pass shared.get() reuse one window across rows and cases, so a control left over from
// an earlier row keeps its value unless the row sets it again.
class PrintTabsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void textPrint_data();
    void textPrint();
    void alignmentRadiosAlignTheEditorOnly();
    void barcodeTypes_data();
    void barcodeTypes();
    void barcodeContentAsTyped();
    void barcodeBeyondItsLengthByte_data();
    void barcodeBeyondItsLengthByte();
    void qrCode_data();
    void qrCode();
    void onlyTheClosingFeedDecides_data();
    void onlyTheClosingFeedDecides();
    void withoutPortEachPrintWarnsOnce_data();
    void withoutPortEachPrintWarnsOnce();

private:
    // Built in initTestCase only when InPrivateNetwork(nullptr) is true, so otherwise it stays
    // null; cleanupTestCase releases it after the last case.
    std::unique_ptr<Widget> shared;
};

void PrintTabsTest::initTestCase() {
    // Building a window takes a while: the cases that set every control they use share one.
    if (tessuro::test::InPrivateNetwork(nullptr)) shared = tessuro::test::makeWindow();
}

void PrintTabsTest::cleanupTestCase() {
    shared.reset();
}

void PrintTabsTest::init() {
    // Runs before every case and every data row, so the private-network requirement applies to
    // each case, including those that never touch the shared window.
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
}

void PrintTabsTest::textPrint_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("bytes");
    // Alignment, kanji mode, UTF-8, the text with its line end, then feed or cut.
    QTest::newRow("empty left, feed")
        << ""
        << "rbTextAlignmentLeft" << false << "1B 61 00 1C 26 1B 39 01 0A 1B 64 03";
    // Centre puts 01 in the alignment command, 你好 goes out as its six UTF-8 bytes, and with cut
    // checked the print ends with 1D 56 42 00 instead of the 1B 64 03 feed.
    QTest::newRow("Chinese centred, cut")
        << "你好"
        << "rbTextAlignmentCenter" << true
        << "1B 61 01 1C 26 1B 39 01 E4 BD A0 E5 A5 BD 0A 1D 56 42 00";
    // A text that already ends in a line end gets no second 0A: AB plus a newline gives 41 42 0A,
    // the same single 0A that the empty text gets on its own.
    QTest::newRow("line end kept, right")
        << "AB\n"
        << "rbTextAlignmentRight" << false << "1B 61 02 1C 26 1B 39 01 41 42 0A 1B 64 03";
    // The inner newline goes out as 0A and a closing 0A follows B, so two lines give two 0A bytes.
    QTest::newRow("two lines") << "A\nB"
                               << "rbTextAlignmentLeft" << true
                               << "1B 61 00 1C 26 1B 39 01 41 0A 42 0A 1D 56 42 00";
    // U+1F600 is a surrogate pair inside the QString but goes out as one four-byte UTF-8 sequence,
    // not as two separately encoded halves.
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U0001F600") << "rbTextAlignmentLeft"
                                     << false << "1B 61 00 1C 26 1B 39 01 F0 9F 98 80 0A 1B 64 03";
}

void PrintTabsTest::textPrint() {
    QFETCH(QString, text);
    QFETCH(QString, radio);
    QFETCH(bool, cut);
    QFETCH(QString, bytes);
    // The whole stream is compared, so nothing may be written before the alignment command or
    // after the closing feed or cut.
    MemoryPortWindow port(shared.get());
    // Created before the click so that every box the print shows is recorded; an empty list means
    // the print reported no failure.
    ModalAnswerer answerer;
    port.w->ui->textEdit->setPlainText(text);
    // The radio is looked up by the object name given in the row.
    port.w->findChild<QRadioButton*>(radio)->setChecked(true);
    // Set on every row because the shared window keeps the previous row's choice.
    port.w->ui->checkBoxTextPrintOptionCutPaper->setChecked(cut);
    QTest::mouseClick(port.w->ui->btnPrintText, Qt::LeftButton);
    QCOMPARE(hexPairs(port.take()), bytes);
    QVERIFY(answerer.messageBoxes.isEmpty());
}

// Builds a window of its own, so the editor alignment it leaves behind reaches no other case.
void PrintTabsTest::alignmentRadiosAlignTheEditorOnly() {
    MemoryPortWindow port;
    Ui::Widget* ui = port.w->ui;
    ui->textEdit->setPlainText("one\ntwo\nthree");
    // Centre is expected as AlignHCenter | AlignVCenter, which is the value of Qt::AlignCenter.
    const struct {
        QRadioButton* radio;
        Qt::Alignment alignment;
    } clicks[] = {{ui->rbTextAlignmentRight, Qt::AlignRight},
                  {ui->rbTextAlignmentCenter, Qt::AlignHCenter | Qt::AlignVCenter},
                  {ui->rbTextAlignmentLeft, Qt::AlignLeft}};
    // Every paragraph must take the alignment, not only the one that holds the cursor.
    for (const auto& click : clicks) {
        QTest::mouseClick(click.radio, Qt::LeftButton);
        QVERIFY(click.radio->isChecked());
        QCOMPARE(blockAlignments(ui->textEdit),
                 (QList<Qt::Alignment>{click.alignment, click.alignment, click.alignment}));
    }
    // The print follows the radios, not the editor's formatting.
    QTest::mouseClick(ui->rbTextAlignmentCenter, Qt::LeftButton);
    // setChecked emits toggled but not clicked, so the radio turns to Right while the editor, as
    // the last check shows, stays centred.
    ui->rbTextAlignmentRight->setChecked(true);
    QTest::mouseClick(ui->btnPrintText, Qt::LeftButton);
    // Alignment byte 02 comes from the Right radio, even though every paragraph of the editor is
    // centred.
    QVERIFY(port.take().startsWith(hex("1B 61 02")));
    QCOMPARE(blockAlignments(ui->textEdit).first(), Qt::AlignHCenter | Qt::AlignVCenter);
}

void PrintTabsTest::barcodeTypes_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sample");
    // Samples and names follow the combo box's item order, so row i selects item i.
    const char* samples[] = {"12345678901", "123456",   "123456789012", "1234567",  "39",
                             "25",          "A123456A", "93",           "NO.123456"};
    const char* names[] = {"UPC-A", "UPC-E",   "EAN13",  "EAN8",   "CODE39",
                           "ITF",   "CODEBAR", "CODE93", "CODE128"};
    // Nine rows, one for each entry of the two arrays.
    for (int i = 0; i < 9; ++i)
        QTest::newRow(names[i]) << i << names[i] << samples[i];
}

void PrintTabsTest::barcodeTypes() {
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, sample);
    MemoryPortWindow port(shared.get());
    Ui::Widget* ui = port.w->ui;
    ModalAnswerer answerer;
    // Whatever was typed gives way to the chosen type's sample.
    ui->cbxBarcodeType->setCurrentIndex(index == 0 ? 1 : 0);
    ui->lineEditBarcode->setText("typed");
    ui->cbxBarcodeType->setCurrentIndex(index);
    QCOMPARE(ui->cbxBarcodeType->currentText(), name);
    QCOMPARE(ui->lineEditBarcode->text(), sample);
    QTest::mouseClick(ui->btnPrintBarcode, Qt::LeftButton);
    // Unit width "2" (the preselected item), height 60, font 0, text below, the symbol.
    const QByteArray data = sample.toLatin1();
    QByteArray expected = hex("1D 77 02 1D 68 3C 1D 66 00 1D 48 02 1D 6B");
    // The type byte is 'A' plus the item index: 41 for UPC-A up to 49 for CODE128.
    expected += char(65 + index);
    // A single length byte counts the sample's bytes, so UPC-A's 11 digits give 0B.
    expected += char(data.size());
    expected += data;
    expected += hex("1B 64 03");
    // Both sides are compared as hex pairs so that a mismatch prints readable bytes.
    QCOMPARE(hexPairs(port.take()), hexPairs(expected));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void PrintTabsTest::barcodeContentAsTyped() {
    MemoryPortWindow port;
    Ui::Widget* ui = port.w->ui;
    ui->cbxBarcodeType->setCurrentIndex(8);
    // Unit width item 5 gives 06, one more than the index, just as item 1 gives 02 in the length
    // test.
    ui->cbxBarcodeUnitWidth->setCurrentIndex(5);
    // é is two UTF-8 bytes, C3 A9, so the six characters make the length byte 07.
    ui->lineEditBarcode->setText("No.1 é");  // no check of the characters here
    QTest::mouseClick(ui->btnPrintBarcode, Qt::LeftButton);
    QCOMPARE(hexPairs(port.take()),
             "1D 77 06 1D 68 3C 1D 66 00 1D 48 02 1D 6B 49 07 4E 6F 2E 31 20 C3 A9 1B 64 03");
    // No type chosen: the content empties.
    ui->cbxBarcodeType->setCurrentIndex(-1);
    QVERIFY(ui->lineEditBarcode->text().isEmpty());
}

void PrintTabsTest::barcodeBeyondItsLengthByte_data() {
    // The length travels in one byte: 255 is FF, while 256 would wrap to 00.
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<int>("boxes");
    QTest::newRow("255 bytes, sent whole")
        << 255 << "1D 6B 49 FF " + QString("41 ").repeated(255) << 0;
    // The printer would print 0 bytes as a barcode and the rest as text.
    QTest::newRow("256 bytes, refused") << 256 << QString() << 1;
}

void PrintTabsTest::barcodeBeyondItsLengthByte() {
    QFETCH(int, length);
    QFETCH(QString, barcode);
    QFETCH(int, boxes);
    MemoryPortWindow port(shared.get());
    ModalAnswerer answerer;
    Ui::Widget* ui = port.w->ui;
    ui->cbxBarcodeType->setCurrentIndex(8);
    ui->cbxBarcodeUnitWidth->setCurrentIndex(1);
    // Each A is one byte, so length is also the barcode's byte count.
    ui->lineEditBarcode->setText(QString(length, 'A'));
    QTest::mouseClick(ui->btnPrintBarcode, Qt::LeftButton);
    // The refused row leaves out only the 1D 6B symbol command; width, height, font, text position
    // and the closing feed are still written.
    QCOMPARE(hexPairs(port.take()), "1D 77 02 1D 68 3C 1D 66 00 1D 48 02 " + barcode + "1B 64 03");
    // A single write-failed box reports the refused barcode, and the accepted one shows none.
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(boxes));
}

void PrintTabsTest::qrCode_data() {
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<int>("levelIndex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bytes");
    // Size item n sends n+1 after 31 43 (01, 08 and 04 in these rows), level item n sends 30 plus
    // n after 31 45, and the store command's length byte is the data's byte count plus 3: AB gives
    // 05, 你 gives 06.
    QTest::newRow("first items") << 0 << 0 << "AB"
                                 << "1D 28 6B 03 00 31 43 01 1D 28 6B 03 00 31 45 30 "
                                    "1D 28 6B 05 00 31 50 30 41 42 1D 28 6B 03 00 31 51 30 "
                                    "1B 64 03";
    QTest::newRow("last items, UTF-8") << 7 << 3 << "你"
                                       << "1D 28 6B 03 00 31 43 08 1D 28 6B 03 00 31 45 33 "
                                          "1D 28 6B 06 00 31 50 30 E4 BD A0 "
                                          "1D 28 6B 03 00 31 51 30 1B 64 03";
    // Empty text still sends the store command, with length 03 and no data, followed by the print
    // command.
    QTest::newRow("level M, empty") << 3 << 1 << ""
                                    << "1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 31 "
                                       "1D 28 6B 03 00 31 50 30 1D 28 6B 03 00 31 51 30 "
                                       "1B 64 03";
}

void PrintTabsTest::qrCode() {
    QFETCH(int, sizeIndex);
    QFETCH(int, levelIndex);
    QFETCH(QString, text);
    QFETCH(QString, bytes);
    MemoryPortWindow port(shared.get());
    ModalAnswerer answerer;
    port.w->ui->cbxQRCodeUnitWidth->setCurrentIndex(sizeIndex);
    port.w->ui->cbxQRCodeErrorCorrectionLevel->setCurrentIndex(levelIndex);
    port.w->ui->plainTextEditQRCode->setPlainText(text);
    QTest::mouseClick(port.w->ui->btnPrintQRCode, Qt::LeftButton);
    QCOMPARE(hexPairs(port.take()), bytes);
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void PrintTabsTest::onlyTheClosingFeedDecides_data() {
    // Capacity 11 is the 8 bytes of settings plus the 3-byte feed: the 101-byte text is dropped,
    // yet no box appears, because only a failure of the closing feed is reported.
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<int>("boxes");
    // The settings take 8 bytes; the text (101 bytes) never fits.
    QTest::newRow("text lost, feed written") << 11 << "1B 61 00 1C 26 1B 39 01 1B 64 03" << 0;
    // Capacity 10 leaves two free bytes after the settings, too few for the three-byte feed; both
    // rows show that the port keeps none of a write that does not fit.
    QTest::newRow("feed lost") << 10 << "1B 61 00 1C 26 1B 39 01" << 1;
}

void PrintTabsTest::onlyTheClosingFeedDecides() {
    QFETCH(int, capacity);
    QFETCH(QString, bytes);
    QFETCH(int, boxes);
    MemoryPortWindow port(shared.get(), capacity);
    ModalAnswerer answerer;
    port.w->ui->textEdit->setPlainText(QString(100, 'x'));
    // With cut unchecked the print closes with the three-byte feed that the capacities are sized
    // for.
    port.w->ui->checkBoxTextPrintOptionCutPaper->setChecked(false);
    QTest::mouseClick(port.w->ui->btnPrintText, Qt::LeftButton);
    QCOMPARE(hexPairs(port.take()), bytes);
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(boxes));
}

void PrintTabsTest::withoutPortEachPrintWarnsOnce_data() {
    QTest::addColumn<bool>("closed");
    QTest::newRow("null handle") << false;
    QTest::newRow("closed handle") << true;
}

void PrintTabsTest::withoutPortEachPrintWarnsOnce() {
    QFETCH(bool, closed);
    auto w = tessuro::test::makeWindow();
    // A null handle and a closed one must give the same warnings.
    w->portHandle = closed ? closedHandle() : nullptr;
    ModalAnswerer answerer;
    // Cut is checked, yet the text print shows one box, not one for each failed write.
    w->ui->checkBoxTextPrintOptionCutPaper->setChecked(true);
    QTest::mouseClick(w->ui->btnPrintText, Qt::LeftButton);
    QCOMPARE(answerer.messageBoxes, QStringList{warningBox("Warning", "Write failed")});
    QTest::mouseClick(w->ui->btnPrintBarcode, Qt::LeftButton);
    QTest::mouseClick(w->ui->btnPrintQRCode, Qt::LeftButton);
    // Barcode and QR code each add exactly one box, three in all.
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(3));
    w->portHandle = nullptr;
}

QTEST_MAIN(PrintTabsTest)
#include "test_print_tabs.moc"
