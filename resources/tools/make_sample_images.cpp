// Draws the sample pictures that the program embeds. Run once after a change and commit
// the results; the build only embeds them.
//
//   g++ -std=c++17 -fPIC make_sample_images.cpp -o make_sample_images
//       $(pkg-config --cflags --libs Qt5Gui)        (one command line)
//   QT_QPA_PLATFORM=offscreen ./make_sample_images ..
//
// The argument is the resources folder.

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>
#include <cstdio>

namespace {

// One bit per pixel with index 0 black and index 1 white, which the PNG writer stores as
// 1-bit grey and the BMP writer as a 1-bit palette.
QImage toMono(const QImage& rgb) {
    QImage mono = rgb.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    QImage out(mono.size(), QImage::Format_Mono);
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    out.fill(0);  // also the row padding, which the BMP writer stores as it is
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            out.setPixel(x, y, qGray(mono.pixel(x, y)) > 127 ? 1 : 0);
    return out;
}

QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// 384 x 558: a print-head test card with a frame, rulers, a checkerboard, stripes of
// falling width, concentric circles and a dithered-looking dot field.
QImage testCard() {
    QImage img = canvas(384, 558);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 4));
    p.drawRect(2, 2, 379, 553);
    p.setPen(QPen(Qt::black, 1));
    for (int x = 8; x < 376; x += 8)
        p.drawLine(x, 6, x, (x % 64 == 0) ? 22 : 14);
    for (int y = 8; y < 550; y += 8)
        p.drawLine(6, y, (y % 64 == 0) ? 22 : 14, y);
    // Checkerboard of 16-dot squares.
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 20; ++col)
            if ((row + col) % 2 == 0) p.fillRect(32 + col * 16, 32 + row * 16, 16, 16, Qt::black);
    // Vertical stripes, 8 dots down to 1 dot wide.
    int x = 32;
    for (int w = 8; w >= 1; --w) {
        for (int k = 0; k < 3; ++k) {
            p.fillRect(x, 144, w, 80, Qt::black);
            x += 2 * w;
        }
        x += 6;
    }
    // Concentric rings.
    p.setBrush(Qt::NoBrush);
    for (int r = 8; r <= 96; r += 12) {
        p.setPen(QPen(Qt::black, 5));
        p.drawEllipse(QPointF(192, 344), r, r);
    }
    // Diagonals crossing the lower field.
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(32, 456, 352, 536);
    p.drawLine(32, 536, 352, 456);
    // A field of dots whose density grows from left to right.
    for (int gy = 0; gy < 8; ++gy)
        for (int gx = 0; gx < 40; ++gx)
            if ((gx * 7 + gy * 13) % 40 < gx)
                p.fillRect(32 + gx * 8, 240 + gy * 4, 3, 3, Qt::black);
    p.end();
    return toMono(img);
}

// 160 x 160: a parking sign, a bold "P" in a rounded square frame.
QImage logo() {
    QImage img = canvas(160, 160);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 12));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 8, 144, 144), 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(48, 34, 20, 92);
    // The bowl: a thick ring closed on the stem.
    QPainterPath bowl;
    bowl.addRoundedRect(QRectF(48, 34, 66, 56), 28, 28);
    bowl.addRoundedRect(QRectF(68, 52, 28, 20), 10, 10);
    bowl.setFillRule(Qt::OddEvenFill);
    p.drawPath(bowl);
    p.end();
    return toMono(img);
}

// 24 x 24: a square glyph of a field divided in four, in the style of a 24-dot character.
QImage glyph() {
    QImage img = canvas(24, 24);
    QPainter p(&img);
    p.fillRect(2, 2, 20, 2, Qt::black);
    p.fillRect(2, 20, 20, 2, Qt::black);
    p.fillRect(2, 2, 2, 20, Qt::black);
    p.fillRect(20, 2, 2, 20, Qt::black);
    p.fillRect(11, 2, 2, 20, Qt::black);
    p.fillRect(2, 11, 20, 2, Qt::black);
    p.end();
    return toMono(img);
}

// 32 x 32 with alpha: a dark grey arrow pointing down, for the combo-box drop-down.
QImage downArrow() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 80, 80));
    p.drawPolygon(QPolygonF({QPointF(6, 11), QPointF(26, 11), QPointF(16, 23)}));
    p.end();
    return img;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= static_cast<quint8>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void appendBigEndian(QByteArray& out, quint32 v) {
    out.append(static_cast<char>(v >> 24));
    out.append(static_cast<char>(v >> 16));
    out.append(static_cast<char>(v >> 8));
    out.append(static_cast<char>(v));
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& body) {
    appendBigEndian(out, static_cast<quint32>(body.size()));
    QByteArray typed = QByteArray(type) + body;
    out.append(typed);
    appendBigEndian(out, crc32(typed));
}

// Qt's PNG writer stores a 1-bit image as a palette image; this one writes 1-bit grey
// (colour type 0, bit depth 1), where a set bit is white.
bool saveGreyPng1(const QImage& mono, const QString& path) {
    QByteArray header;
    appendBigEndian(header, static_cast<quint32>(mono.width()));
    appendBigEndian(header, static_cast<quint32>(mono.height()));
    header.append(char(1)).append(char(0)).append(char(0)).append(char(0)).append(char(0));
    QByteArray raw;
    const int rowBytes = (mono.width() + 7) / 8;
    for (int y = 0; y < mono.height(); ++y) {
        raw.append(char(0));  // filter type None
        raw.append(reinterpret_cast<const char*>(mono.constScanLine(y)), rowBytes);
    }
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", qCompress(raw, 9).mid(4));  // qCompress prefixes the length
    appendChunk(png, "IEND", QByteArray());
    return writeFile(path, png);
}

void appendLittleEndian(QByteArray& out, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(static_cast<char>(v >> (8 * i)));
}

// A 1-bit BMP with a black and white palette. Qt's writer fills the row padding of 1-bit
// images with whatever its buffer holds, so the files would differ from run to run.
bool saveBmp1(const QImage& mono, const QString& path) {
    const int rowBytes = (mono.width() + 7) / 8;
    const int stride = (rowBytes + 3) / 4 * 4;
    const quint32 dataOffset = 14 + 40 + 8;
    const quint32 dataSize = static_cast<quint32>(stride * mono.height());
    QByteArray bmp("BM");
    appendLittleEndian(bmp, dataOffset + dataSize, 4);
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, dataOffset, 4);
    appendLittleEndian(bmp, 40, 4);  // BITMAPINFOHEADER
    appendLittleEndian(bmp, static_cast<quint32>(mono.width()), 4);
    appendLittleEndian(bmp, static_cast<quint32>(mono.height()), 4);  // rows bottom-up
    appendLittleEndian(bmp, 1, 2);                                    // planes
    appendLittleEndian(bmp, 1, 2);                                    // bits per pixel
    appendLittleEndian(bmp, 0, 4);                                    // no compression
    appendLittleEndian(bmp, dataSize, 4);
    appendLittleEndian(bmp, 3780, 4);  // 96 dots per inch
    appendLittleEndian(bmp, 3780, 4);
    appendLittleEndian(bmp, 2, 4);
    appendLittleEndian(bmp, 2, 4);
    appendLittleEndian(bmp, 0x00000000, 4);  // index 0 black
    appendLittleEndian(bmp, 0x00FFFFFF, 4);  // index 1 white
    for (int y = mono.height() - 1; y >= 0; --y) {
        bmp.append(reinterpret_cast<const char*>(mono.constScanLine(y)), rowBytes);
        bmp.append(QByteArray(stride - rowBytes, '\0'));
    }
    return writeFile(path, bmp);
}

bool save(const QImage& img, const QString& path, const char* format) {
    if (img.save(path, format)) return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    bool ok = saveGreyPng1(testCard(), dir + "/RasterImage/blackwhite.png");
    ok = saveBmp1(logo(), dir + "/RasterImage/logo_02.bmp") && ok;
    ok = saveBmp1(glyph(), dir + "/UserKanji24x24/3.bmp") && ok;
    ok = save(downArrow(), dir + "/icons/downarrow.png", "PNG") && ok;
    return ok ? 0 : 1;
}
