#ifndef YB_API_H
#define YB_API_H
/* The handle-based API of the port and printer libraries: the only door between them and
   the application. Every function that takes a handle looks it up in the handle table,
   holds a reference while it works and drops it again; a null or unknown handle gets the
   function's failure value (0 for commands and setters, -1 for reads, writes and queries,
   null for the memory buffer, nothing for the functions without a result).
   Wide text is NUL-terminated UTF-16 (char16_t units); narrow text is 8-bit. */

/* The callback types and the result codes, shared with the port library. */
#include "YbTypes.h"

/* An open port: opaque to the caller, valid from its open function to YbPort_Close. */
typedef void* YbHandle;

enum YbPixelFormat {
    Mono1Msb = 1,
    Mono1Lsb = 2,
    Gray8 = 3,
    Rgb24 = 4,
    Bgr24 = 5,
    Xrgb32 = 6,
    Rgbx32 = 7,
    Xbgr32 = 8,
    Bgrx32 = 9
};

enum YbBinarizationMethod { Dithering = 0, Thresholding = 1, ErrorDiffusion = 2 };

enum YbCompressionMode { StandardRasterCmd = 0, CompressRasterCmd1 = 1, CompressRasterCmd2 = 2 };

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Ports ---- */
YbHandle YbPort_OpenCom(const char* name, int baudRate, int dataBits, int parity, int stopBits,
                        int flowControl);
YbHandle YbPort_OpenUsb(const char* devicePath);
YbHandle YbPort_OpenUsbVidPid(const char* vidPidText);
YbHandle YbPort_OpenLpt(const char* name);
YbHandle YbPort_OpenPrn(const char* printerName);
YbHandle YbPort_OpenTcp(const char* host, int port, int timeoutMs);
YbHandle YbPort_OpenTcpEx(const char* host, int port, const char* localIp, int timeoutMs);
YbHandle YbPort_OpenFile(const char* path);
YbHandle YbPort_OpenMemory(int capacity);
YbHandle YbPort_OpenBtSpp(const char* address);
YbHandle YbPort_OpenBtSppServer(int timeoutMs, char* remoteAddressOut);
YbHandle YbPort_OpenBle(const char* address);

void YbPort_Close(YbHandle handle);
/* Reads, drops and queries on one handle take turns at its received bytes, first come first
   served, so that each byte and each answer goes to one caller. The wait for a turn counts
   against the call's own time-out: a call whose time-out runs out first gives what it gives
   for a time-out (a read 0 bytes). */
int YbPort_Read(YbHandle handle, void* buf, int len, int timeoutMs);
/* Drops up to count of the received bytes the port holds at this moment, without waiting
   for more or for its turn: while another call on the handle has the turn or waits for it,
   it drops nothing and returns 0. Otherwise it returns the number dropped, or -1 for a port
   that cannot be read (one that receives nothing, or one that has closed with nothing
   left). */
int YbPort_Discard(YbHandle handle, int count);
int YbPort_Write(YbHandle handle, const void* buf, int len, int timeoutMs);
void YbPort_Flush(YbHandle handle);
/* The read callback runs on the port's reader thread with each chunk as it arrives, before
   the chunk is stored for YbPort_Read; the closed callback runs on the thread that closes
   the port: the caller of YbPort_Close, or the port's close thread after a failed read.
   A callback only hands its work on (to a queue, a flag, another thread) and returns; it
   never calls this API itself. A read callback that waits holds back every byte behind
   its chunk, the answers a query on another thread waits for among them, and one that
   closes its port waits for the thread it runs on; so does a closed callback on the close
   thread that closes its handle. */
int YbPort_SetReadCallback(YbHandle handle, YbReadCallback fn, void* user);
int YbPort_SetClosedCallback(YbHandle handle, YbClosedCallback fn, void* user);
void YbPort_ResetMemory(YbHandle handle);
const char* YbPort_GetMemoryBuffer(YbHandle handle);
int YbPort_GetMemoryLength(YbHandle handle);

/* ---- Device lists (wide entries, sizes in bytes) and the network printer search ---- */
int YbEnum_ComPorts(char16_t* buf, unsigned size, int* needed);
int YbEnum_LptPorts(char16_t* buf, unsigned size, int* needed);
int YbEnum_Printers(char16_t* buf, unsigned size, int* needed);
int YbEnum_UsbPaths(char16_t* buf, unsigned size, int* needed);
int YbEnum_UsbVidPids(char16_t* buf, unsigned size, int* needed);
int YbEnum_DiscoverNetPrinters(int timeoutMs, int* cancel, YbNetPrinterCallback callback,
                               void* user);
int YbEnum_DiscoverNetPrintersW(int timeoutMs, int* cancel, YbNetPrinterCallbackW callback,
                                void* user);

/* ---- Receipt printer: text, characters, lines and positions ---- */
int YbPos_PrintText(YbHandle handle, const char* text);
int YbPos_PrintTextGbk(YbHandle handle, const char16_t* text);
int YbPos_PrintTextUtf8(YbHandle handle, const char16_t* text);
int YbPos_SetCharRightSpacing(YbHandle handle, int n);
int YbPos_SetUnderline(YbHandle handle, int n);
int YbPos_SetEmphasized(YbHandle handle, int n);
int YbPos_SetCharScale(YbHandle handle, int widthScale, int heightScale);
int YbPos_SetKanjiSpacing(YbHandle handle, int left, int right);
int YbPos_EnableKanjiMode(YbHandle handle);
int YbPos_SetTextEncoding(YbHandle handle, int n);
int YbPos_SetLineSpacing(YbHandle handle, int n);
int YbPos_SetAlignment(YbHandle handle, int n);
int YbPos_SetLeftMargin(YbHandle handle, int n);
int YbPos_SetHorizontalPosition(YbHandle handle, int x);
int YbPos_SetMotionUnits(YbHandle handle, int x, int y);

/* ---- Receipt printer: paper, drawer, beeper, self-test, reset ---- */
int YbPos_FeedLines(YbHandle handle, int lines);
int YbPos_FeedDots(YbHandle handle, int dots);
int YbPos_FullCutPaper(YbHandle handle);
int YbPos_HalfCutPaper(YbHandle handle);
int YbPos_FeedAndHalfCutPaper(YbHandle handle);
int YbPos_FullCutBlackMarkPaper(YbHandle handle);
int YbPos_HalfCutBlackMarkPaper(YbHandle handle);
int YbPos_FindBlackMark(YbHandle handle);
int YbPos_KickOutDrawer(YbHandle handle, int pin, int onTime, int offTime);
int YbPos_Beep(YbHandle handle, int count, int durationMs);
int YbPos_PrintSelfTestPage(YbHandle handle);
int YbPos_ResetPrinter(YbHandle handle);

/* ---- Receipt printer: black mark, density, speed, heating ---- */
int YbPos_EnableBlackMarkMode(YbHandle handle);
int YbPos_DisableBlackMarkMode(YbHandle handle);
int YbPos_SetBlackMarkFindLength(YbHandle handle, int n);
int YbPos_SetBlackMarkPaperPrintPosition(YbHandle handle, int signedValue);
int YbPos_SetBlackMarkPaperCutPosition(YbHandle handle, int signedValue);
int YbPos_SetPrintDensity(YbHandle handle, int n);
int YbPos_SetPrintSpeed(YbHandle handle, int mmPerSecond);
int YbPos_SetPrintHeatPara(YbHandle handle, int heatDots, int heatOnTimeUs, int heatOffTimeUs);

/* ---- Receipt printer: barcodes, two-dimensional codes, lines, stored images ---- */
int YbPos_SetBarcodeUnitWidth(YbHandle handle, int n);
int YbPos_SetBarcodeHeight(YbHandle handle, int n);
int YbPos_SetBarcodeHriPosition(YbHandle handle, int n);
int YbPos_SetBarcodeHriFont(YbHandle handle, int n);
int YbPos_PrintBarcode(YbHandle handle, int type, const char* data);
int YbPos_PrintQrCode(YbHandle handle, int moduleSize, int errorLevel, const char* data);
int YbPos_PrintBarcodeQrUtf8(YbHandle handle, int version, int errorLevel, const char16_t* text);
int YbPos_PrintPdf417(YbHandle handle, int columns, int rows, int moduleWidth, int rowHeight,
                      int errorLevel, int options, const char* data);
int YbPos_PrintDoubleQrCode(YbHandle handle, int n, int x1, int c1, int b1, const char* data1,
                            int x2, int c2, int b2, const char* data2);
int YbPos_PrintHorizontalLine(YbHandle handle, int x1, int x2, int rows);
int YbPos_PrintLineSegments(YbHandle handle, int count, const int* x1s, const int* x2s);
int YbPos_PrintNvImage(YbHandle handle, int index);

/* ---- Receipt printer: queries (a status or a negative result code) ---- */
int YbPos_QueryPrintResult(YbHandle handle, int timeoutMs);
int YbPos_QueryPrinterStatus(YbHandle handle, int timeoutMs);
int YbPos_QueryPrinterBufferEmpty(YbHandle handle, int timeoutMs);
int YbPos_CheckPrinter(YbHandle handle, int timeoutMs);

/* ---- Receipt printer: images ---- */
int YbPos_PrintBitImage(YbHandle handle, const unsigned char* pixels, int pixelsLen, int width,
                        int height, int bytesPerLine, int pixelFormat, int binarizationMethod);
int YbPos_PrintRasterImage(YbHandle handle, const unsigned char* pixels, int pixelsLen, int width,
                           int height, int bytesPerLine, int pixelFormat, int binarizationMethod);
int YbPos_PrintCompressedRasterImage(YbHandle handle, const unsigned char* pixels, int pixelsLen,
                                     int width, int height, int bytesPerLine, int bankHeight,
                                     int pixelFormat, int binarizationMethod, int compressionMode);
int YbPos_SetUserKanjiImage(YbHandle handle, int c1, int c2, const unsigned char* pixels,
                            int pixelsLen, int width, int height, int bytesPerLine,
                            int pixelFormat);

/* ---- Page mode (x and y may be -1, -2, -3: start, centre, end of the area) ---- */
int YbPage_Begin(YbHandle handle, int unitX, int unitY, int x, int y, int width, int height);
int YbPage_SetArea(YbHandle handle, int x, int y, int width, int height);
int YbPage_SetDirection(YbHandle handle, int n);
int YbPage_SetVerticalPosition(YbHandle handle, int y);
int YbPage_Print(YbHandle handle);
int YbPage_End(YbHandle handle);
int YbPage_DrawText(YbHandle handle, int x, int y, const char* text);
int YbPage_DrawTextGbk(YbHandle handle, int x, int y, const char16_t* text);
int YbPage_DrawTextUtf8(YbHandle handle, int x, int y, const char16_t* text);
int YbPage_DrawBarcode(YbHandle handle, int x, int y, int type, const char* data);
int YbPage_DrawQrCode(YbHandle handle, int x, int y, int moduleSize, int errorLevel,
                      const char* data);
int YbPage_DrawRasterImage(YbHandle handle, int x, int y, const unsigned char* pixels,
                           int pixelsLen, int width, int height, int bytesPerLine, int pixelFormat,
                           int binarizationMethod);
int YbPage_DrawRect(YbHandle handle, int x, int y, int width, int height, int fill);
int YbPage_DrawFrame(YbHandle handle, int x, int y, int width, int height, int thickness, int fill);

/* ---- Label printer ---- */
int YbLabel_EnableLabelMode(YbHandle handle);
int YbLabel_DisableLabelMode(YbHandle handle);
int YbLabel_CalibrateLabel(YbHandle handle);
int YbLabel_FeedLabel(YbHandle handle);
int YbLabel_PageBegin(YbHandle handle, int x, int y, int width, int height, int rotation);
int YbLabel_DrawTextGbk(YbHandle handle, int x, int y, int fontSize, int style,
                        const char16_t* text);
int YbLabel_DrawTextUtf8(YbHandle handle, int x, int y, int fontSize, int style,
                         const char16_t* text);
int YbLabel_DrawBarcode(YbHandle handle, int x, int y, int type, int height, int unitWidth,
                        int rotation, const char* data);
int YbLabel_DrawImage(YbHandle handle, int x, int y, const unsigned char* pixels, int pixelsLen,
                      int width, int height, int bytesPerLine, int pixelFormat,
                      int binarizationMethod);
int YbLabel_PageEnd(YbHandle handle);
int YbLabel_PagePrint(YbHandle handle, int copies);

/* ---- Second entry names: the same functions without the underscore after the group ---- */
void YbPortClose(YbHandle handle);
int YbPortWrite(YbHandle handle, const void* buf, int len, int timeoutMs);
YbHandle YbPortOpenMemory(int capacity);
const char* YbPortGetMemoryBuffer(YbHandle handle);
int YbPortGetMemoryLength(YbHandle handle);

int YbPosBeep(YbHandle handle, int count, int durationMs);
int YbPosEnableKanjiMode(YbHandle handle);
int YbPosFeedAndHalfCutPaper(YbHandle handle);
int YbPosFeedDots(YbHandle handle, int dots);
int YbPosFeedLines(YbHandle handle, int lines);
int YbPosKickOutDrawer(YbHandle handle, int pin, int onTime, int offTime);
int YbPosPrintBarcode(YbHandle handle, int type, const char* data);
int YbPosPrintBarcodeQrUtf8(YbHandle handle, int version, int errorLevel, const char16_t* text);
int YbPosPrintHorizontalLine(YbHandle handle, int x1, int x2, int rows);
int YbPosPrintLineSegments(YbHandle handle, int count, const int* x1s, const int* x2s);
int YbPosPrintNvImage(YbHandle handle, int index);
int YbPosPrintText(YbHandle handle, const char* text);
int YbPosPrintTextUtf8(YbHandle handle, const char16_t* text);
int YbPosResetPrinter(YbHandle handle);
int YbPosSetAlignment(YbHandle handle, int n);
int YbPosSetBarcodeHeight(YbHandle handle, int n);
int YbPosSetBarcodeHriPosition(YbHandle handle, int n);
int YbPosSetBarcodeUnitWidth(YbHandle handle, int n);
int YbPosSetCharScale(YbHandle handle, int widthScale, int heightScale);
int YbPosSetEmphasized(YbHandle handle, int n);
int YbPosSetHorizontalPosition(YbHandle handle, int x);
int YbPosSetLeftMargin(YbHandle handle, int n);
int YbPosSetLineSpacing(YbHandle handle, int n);
int YbPosSetMotionUnits(YbHandle handle, int x, int y);
int YbPosSetPrintHeatPara(YbHandle handle, int heatDots, int heatOnTimeUs, int heatOffTimeUs);
int YbPosSetTextEncoding(YbHandle handle, int n);
int YbPosSetUnderline(YbHandle handle, int n);

int YbPageBegin(YbHandle handle, int unitX, int unitY, int x, int y, int width, int height);
int YbPageDrawBarcode(YbHandle handle, int x, int y, int type, const char* data);
int YbPageDrawFrame(YbHandle handle, int x, int y, int width, int height, int thickness, int fill);
int YbPageDrawQrCode(YbHandle handle, int x, int y, int moduleSize, int errorLevel,
                     const char* data);
int YbPageDrawRasterImage(YbHandle handle, int x, int y, const unsigned char* pixels, int pixelsLen,
                          int width, int height, int bytesPerLine, int pixelFormat,
                          int binarizationMethod);
int YbPageDrawRect(YbHandle handle, int x, int y, int width, int height, int fill);
int YbPageDrawText(YbHandle handle, int x, int y, const char* text);
int YbPageDrawTextGbk(YbHandle handle, int x, int y, const char16_t* text);
int YbPageDrawTextUtf8(YbHandle handle, int x, int y, const char16_t* text);
int YbPageEnd(YbHandle handle);
int YbPagePrint(YbHandle handle);
int YbPageSetArea(YbHandle handle, int x, int y, int width, int height);
int YbPageSetDirection(YbHandle handle, int n);

int YbLabelDrawBarcode(YbHandle handle, int x, int y, int type, int height, int unitWidth,
                       int rotation, const char* data);
int YbLabelDrawTextGbk(YbHandle handle, int x, int y, int fontSize, int style,
                       const char16_t* text);
int YbLabelDrawTextUtf8(YbHandle handle, int x, int y, int fontSize, int style,
                        const char16_t* text);
int YbLabelPageBegin(YbHandle handle, int x, int y, int width, int height, int rotation);
int YbLabelPageEnd(YbHandle handle);
int YbLabelPagePrint(YbHandle handle, int copies);

#ifdef __cplusplus
}
#endif

#endif /* YB_API_H */
