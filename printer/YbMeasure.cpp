#include "YbMeasure.h"

#include <climits>
#include <cmath>
#include <cstring>

#include <qrencode.h>
#include <zint.h>

namespace {

int ZintModules(const char* data, int symbology) {
    std::size_t n = std::strlen(data);
    if (n > static_cast<std::size_t>(INT_MAX)) return 0;
    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol) return 0;
    symbol->symbology = symbology;
    // A rejected text leaves the width at 0, which is the answer for it.
    ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data), static_cast<int>(n));
    int width = symbol->width;
    ZBarcode_Delete(symbol);
    return width;
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

int Code39Modules(const char* data) {
    if (!data) return 0;
    std::size_t n = std::strlen(data);
    if (n == 0 || n > 74) return 0;
    static const char kSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
    for (std::size_t i = 0; i < n; ++i) {
        char c = Upper(data[i]);
        if (c == '\0' || !std::strchr(kSet, c)) return 0;
    }
    // Every character, start and stop included, has nine elements of which three are wide
    // (3 modules): 15 modules, plus the 1-module gap after all but the stop.
    return 16 * (static_cast<int>(n) + 2) - 1;
}

int CodabarModules(const char* data) {
    if (!data) return 0;
    std::size_t n = std::strlen(data);
    if (n == 0 || n > 60) return 0;
    auto isStartStop = [](char c) { return c >= 'A' && c <= 'D'; };
    if (!isStartStop(Upper(data[0])) || !isStartStop(Upper(data[n - 1]))) return 0;
    int width = 0;
    for (std::size_t i = 0; i < n; ++i) {
        char c = Upper(data[i]);
        // Seven elements and a 1-module gap: two wide elements make 12 modules, three 14.
        if ((c >= '0' && c <= '9') || c == '-' || c == '$')
            width += 12;
        else if (c != '\0' && std::strchr(":/.+ABCD", c))
            width += 14;
        else
            return 0;
    }
    return width;
}

int ItfModules(const char* data) {
    if (!data) return 0;
    std::size_t n = std::strlen(data);
    n += n % 2;
    if (n > static_cast<std::size_t>((INT_MAX - 9) / 8)) return 0;
    double dn = static_cast<double>(n);
    return static_cast<int>(std::ceil((2 * dn + 1) * 2.5 + 3 * dn + 6));
}

int BarcodeModules(const char* data, int type) {
    if (!data) return 0;
    switch (type) {
        case 0:
        case 65:
            return ZintModules(data, BARCODE_UPCA);
        case 1:
        case 66:
            return ZintModules(data, BARCODE_UPCE);
        case 2:
        case 67:
            return 97;
        case 3:
        case 68:
            return 67;
        case 4:
        case 69:
            return Code39Modules(data);
        case 5:
        case 70:
            return ItfModules(data);
        case 6:
        case 71:
            return CodabarModules(data);
        case 7:
        case 72:
            return ZintModules(data, BARCODE_CODE93);
        case 8:
        case 73:
            return ZintModules(data, BARCODE_CODE128);
        default:
            return 0;
    }
}

int QrModules(const char* data, int errorLevel) {
    // Levels 1 to 4 give L, M, Q and H; others have no level to give the encoder.
    if (!data || errorLevel < 1 || errorLevel > 4) return 0;
    QRcode* code =
        QRcode_encodeString(data, 0, static_cast<QRecLevel>(errorLevel - 1), QR_MODE_8, 1);
    if (!code) return 0;
    int width = code->width;
    QRcode_free(code);
    return width;
}
