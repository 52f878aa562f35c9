#pragma once
// Picture preparation of the Image tab and of the user-character tab.

#include <QImage>
#include <QString>

// The picture at path, scaled to width x height when its size differs, composited over
// white when it has an alpha channel, as 8-bit grey; a null image when it does not load,
// a size is 0 or less, or the grey conversion fails.
QImage prepareRasterImage(const QString& path, int width, int height);

// Every pixel over white, opaque: each colour becomes trunc(c * a + (1 - a) * 255) with
// a = alpha / 255.
QImage compositeOverWhite(const QImage& image);

// The picture scaled to 24 x 24 as one bit per pixel, leftmost pixel in the high bit and
// a set bit for a dark pixel; a null image when it does not load.
QImage prepareUserKanjiImage(const QString& path);
