// The Image tab (a picture as a raster image in one of four command forms, and the hidden
// measure of what the JBIG form saves) and the user-character tab (a 24 x 24 picture
// defined under a two-byte code and printed after a caption).

#include "ImageTabs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>
#include <climits>

#include "MonoImage.h"
#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

const char* const kImageFilter = "Image File(*.bmp *.jpg *.png)";
// The widest picture proposed: 72 mm of an 80 mm receipt at 8 dots per millimetre.
const int kMaxProposedWidth = 576;
const int kJbigMeasureCapacity = 1048576;

int byteCount(const QImage& image) {
    return static_cast<int>(std::min<qsizetype>(image.sizeInBytes(), INT_MAX));
}

// The code of lineEditImageKanjiCode split into its two bytes.
void kanjiCodeBytes(const QString& text, int* c1, int* c2) {
    const qlonglong code = text.toLongLong(nullptr, 16);
    *c1 = static_cast<int>((code >> 8) & 0xFF);
    *c2 = static_cast<int>(code & 0xFF);
}

}  // namespace

QImage compositeOverWhite(const QImage& image) {
    // Pixels are read and written as plain A, R, G, B: a palette or premultiplied format
    // would not hold the composited colours.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            const double a = qAlpha(p) / 255.0;
            auto over = [a](int c) { return static_cast<int>(c * a + (1.0 - a) * 255.0) & 0xFF; };
            out.setPixel(x, y, qRgba(over(qRed(p)), over(qGreen(p)), over(qBlue(p)), 255));
        }
    }
    return out;
}

QImage prepareRasterImage(const QString& path, int width, int height) {
    QImage image(path);
    if (image.isNull() || width <= 0 || height <= 0) return QImage();
    if (image.width() != width || image.height() != height)
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (image.hasAlphaChannel()) image = compositeOverWhite(image);
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QImage prepareUserKanjiImage(const QString& path) {
    QImage image(path);
    if (image.isNull()) return QImage();
    // A picture that already was one bit deep keeps its own palette, in which index 0
    // may be black (a 1-bit PNG); the printer takes a set bit as black.
    return toPrinterMono(image.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void Widget::on_btnSelectImageFile_clicked() {
    const QString path = QFileDialog::getOpenFileName(this, "Select Image", QString(),
                                                      QString::fromLatin1(kImageFilter));
    if (path.isEmpty()) return;
    ui->lineEditImageFile->setText(path);
    const QImage image(path);
    qint64 w = image.width();
    qint64 h = image.height();
    if (w > kMaxProposedWidth) {
        h = h * kMaxProposedWidth / w;
        w = kMaxProposedWidth;
    }
    ui->lineEditImagePrintWidth->setText(QString::asprintf("%d", static_cast<int>(w)));
    ui->lineEditImagePrintHeight->setText(QString::asprintf("%d", static_cast<int>(h)));
}

void Widget::on_btnPrintImage_clicked() {
    const QImage image = prepareRasterImage(
        ui->lineEditImageFile->text(), ui->lineEditImagePrintWidth->text().toInt(nullptr, 10),
        ui->lineEditImagePrintHeight->text().toInt(nullptr, 10));
    if (image.isNull()) return;
    const int method = ui->cbxImageBinarizationMethod->currentIndex();
    const int form = ui->cbxImageCmdConversionMethod->currentIndex();
    const int band = ui->lineEditImagePrintBankHeight->text().toInt(nullptr, 10);

    const unsigned char* bits = image.constBits();
    const int w = image.width();
    const int h = image.height();
    const int bpl = image.bytesPerLine();
    // Every command is sent whatever became of the one before; the print has failed when
    // any of them failed (an image cut short by a time-out is followed by a feed and a
    // beep that go out), and the box says so once.
    bool ok = false;
    if (form >= StandardRasterCmd && form <= CompressRasterCmd2) {
        const bool rastered = YbPos_PrintCompressedRasterImage(
            portHandle, bits, byteCount(image), w, h, bpl, band, Gray8, method, form);
        const bool fed = YbPos_FeedLines(portHandle, 3);
        const bool beeped = YbPos_Beep(portHandle, 1, 300);
        ok = rastered && fed && beeped;
    } else if (form == 3) {  // a label page as large as the picture, one copy
        const bool begun = YbLabel_PageBegin(portHandle, 0, 0, w, h, 0);
        const bool drawn =
            YbLabel_DrawImage(portHandle, 0, 0, bits, byteCount(image), w, h, bpl, Gray8, method);
        const bool ended = YbLabel_PageEnd(portHandle);
        const bool printed = YbLabel_PagePrint(portHandle, 1);
        const bool beeped = YbPos_Beep(portHandle, 1, 300);
        ok = begun && drawn && ended && printed && beeped;
    }
    if (!ok) showWriteFailedBox();
    YbPort_Flush(portHandle);
}

void Widget::on_btnCaculateCompressionRatio_clicked() {
    const QImage image = prepareRasterImage(
        ui->lineEditImageFile->text(), ui->lineEditImagePrintWidth->text().toInt(nullptr, 10),
        ui->lineEditImagePrintHeight->text().toInt(nullptr, 10));
    if (image.isNull()) return;
    const int method = ui->cbxImageBinarizationMethod->currentIndex();
    const int band = ui->lineEditImagePrintBankHeight->text().toInt(nullptr, 10);

    // Both forms are rendered into memory only; the open port gets nothing.
    int plain = 0;
    int jbig = 0;
    if (void* m = YbPort_OpenMemory(kJbigMeasureCapacity)) {
        auto measure = [&](int form) {
            YbPort_ResetMemory(m);
            YbPos_PrintCompressedRasterImage(m, image.constBits(), byteCount(image), image.width(),
                                             image.height(), image.bytesPerLine(), band, Gray8,
                                             method, form);
            return YbPort_GetMemoryLength(m);
        };
        plain = measure(StandardRasterCmd);
        jbig = measure(CompressRasterCmd2);
        YbPort_Close(m);
    }

    QString text = QString("不使用压缩算法时，指令总大小：") + QString::asprintf("%d", plain) +
                   "\r\n" + "使用JBIG压缩算法时，指令总大小：" + QString::asprintf("%d", jbig) +
                   "\r\n" + "压缩比：";
    // Nothing written without compression (no memory, or a command beyond the memory
    // block) leaves no ratio to compute.
    if (plain > 0) {
        const unsigned ratio = static_cast<unsigned>(jbig) * 100u / static_cast<unsigned>(plain);
        text += QString::asprintf("%d%%", static_cast<int>(ratio));
    } else {
        text += "-";
    }
    text += "\r\n";
    QMessageBox::information(nullptr, QString(), text);
}

void Widget::on_btnSelectUserKanjiImage_clicked() {
    const QString path = QFileDialog::getOpenFileName(this, "Select Image", QString(),
                                                      QString::fromLatin1(kImageFilter));
    if (!path.isEmpty()) ui->lineEditUserKanjiImage->setText(path);
}

void Widget::on_btnSetUserKanjiImage_clicked() {
    int c1 = 0;
    int c2 = 0;
    kanjiCodeBytes(ui->lineEditImageKanjiCode->text(), &c1, &c2);
    const QImage image = prepareUserKanjiImage(ui->lineEditUserKanjiImage->text());
    if (image.isNull()) return;
    const int ok = YbPos_SetUserKanjiImage(portHandle, c1, c2, image.constBits(), byteCount(image),
                                           24, 24, image.bytesPerLine(), Mono1Msb);
    if (!ok) showWriteFailedBox();
    YbPort_Flush(portHandle);
}

void Widget::on_btnPrintUserKanjiImage_clicked() {
    int c1 = 0;
    int c2 = 0;
    kanjiCodeBytes(ui->lineEditImageKanjiCode->text(), &c1, &c2);
    // The character, then four line ends; a first byte of 0 ends the text at once.
    const char text[11] = {static_cast<char>(c1),
                           static_cast<char>(c2),
                           '\r',
                           '\n',
                           '\r',
                           '\n',
                           '\r',
                           '\n',
                           '\r',
                           '\n',
                           '\0'};

    YbPos_EnableKanjiMode(portHandle);
    YbPos_SetTextEncoding(portHandle, 0);
    YbPos_PrintTextGbk(portHandle, u"这是用户自定义汉字字型：");
    const int ok = YbPos_PrintText(portHandle, text);
    if (!ok) showWriteFailedBox();
    YbPort_Flush(portHandle);
}
