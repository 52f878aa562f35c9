#include "MonoImage.h"

#include <QColor>

QImage toPrinterMono(const QImage& image) {
    QImage mono = image.convertToFormat(QImage::Format_Mono);
    if (mono.isNull() || mono.colorCount() != 2) return mono;
    const QRgb index0 = mono.color(0);
    const QRgb index1 = mono.color(1);
    if (qGray(index1) > qGray(index0)) {
        // Flip the indices and the table together: the picture stays the same, the bits
        // now mark the dark dots.
        mono.invertPixels();
        mono.setColorTable({index1, index0});
    }
    return mono;
}
