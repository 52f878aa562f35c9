// The label-barcode tab: a row of Code 128 barcodes, each centred in its column with a
// caption under it, as label text commands for the printer; and the Code 128 encoder that
// measures the symbol for the centring.

#include "LabelBarcode.h"

#include <QDebug>
#include <QLineEdit>
#include <QMessageBox>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

const unsigned char kEndOfValues = 0xFF;
const int kStartA = 103;
const int kStartB = 104;
const int kStartC = 105;
const int kCodeA = 101;
const int kCodeB = 100;
const int kCodeC = 99;
const int kShift = 98;
const int kStop = 106;

// "条形码" in GBK, under every barcode.
const char* const kCaptionGbk = "\xCC\xF5\xD0\xCE\xC2\xEB";
const int kDotsPerMm = 8;
const int kRawWriteTimeoutMs = 60000;

enum CodeSet { SetA, SetB, SetC };

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The label commands in one zero-filled block of 2000 bytes; a text that would not fit
// with its terminating zero marks the block as overflowed and stops growing.
class LabelCommandText {
public:
    LabelCommandText() { std::memset(text, 0, sizeof text); }

    __attribute__((format(printf, 2, 3))) void append(const char* format, ...) {
        if (overflowed) return;
        const std::size_t room = sizeof text - static_cast<std::size_t>(length);
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text + length, room, format, args);
        va_end(args);
        if (n < 0 || static_cast<std::size_t>(n) >= room) {
            std::memset(text + length, 0, room);
            overflowed = true;
            return;
        }
        length += n;
    }

    char text[2000];
    int length = 0;
    bool overflowed = false;
};

}  // namespace

int code128CharValue(int set, int c) {
    (void)set;
    if (c >= 0 && c <= 31) return c + 64;
    if (c >= 0x80 && c <= 0x86) return c - 0x80 + 96;
    return c - 32;
}

int encodeCode128Values(const char* text, unsigned char* values, int length) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < length; ++i)
        if (t[i] >= 0x80) return -1;

    int n = 0;
    CodeSet set;
    const unsigned char first = t[0];
    if (first < 0x20) {
        set = SetA;
    } else if (!isDigit(first)) {
        set = SetB;
    } else {
        int d = 0;
        while (d < length && isDigit(t[d]))
            ++d;
        if (d >= 4 || d == length)
            set = SetC;
        else
            set = t[d] < 0x20 ? SetA : SetB;
    }
    values[n++] = static_cast<unsigned char>(set == SetA   ? kStartA
                                             : set == SetB ? kStartB
                                                           : kStartC);

    auto put = [&](int v) { values[n++] = static_cast<unsigned char>(v); };
    int j = 0;
    while (j < length) {
        const unsigned char c = t[j];
        const unsigned char next = t[j + 1];  // t[length] is the terminating zero
        if (set == SetC) {
            if (j == length - 1) {
                put(kCodeB);
                set = SetB;
            } else if (isDigit(c) && isDigit(next)) {
                put((c - '0') * 10 + (next - '0'));
                j += 2;
            } else if (c < 0x20 && next < 0x20) {
                put(kCodeA);
                set = SetA;
            } else {
                put(kCodeB);
                set = SetB;
            }
            continue;
        }
        int k = 0;
        while (j + k < length && isDigit(t[j + k]))
            ++k;
        if (k >= 4) {
            // An odd run leaves its first digit in the current set, so set C takes pairs.
            if (k % 2 == 1) {
                put(c - 32);
                ++j;
            }
            put(kCodeC);
            set = SetC;
        } else if (set == SetA && c >= 0x60 && c <= 0x7F) {
            if (next >= 0x20) {
                put(kCodeB);
                set = SetB;
            } else {
                put(kShift);
                put(code128CharValue(SetB, c));
                ++j;
            }
        } else if (set == SetB && c < 0x20) {
            if (next >= 0x60 && next <= 0x7F) {
                put(kShift);
                put(code128CharValue(SetA, c));
                ++j;
            } else {
                put(kCodeA);
                set = SetA;
            }
        } else {
            put(code128CharValue(set, c));
            ++j;
        }
    }

    // Taken modulo 103 as it grows, so a long text cannot overflow the sum.
    long long check = values[0] % 103;
    for (int i = 1; i < n; ++i)
        check = (check + static_cast<long long>(i) * values[i]) % 103;
    put(static_cast<int>(check));
    put(kStop);
    values[n] = kEndOfValues;
    return 0;
}

int code128ModuleCount(const char* text) {
    const std::size_t len = std::strlen(text);
    // The module count is an int: a text beyond that measures as not encodable.
    if (len > static_cast<std::size_t>(INT_MAX / 32)) return 0;
    const std::size_t size = 2 * len + 10;
    char* copy = static_cast<char*>(std::malloc(size));
    unsigned char* values = static_cast<unsigned char*>(std::malloc(size));
    int modules = 0;
    if (copy && values) {
        std::memset(copy, 0, size);
        std::memcpy(copy, text, len);
        std::memset(values, kEndOfValues, size);
        if (encodeCode128Values(copy, values, static_cast<int>(len)) == 0) {
            int count = 0;
            while (values[count] != kEndOfValues)
                ++count;
            modules = count * 11 + 2;
        }
    }
    std::free(copy);
    std::free(values);
    return modules;
}

void Widget::on_btnBarcodeLabelTabPrintBarcode_clicked() {
    // 64-bit arithmetic: the fields take any int, and their products must not overflow.
    const qint64 w = ui->lineEditBarcodeLabelTabPaperWidth->text().toInt(nullptr, 10);
    const qint64 h = ui->lineEditBarcodeLabelTabPaperHeight->text().toInt(nullptr, 10);
    const qint64 n = ui->lineEditBarcodeLabelTabBarcodeCountPerRow->text().toInt(nullptr, 10);
    const qint64 gap = ui->lineEditBarcodeLabelTabBarcodeInterval->text().toInt(nullptr, 10);
    const QByteArray content = ui->lineEditBarcodeLabelTabBarcodeContent->text().toUtf8();
    const int labels = ui->lineEditBarcodeLabelTabBarcodeCount->text().toInt(nullptr, 10);

    // Two dots per narrow bar.
    const qint64 barcodeWidth = 2 * static_cast<qint64>(code128ModuleCount(content.constData()));
    // No columns, no column width: a count of 0 writes no barcodes, as a negative one.
    const qint64 columnWidth = n != 0 ? ((w - (n - 1) * gap) / n) * kDotsPerMm : 0;
    qDebug("nSubPaperWidthDots:%lld BarcodeWidthDots:%lld", static_cast<long long>(columnWidth),
           static_cast<long long>(barcodeWidth));

    LabelCommandText cmd;
    cmd.append("SIZE %lld mm, %lld mm\r\n", static_cast<long long>(w), static_cast<long long>(h));
    // The printer's counter @1 starts at the content and steps by one per label.
    cmd.append("SET COUNTER @1 1\r\nCLS\r\n@1=\"%s\"\r\n", content.constData());
    if (n > 0) {
        qint64 x = (columnWidth - barcodeWidth) / 2;
        const qint64 pitch = ((w + gap) / n) * kDotsPerMm;
        for (qint64 i = 0; i < n && !cmd.overflowed; ++i, x += pitch) {
            cmd.append("BARCODE %lld,%d,\"128\",%lld,1,0,2,4,@1\r\n", static_cast<long long>(x), 16,
                       static_cast<long long>(h * kDotsPerMm - 88));
            cmd.append("TEXT %lld,%lld,\"TSS24.BF2\",0,1,1,\"%s\"\r\n", static_cast<long long>(x),
                       static_cast<long long>(h * kDotsPerMm - 42), kCaptionGbk);
        }
    }
    cmd.append("PRINT %d,1\r\n", labels);

    if (cmd.overflowed) {
        // Part of a label would print a different label, or none: send nothing.
        QMessageBox::warning(nullptr, "Warning", "Label commands too long", QMessageBox::Ok,
                             QMessageBox::NoButton);
    } else {
        const int length = static_cast<int>(std::strlen(cmd.text));
        if (YbPort_Write(portHandle, cmd.text, length, kRawWriteTimeoutMs) != length)
            showWriteFailedBox();
    }
    YbPort_Flush(portHandle);
}
