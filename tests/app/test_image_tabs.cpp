// The Image tab (proposed size, preparation, the four command forms, the compression
// measure) and the user-character tab, on pictures of the test's own.

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <vector>

#include "AppTestSupport.h"
#include "MemoryPortWindow.h"
#include "YbApi.h"
#include "functions/ImageTabs.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::chooseFile;
using tessuro::test::closedHandle;
using tessuro::test::fileDialog;
using tessuro::test::hex;
using tessuro::test::hexPairs;
using tessuro::test::informationBox;
using tessuro::test::MemoryPortWindow;
using tessuro::test::ModalAnswerer;
using tessuro::test::writeFailedBoxes;

namespace {

// 32 x 4, rows: all black; all white; the left half black; every other pixel black.
const char* const kPatternRows = "FF FF FF FF 00 00 00 00 FF FF 00 00 AA AA AA AA";

bool patternDot(int x, int y) {
    switch (y) {
        case 0:
            return true;
        case 1:
            return false;
        case 2:
            return x < 16;
        default:
            return x % 2 == 0;
    }
}

QImage patternImage() {
    QImage image(32, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixel(x, y, patternDot(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// The pattern as the 8-bit grey the tab hands to the library.
std::vector<unsigned char> patternGrey() {
    std::vector<unsigned char> grey(32 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 32; ++x)
            grey[y * 32 + x] = patternDot(x, y) ? 0 : 255;
    return grey;
}

// The library's raster command for the grey pattern, rendered on a port of its own.
QByteArray referenceRaster(int band, int method, int form) {
    std::vector<unsigned char> grey = patternGrey();
    void* m = YbPort_OpenMemory(1 << 16);
    YbPos_PrintCompressedRasterImage(m, grey.data(), int(grey.size()), 32, 4, 32, band, Gray8,
                                     method, form);
    QByteArray bytes(YbPort_GetMemoryBuffer(m), YbPort_GetMemoryLength(m));
    YbPort_Close(m);
    return bytes;
}

// A picture of five greys in diagonal stripes: every row differs from the one above it,
// and from itself shifted by a pixel or two, as a wrong row stride would read it.
int stripeGrey(int x, int y) {
    return ((x * 3 + y * 7) % 5) * 60;
}

QImage stripedImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(stripeGrey(x, y), stripeGrey(x, y), stripeGrey(x, y)));
    return image;
}

// What the tab sends for the prepared grey pixels at 8 bits per pixel (bytes per line as
// given), in the given command form, rendered on a port of its own.
QByteArray referenceImageCommands(const unsigned char* grey, int bytes, int width, int height,
                                  int bytesPerLine, int band, int method, int form) {
    void* m = YbPort_OpenMemory(1 << 20);
    if (form == 3) {
        YbLabel_PageBegin(m, 0, 0, width, height, 0);
        YbLabel_DrawImage(m, 0, 0, grey, bytes, width, height, bytesPerLine, Gray8, method);
        YbLabel_PageEnd(m);
        YbLabel_PagePrint(m, 1);
    } else {
        YbPos_PrintCompressedRasterImage(m, grey, bytes, width, height, bytesPerLine, band, Gray8,
                                         method, form);
        YbPos_FeedLines(m, 3);
    }
    YbPos_Beep(m, 1, 300);
    QByteArray out(YbPort_GetMemoryBuffer(m), YbPort_GetMemoryLength(m));
    YbPort_Close(m);
    return out;
}

// The stripes laid out with rows of width + 3 bytes, the padding black: a reader that
// took the padding for dots, or a row for another, would print something else.
QByteArray stripedReference(int width, int height, int band, int method, int form) {
    const int stride = width + 3;
    std::vector<unsigned char> grey(std::size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey[std::size_t(y) * stride + x] = (unsigned char)stripeGrey(x, y);
    return referenceImageCommands(grey.data(), int(grey.size()), width, height, stride, band,
                                  method, form);
}

// The 72 column bytes of a 24 x 24 user character: byte 3x + k holds rows 8k to 8k + 7
// of column x, the topmost in bit 7, a dark pixel as a set bit.
QByteArray userKanjiColumns(const QImage& glyph) {
    QByteArray columns(72, '\0');
    for (int x = 0; x < 24; ++x)
        for (int y = 0; y < 24; ++y)
            if (qGray(glyph.pixel(x, y)) < 128)
                columns.data()[3 * x + y / 8] |= char(0x80 >> (y % 8));
    return columns;
}

// A 48 x 48 picture of 2 x 2 blocks: a frame and a cross, in black on white.
QImage largeGlyph() {
    QImage image(48, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const int bx = x / 2, by = y / 2;
            const bool dark = bx == 1 || bx == 22 || by == 1 || by == 22 || bx == 11 || by == 11;
            image.setPixel(x, y, dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }
    return image;
}

}  // namespace

class ImageTabsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void proposedSize_data();
    void proposedSize();
    void alphaIsCompositedOverWhite_data();
    void alphaIsCompositedOverWhite();
    void commandForms_data();
    void commandForms();
    void pictureIsScaledToThePrintSize();
    void pixelsReachTheLibrary_data();
    void pixelsReachTheLibrary();
    void silentEnds_data();
    void silentEnds();
    void anyFailedCommandShowsOneBox();
    void compressionMeasure();
    void compressionMeasureOfPaddedRows();
    void compressionMeasureWithoutPlainSize();
    void userCharacterDefinition_data();
    void userCharacterDefinition();
    void userCharacterCodes_data();
    void userCharacterCodes();
    void userCharacterFileChooser();
    void userCharacterFailures();

private:
    QString save(const QImage& image, const QString& name);
    QTemporaryDir dir;
    std::unique_ptr<Widget> shared;
};

void ImageTabsTest::initTestCase() {
    // Building a window takes a while: the cases that set every control they use share one.
    if (tessuro::test::InPrivateNetwork(nullptr)) shared = tessuro::test::makeWindow();
}

void ImageTabsTest::cleanupTestCase() {
    shared.reset();
}

void ImageTabsTest::init() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
}

QString ImageTabsTest::save(const QImage& image, const QString& name) {
    const QString path = dir.filePath(name);
    if (!image.save(path)) return QString();
    return path;
}

void ImageTabsTest::proposedSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("proposedWidth");
    QTest::addColumn<QString>("proposedHeight");
    QTest::newRow("wider than 576") << 1000 << 500 << "576"
                                    << "288";
    QTest::newRow("exactly 576") << 576 << 900 << "576"
                                 << "900";
    QTest::newRow("narrow") << 100 << 50 << "100"
                            << "50";
    QTest::newRow("height truncated") << 577 << 1 << "576"
                                      << "0";
}

void ImageTabsTest::proposedSize() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, proposedWidth);
    QFETCH(QString, proposedHeight);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = save(image, "picture.png");
    QVERIFY(!path.isEmpty());
    Widget* w = shared.get();
    {
        ModalAnswerer answerer(chooseFile(path));
        QTest::mouseClick(w->ui->btnSelectImageFile, Qt::LeftButton);
        QCOMPARE(answerer.dialogs,
                 QStringList{fileDialog("Select Image", "Image File(*.bmp *.jpg *.png)")});
    }
    QCOMPARE(w->ui->lineEditImageFile->text(), path);
    QCOMPARE(w->ui->lineEditImagePrintWidth->text(), proposedWidth);
    QCOMPARE(w->ui->lineEditImagePrintHeight->text(), proposedHeight);

    // Cancelling changes nothing.
    ModalAnswerer cancel(chooseFile(QString()));
    w->ui->lineEditImagePrintWidth->setText("7");
    QTest::mouseClick(w->ui->btnSelectImageFile, Qt::LeftButton);
    QCOMPARE(w->ui->lineEditImageFile->text(), path);
    QCOMPARE(w->ui->lineEditImagePrintWidth->text(), QString("7"));
}

void ImageTabsTest::alphaIsCompositedOverWhite_data() {
    QTest::addColumn<int>("grey");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("composited");
    QTest::newRow("transparent") << 0 << 0 << 255;
    QTest::newRow("black, alpha 128") << 0 << 128 << 127;
    QTest::newRow("black, alpha 254") << 0 << 254 << 0;
    QTest::newRow("grey 100, alpha 64") << 100 << 64 << 216;
    QTest::newRow("opaque grey") << 100 << 255 << 100;
}

void ImageTabsTest::alphaIsCompositedOverWhite() {
    QFETCH(int, grey);
    QFETCH(int, alpha);
    QFETCH(int, composited);
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(grey, grey, grey, alpha));
    image.setPixel(1, 0, qRgba(0, 0, 0, 255));
    const QString path = save(image, "alpha.png");
    QVERIFY(!path.isEmpty());
    const QImage prepared = prepareRasterImage(path, 2, 1);
    QCOMPARE(prepared.format(), QImage::Format_Grayscale8);
    QCOMPARE(int(prepared.constScanLine(0)[0]), composited);
    QCOMPARE(int(prepared.constScanLine(0)[1]), 0);
    // A palette picture with a transparent entry loads as a palette image: composited the
    // same way, not left black.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(grey, grey, grey, alpha), qRgb(0, 0, 0)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    const QString palette = save(indexed, "palette.png");
    QCOMPARE(QImage(palette).format(), QImage::Format_Indexed8);
    const QImage preparedPalette = prepareRasterImage(palette, 2, 1);
    QCOMPARE(int(preparedPalette.constScanLine(0)[0]), composited);
    QCOMPARE(int(preparedPalette.constScanLine(0)[1]), 0);
}

void ImageTabsTest::commandForms_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QByteArray>("image");
    const QByteArray rows = hex(kPatternRows);
    QTest::newRow("StandardRasterCmd, bands of 3")
        << 0
        << hex("1D 76 30 00 04 00 03 00") + rows.left(12) + hex("1D 76 30 00 04 00 01 00") +
               rows.mid(12);
    QTest::newRow("CompressRasterCmd1, a run-length line per row")
        << 1
        << hex("1F 28 50 03 00 02 FF 04 1F 28 50 03 00 02 00 04 "
               "1F 28 50 05 00 00 FF FF 00 00 1F 28 50 03 00 02 AA 04");
    const QByteArray jbig = referenceRaster(3, Thresholding, CompressRasterCmd2);
    QTest::newRow("CompressRasterCmd2, JBIG bands") << 2 << jbig;
    // A label page as large as the picture at the origin, the bitmap, end, one copy.
    QTest::newRow("LabelRasterCmd") << 3
                                    << hex("1A 5B 01 00 00 00 00 20 00 04 00 00 "
                                           "1A 21 01 00 00 00 00 20 00 04 00 00 00") +
                                           rows + hex("1A 5D 00 1A 4F 01 01");
}

void ImageTabsTest::commandForms() {
    QFETCH(int, form);
    QFETCH(QByteArray, image);
    if (form == 2) {  // two complete BIEs of 3 and 1 rows, each 32 dots wide
        QVERIFY(image.startsWith(hex("1F 28 4A")));
        QCOMPARE(image.mid(5, 3), hex("20 00 03"));
        const int first = (uchar(image[3]) | uchar(image[4]) << 8) + 5;
        QCOMPARE(image.mid(first, 3), hex("1F 28 4A"));
        QCOMPARE(image.mid(first + 5, 3), hex("20 00 01"));
    }
    const QString path = save(patternImage(), "pattern.png");
    MemoryPortWindow port(shared.get());
    Ui::Widget* ui = port.w->ui;
    ModalAnswerer answerer;
    ui->lineEditImageFile->setText(path);
    ui->lineEditImagePrintWidth->setText("32");
    ui->lineEditImagePrintHeight->setText("4");
    ui->lineEditImagePrintBankHeight->setText("3");
    ui->cbxImageBinarizationMethod->setCurrentIndex(Thresholding);
    ui->cbxImageCmdConversionMethod->setCurrentIndex(form);
    QTest::mouseClick(ui->btnPrintImage, Qt::LeftButton);
    // The raster forms feed three lines; every form ends with one beep of 300 ms.
    const QByteArray tail = form == 3 ? hex("1B 42 01 03") : hex("1B 64 03 1B 42 01 03");
    QCOMPARE(hexPairs(port.take()), hexPairs(image + tail));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void ImageTabsTest::pictureIsScaledToThePrintSize() {
    // 16 x 2 with the left half of the top row black, printed at 32 x 4.
    QImage small(16, 2, QImage::Format_RGB32);
    small.fill(Qt::white);
    for (int x = 0; x < 8; ++x)
        small.setPixel(x, 0, qRgb(0, 0, 0));
    MemoryPortWindow port;
    Ui::Widget* ui = port.w->ui;
    ui->lineEditImageFile->setText(save(small, "small.png"));
    ui->lineEditImagePrintWidth->setText("32");
    ui->lineEditImagePrintHeight->setText("4");
    ui->lineEditImagePrintBankHeight->setText("24");
    ui->cbxImageCmdConversionMethod->setCurrentIndex(0);
    QTest::mouseClick(ui->btnPrintImage, Qt::LeftButton);
    QCOMPARE(hexPairs(port.take()),
             "1D 76 30 00 04 00 04 00 FF FF 00 00 FF FF 00 00 00 00 00 00 00 00 00 00 "
             "1B 64 03 1B 42 01 03");
}

void ImageTabsTest::pixelsReachTheLibrary_data() {
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The widths leave padding at the end of each 8-bit row (rows are kept to a multiple
    // of 4 bytes): 30 dots take 32 bytes, 33 take 36, 17 take 20.
    QTest::newRow("Dithering") << int(Dithering) << 0 << 30 << 16;
    QTest::newRow("Thresholding") << int(Thresholding) << 0 << 30 << 16;
    QTest::newRow("ErrorDiffusion") << int(ErrorDiffusion) << 0 << 30 << 16;
    QTest::newRow("run-length, 33 dots") << int(Thresholding) << 1 << 33 << 9;
    QTest::newRow("JBIG, 33 dots") << int(Dithering) << 2 << 33 << 9;
    QTest::newRow("label, 17 dots") << int(ErrorDiffusion) << 3 << 17 << 6;
    QTest::newRow("label, 30 dots") << int(Thresholding) << 3 << 30 << 5;
}

void ImageTabsTest::pixelsReachTheLibrary() {
    QFETCH(int, method);
    QFETCH(int, form);
    QFETCH(int, width);
    QFETCH(int, height);
    const QString path = save(stripedImage(width, height), "stripes.png");
    const QByteArray expected = stripedReference(width, height, 4, method, form);
    // The picture tells the methods apart, and the row stride from the width.
    for (int other : {int(Dithering), int(Thresholding), int(ErrorDiffusion)})
        if (other != method) QVERIFY(stripedReference(width, height, 4, other, form) != expected);
    const QImage prepared = prepareRasterImage(path, width, height);
    QVERIFY(prepared.bytesPerLine() > width);
    QVERIFY(referenceImageCommands(prepared.constBits(), int(prepared.sizeInBytes()), width, height,
                                   width, 4, method, form) != expected);

    MemoryPortWindow port(shared.get());
    Ui::Widget* ui = port.w->ui;
    ModalAnswerer answerer;
    ui->lineEditImageFile->setText(path);
    ui->lineEditImagePrintWidth->setText(QString::number(width));
    ui->lineEditImagePrintHeight->setText(QString::number(height));
    ui->lineEditImagePrintBankHeight->setText("4");
    ui->cbxImageBinarizationMethod->setCurrentIndex(method);
    ui->cbxImageCmdConversionMethod->setCurrentIndex(form);
    QTest::mouseClick(ui->btnPrintImage, Qt::LeftButton);
    QCOMPARE(hexPairs(port.take()), hexPairs(expected));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void ImageTabsTest::silentEnds_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("missing picture") << "missing.png"
                                     << "32"
                                     << "4";
    QTest::newRow("not a picture") << "notes.png"
                                   << "32"
                                   << "4";
    QTest::newRow("width 0") << "pattern.png"
                             << "0"
                             << "4";
    QTest::newRow("negative height") << "pattern.png"
                                     << "32"
                                     << "-4";
    QTest::newRow("height not a number") << "pattern.png"
                                         << "32"
                                         << "abc";
}

void ImageTabsTest::silentEnds() {
    QFETCH(QString, file);
    QFETCH(QString, width);
    QFETCH(QString, height);
    save(patternImage(), "pattern.png");
    QFile notes(dir.filePath("notes.png"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    MemoryPortWindow port(shared.get());
    ModalAnswerer answerer;
    Ui::Widget* ui = port.w->ui;
    ui->lineEditImageFile->setText(dir.filePath(file));
    ui->lineEditImagePrintWidth->setText(width);
    ui->lineEditImagePrintHeight->setText(height);
    QTest::mouseClick(ui->btnPrintImage, Qt::LeftButton);
    QVERIFY(QMetaObject::invokeMethod(port.w, "on_btnCaculateCompressionRatio_clicked"));
    QVERIFY(port.take().isEmpty());
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void ImageTabsTest::anyFailedCommandShowsOneBox() {
    const QString path = save(patternImage(), "pattern.png");
    auto run = [&](void* handle, int form) {
        Widget* w = shared.get();
        w->portHandle = handle;
        w->ui->lineEditImageFile->setText(path);
        w->ui->lineEditImagePrintWidth->setText("32");
        w->ui->lineEditImagePrintHeight->setText("4");
        w->ui->cbxImageCmdConversionMethod->setCurrentIndex(form);
        ModalAnswerer answerer;
        QTest::mouseClick(w->ui->btnPrintImage, Qt::LeftButton);
        w->portHandle = nullptr;
        return answerer.messageBoxes;
    };
    // The image command does not fit, the commands after it do: they are still sent, and
    // the print has failed all the same.
    struct Cut {
        int form;
        int capacity;
        const char* sent;
    };
    const Cut cuts[] = {
        {0, 7, "1B 64 03 1B 42 01 03"},
        {3, 23, "1A 5B 01 00 00 00 00 20 00 04 00 00 1A 5D 00 1A 4F 01 01 1B 42 01 03"},
    };
    for (const Cut& cut : cuts) {
        void* m = YbPort_OpenMemory(cut.capacity);
        QCOMPARE(run(m, cut.form), writeFailedBoxes(1));
        QCOMPARE(hexPairs(QByteArray(YbPort_GetMemoryBuffer(m), YbPort_GetMemoryLength(m))),
                 QString(cut.sent));
        YbPort_Close(m);
    }
    // Every command failing still shows one box.
    QCOMPARE(run(nullptr, 0), writeFailedBoxes(1));
    QCOMPARE(run(nullptr, 3), writeFailedBoxes(1));
    QCOMPARE(run(closedHandle(), 1), writeFailedBoxes(1));
    // No command form chosen: nothing is sent, and the job counts as failed.
    MemoryPortWindow port(shared.get());
    port.w->ui->lineEditImageFile->setText(path);
    port.w->ui->lineEditImagePrintWidth->setText("32");
    port.w->ui->lineEditImagePrintHeight->setText("4");
    port.w->ui->cbxImageCmdConversionMethod->setCurrentIndex(-1);
    ModalAnswerer answerer;
    QTest::mouseClick(port.w->ui->btnPrintImage, Qt::LeftButton);
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(1));
    QVERIFY(port.take().isEmpty());
}

void ImageTabsTest::compressionMeasure() {
    MemoryPortWindow port;
    Ui::Widget* ui = port.w->ui;
    QVERIFY(ui->btnCaculateCompressionRatio->isHidden());
    ui->lineEditImageFile->setText(save(patternImage(), "pattern.png"));
    ui->lineEditImagePrintWidth->setText("32");
    ui->lineEditImagePrintHeight->setText("4");
    ui->lineEditImagePrintBankHeight->setText("3");
    // The command form list is not read.
    ui->cbxImageCmdConversionMethod->setCurrentIndex(3);
    ModalAnswerer answerer;
    QVERIFY(QMetaObject::invokeMethod(port.w, "on_btnCaculateCompressionRatio_clicked"));
    const int jbig = referenceRaster(3, Thresholding, CompressRasterCmd2).size();
    // Plain: 16 bytes of rows and two 8-byte band headers.
    const QString text = QString(
                             "不使用压缩算法时，指令总大小：32\r\n"
                             "使用JBIG压缩算法时，指令总大小：%1\r\n"
                             "压缩比：%2%\r\n")
                             .arg(jbig)
                             .arg(jbig * 100 / 32);
    QCOMPARE(answerer.messageBoxes, QStringList{informationBox(QString(), text)});
    QVERIFY(port.take().isEmpty());  // nothing for the open port
}

void ImageTabsTest::compressionMeasureOfPaddedRows() {
    // 30 dots in rows of 32 bytes: the JBIG size is that of the picture's own rows.
    MemoryPortWindow port(shared.get());
    Ui::Widget* ui = port.w->ui;
    const QString path = save(stripedImage(30, 40), "stripes.png");
    ui->lineEditImageFile->setText(path);
    ui->lineEditImagePrintWidth->setText("30");
    ui->lineEditImagePrintHeight->setText("40");
    ui->lineEditImagePrintBankHeight->setText("24");
    ui->cbxImageBinarizationMethod->setCurrentIndex(Thresholding);
    const QByteArray tail = hex("1B 64 03 1B 42 01 03");
    const int plain = stripedReference(30, 40, 24, Thresholding, 0).size() - tail.size();
    const int jbig = stripedReference(30, 40, 24, Thresholding, 2).size() - tail.size();
    // Read at the width for a stride, the same pixels would compress to another size.
    const QImage prepared = prepareRasterImage(path, 30, 40);
    const int misread = referenceImageCommands(prepared.constBits(), int(prepared.sizeInBytes()),
                                               30, 40, 30, 24, Thresholding, 2)
                            .size() -
                        tail.size();
    QVERIFY(misread != jbig);
    ModalAnswerer answerer;
    QVERIFY(QMetaObject::invokeMethod(port.w, "on_btnCaculateCompressionRatio_clicked"));
    const QString text = QString(
                             "不使用压缩算法时，指令总大小：%1\r\n"
                             "使用JBIG压缩算法时，指令总大小：%2\r\n"
                             "压缩比：%3%\r\n")
                             .arg(plain)
                             .arg(jbig)
                             .arg(jbig * 100 / plain);
    QCOMPARE(answerer.messageBoxes, QStringList{informationBox(QString(), text)});
    QVERIFY(port.take().isEmpty());
}

void ImageTabsTest::compressionMeasureWithoutPlainSize() {
    // 4096 x 2100 dots exceed the measuring block in the plain form (512 x 2100 bytes of
    // rows): no plain size, and no ratio to divide by it.
    MemoryPortWindow port;
    Ui::Widget* ui = port.w->ui;
    ui->lineEditImageFile->setText(save(patternImage(), "pattern.png"));
    ui->lineEditImagePrintWidth->setText("4096");
    ui->lineEditImagePrintHeight->setText("2100");
    ui->lineEditImagePrintBankHeight->setText("255");
    ModalAnswerer answerer;
    QVERIFY(QMetaObject::invokeMethod(port.w, "on_btnCaculateCompressionRatio_clicked"));
    QCOMPARE(answerer.messageBoxes.size(), 1);
    const QString text = answerer.messageBoxes.first();
    QVERIFY2(
        text.startsWith(
            "Information/Ok/|不使用压缩算法时，指令总大小：0\r\n使用JBIG压缩算法时，指令总大小："),
        qPrintable(text));
    QVERIFY2(text.endsWith("\r\n压缩比：-\r\n"), qPrintable(text));
    QVERIFY(!text.contains("指令总大小：0\r\n压缩比"));  // the JBIG form fitted
}

void ImageTabsTest::userCharacterDefinition_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QByteArray>("columns");
    // The shipped sample is a 1-bit BMP: the reader gives it a white-first palette.
    const QString sample = ":/UserKanji24x24/3.bmp";
    const QImage glyph(sample);
    QCOMPARE(glyph.size(), QSize(24, 24));
    const QByteArray columns = userKanjiColumns(glyph);
    QVERIFY(columns.count('\0') < 72 && columns.count('\xFF') < 72);
    QTest::newRow("shipped sample") << sample << columns;
    const QString rgb = save(glyph.convertToFormat(QImage::Format_RGB32), "glyph.png");
    QTest::newRow("the same in colour") << rgb << columns;
    const QImage large = largeGlyph();
    QTest::newRow("scaled from 48 x 48")
        << save(large, "large.png")
        << userKanjiColumns(large.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // A 1-bit PNG keeps its palette when loaded; here index 0 is black, so the set bits
    // of the picture are its light pixels.
    QImage blackFirst = glyph.convertToFormat(QImage::Format_Mono);
    blackFirst.invertPixels();
    blackFirst.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const QString png = save(blackFirst, "black-first.png");
    QCOMPARE(QImage(png).color(0), qRgb(0, 0, 0));
    QTest::newRow("1-bit PNG, black first") << png << columns;
}

void ImageTabsTest::userCharacterDefinition() {
    QFETCH(QString, picture);
    QFETCH(QByteArray, columns);
    MemoryPortWindow port(shared.get());
    ModalAnswerer answerer;
    port.w->ui->lineEditImageKanjiCode->setText("0xFEA1");
    port.w->ui->lineEditUserKanjiImage->setText(picture);
    QTest::mouseClick(port.w->ui->btnSetUserKanjiImage, Qt::LeftButton);
    QCOMPARE(hexPairs(port.take()), hexPairs(hex("1C 32 FE A1") + columns));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void ImageTabsTest::userCharacterCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("0x prefix") << "0xFEA1"
                               << "FE A1";
    QTest::newRow("without prefix") << "fea1"
                                    << "FE A1";
    QTest::newRow("bits 8 to 15 only") << "1FEA1"
                                       << "FE A1";
    QTest::newRow("below 0x100") << "0x41"
                                 << "00 41";
    QTest::newRow("not a number") << "zz"
                                  << "00 00";
}

void ImageTabsTest::userCharacterCodes() {
    QFETCH(QString, code);
    QFETCH(QString, bytes);
    MemoryPortWindow port(shared.get());
    ModalAnswerer answerer;
    port.w->ui->lineEditUserKanjiImage->setText(":/UserKanji24x24/3.bmp");
    port.w->ui->lineEditImageKanjiCode->setText(code);
    QTest::mouseClick(port.w->ui->btnSetUserKanjiImage, Qt::LeftButton);
    QCOMPARE(hexPairs(port.take().mid(2, 2)), bytes);

    QTest::mouseClick(port.w->ui->btnPrintUserKanjiImage, Qt::LeftButton);
    // Kanji mode, GBK, the caption, then the character and four line ends; a first byte
    // of 0 ends the text before it starts.
    QByteArray expected = hex(
        "1C 26 1B 39 00 D5 E2 CA C7 D3 C3 BB A7 D7 D4 B6 A8 D2 E5 BA BA D7 D6 D7 D6 D0 CD A3 BA");
    if (!bytes.startsWith("00")) expected += hex(bytes.toLatin1()) + hex("0D 0A 0D 0A 0D 0A 0D 0A");
    QCOMPARE(hexPairs(port.take()), hexPairs(expected));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void ImageTabsTest::userCharacterFileChooser() {
    auto w = tessuro::test::makeWindow();
    QCOMPARE(w->ui->lineEditUserKanjiImage->text(), QString(":/UserKanji24x24/3.bmp"));
    QCOMPARE(w->ui->lineEditImageKanjiCode->text(), QString("0xFEA1"));
    const QString path = save(largeGlyph(), "chosen.png");
    {
        ModalAnswerer answerer(chooseFile(path));
        QTest::mouseClick(w->ui->btnSelectUserKanjiImage, Qt::LeftButton);
        QCOMPARE(answerer.dialogs,
                 QStringList{fileDialog("Select Image", "Image File(*.bmp *.jpg *.png)")});
    }
    QCOMPARE(w->ui->lineEditUserKanjiImage->text(), path);
    ModalAnswerer cancel(chooseFile(QString()));
    QTest::mouseClick(w->ui->btnSelectUserKanjiImage, Qt::LeftButton);
    QCOMPARE(w->ui->lineEditUserKanjiImage->text(), path);
}

void ImageTabsTest::userCharacterFailures() {
    MemoryPortWindow port;
    ModalAnswerer answerer;
    // A picture that does not load defines nothing, silently.
    port.w->ui->lineEditUserKanjiImage->setText(dir.filePath("missing.bmp"));
    QTest::mouseClick(port.w->ui->btnSetUserKanjiImage, Qt::LeftButton);
    QVERIFY(port.take().isEmpty());
    QVERIFY(answerer.messageBoxes.isEmpty());

    port.w->ui->lineEditUserKanjiImage->setText(":/UserKanji24x24/3.bmp");
    void* open = port.w->portHandle;
    for (void* handle : {static_cast<void*>(nullptr), closedHandle()}) {
        port.w->portHandle = handle;
        QTest::mouseClick(port.w->ui->btnSetUserKanjiImage, Qt::LeftButton);
        QTest::mouseClick(port.w->ui->btnPrintUserKanjiImage, Qt::LeftButton);
    }
    port.w->portHandle = open;
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(4));
}

QTEST_MAIN(ImageTabsTest)
#include "test_image_tabs.moc"
