#pragma once
// 1-bit pictures for the printer's image commands.

#include <QImage>

// The image in QImage::Format_Mono (default conversion flags), with its bits arranged so
// that a set bit is the darker of the two colours, as the printer's 1-bit pixel format
// reads them. Format_Mono bits are colour-table indices, and a picture loaded with black
// at index 0 would otherwise print inverted.
QImage toPrinterMono(const QImage& image);
