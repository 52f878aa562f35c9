#pragma once
// The printer command classes: a holder of one port, the common printer base with the two
// write time-outs, and the receipt and label printers whose methods build the commands.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "YbIO.h"

// Tag of the holder's second ClearRecv, which C++ can only tell from the first by a
// parameter.
struct YbSecondForm {};

class YbIOHolder {
public:
    YbIOHolder();
    // Never touches the port: the context that owns it closes and destroys it.
    virtual ~YbIOHolder();

    virtual void SetIO(YbIO* port);
    virtual YbIO* GetIO();
    virtual bool Open(const char* name);
    virtual bool Open(const std::string& name);
    virtual bool Open(const char16_t* name);
    virtual bool IsOpened();
    virtual void CloseAndNotify();
    virtual void Sleep(int ms);
    virtual int RawWrite(const void* buf, int len, std::uint32_t timeoutMs);
    virtual int Read(void* buf, int len, std::uint32_t timeoutMs);
    virtual void ClearRecv();
    virtual void ClearRecv(YbSecondForm);
    virtual int Write(const void* buf, int len, std::uint32_t timeoutMs);
    virtual int Read(unsigned char* buf, int len, std::uint32_t timeoutMs);
    virtual int ReadUntilByte(void* buf, int maxLen, std::uint32_t timeoutMs, char terminator);
    virtual int ReadUntilPattern(void* buf, int maxLen, std::uint32_t timeoutMs,
                                 const char* pattern, int patternLen, bool* found);
    virtual int ReadExact(void* buf, int len, std::uint32_t timeoutMs);
    virtual int WriteAll(const void* buf, int len, std::uint32_t timeoutMs);
    virtual int Query(const void* cmd, int len, std::uint32_t timeoutMs);
    virtual int WriteThenRead(const void* cmd, int cmdLen, void* reply, int replyLen,
                              std::uint32_t timeoutMs);
    virtual void SetReadCallback(YbReadCallback fn, void* user);
    virtual void SetWriteCallback(YbWriteCallback fn, void* user);

protected:
    YbIO* io = nullptr;
};

// A command buffer of exactly the command's length, allocated with malloc so that a
// failed allocation fails the command instead of throwing. Sizes are counted in 64 bits
// and a command longer than one Write can carry (INT_MAX bytes) is refused.
class YbCommandBlock {
public:
    explicit YbCommandBlock(std::uint64_t length);
    ~YbCommandBlock();
    YbCommandBlock(const YbCommandBlock&) = delete;
    YbCommandBlock& operator=(const YbCommandBlock&) = delete;

    bool ok() const { return data_ != nullptr; }
    unsigned char* data() { return data_; }
    int size() const { return size_; }

private:
    unsigned char* data_ = nullptr;
    int size_ = 0;
};

class YbPrinter : public YbIOHolder {
public:
    YbPrinter();
    ~YbPrinter() override;

    std::int32_t cmdTimeoutMs = 10000;
    std::int32_t dataTimeoutMs = 600000;

protected:
    // The one way every command is written: one Write of the whole buffer; true exactly
    // when the port took every byte. No port held: false, nothing written.
    bool WriteCommand(const void* buf, int len, std::int32_t timeoutMs);
    bool WriteCommand(const void* buf, int len) { return WriteCommand(buf, len, cmdTimeoutMs); }
};

class YbPosPrinter : public YbPrinter {
public:
    YbPosPrinter();
    ~YbPosPrinter() override;

    // Text, characters, lines and positions.
    bool PrintText(const char* text);
    bool SetCharRightSpacing(int n);
    bool SetUnderline(int n);
    bool SetKanjiUnderline(int n);
    bool SetEmphasized(int n);
    bool SetCharScale(int widthScale, int heightScale);
    bool SetKanjiSpacing(int left, int right);
    bool EnableKanjiMode();
    bool SetTextEncoding(int n);
    bool SetLineSpacing(int n);
    bool SetAlignment(int n);
    bool SetLeftMargin(int n);
    bool SetHorizontalPosition(int x);
    bool SetMotionUnits(int x, int y);

    // Paper, drawer, beeper, self-test and reset.
    bool FeedLines(int lines);
    bool FeedDots(int dots);
    bool FullCutPaper();
    bool HalfCutPaper();
    bool FeedAndHalfCutPaper();
    bool FullCutBlackMarkPaper();
    bool HalfCutBlackMarkPaper();
    bool FindBlackMark();
    bool KickOutDrawer(int pin, int onTime, int offTime);
    // t: the duration in 100 ms steps (the API converts).
    bool Beep(int count, int t);
    bool PrintSelfTestPage();
    bool ResetPrinter();

    // Black mark, density, speed and heating (values already in the printer's units).
    bool EnableBlackMarkMode();
    bool DisableBlackMarkMode();
    bool SetBlackMarkFindLength(int n);
    bool SetBlackMarkPaperPrintPosition(int m, int n);
    bool SetBlackMarkPaperCutPosition(int m, int n);
    bool SetPrintDensity(int n);
    bool SetPrintSpeed(int n);
    bool SetPrintHeatPara(int d, int on, int off);

    // Barcodes, two-dimensional codes, lines and stored images.
    bool SetBarcodeUnitWidth(int n);
    bool SetBarcodeHeight(int n);
    bool SetBarcodeHriPosition(int n);
    bool SetBarcodeHriFont(int n);
    // Data longer than its one-byte length field describes is refused.
    bool PrintBarcode(int type, const char* data);
    static constexpr std::size_t kMaxBarcodeData = 0xFF;
    bool PrintQrCode(int moduleSize, int errorLevel, const char* data);
    // data: the UTF-8 bytes of the code, NUL-terminated.
    bool PrintBarcodeQr(int version, int errorLevel, const char* data);
    bool PrintPdf417(int columns, int rows, int moduleWidth, int rowHeight, int errorLevel,
                     int options, const char* data);
    // Arguments in the order of the command record.
    bool PrintDoubleQrCode(const char* data1, int x1, int b1, int c1, const char* data2, int x2,
                           int b2, int c2, int n);
    bool PrintHorizontalLine(int x1, int x2, int rows);
    bool PrintLineSegments(int count, const int* x1s, const int* x2s);
    bool PrintNvImage(int index);

    // Queries: a status value or a negative result code.
    int QueryPrintResult(std::uint32_t index, int timeoutMs);
    int QueryRealtimeStatus(int timeoutMs);
    int CheckPrinter(int timeoutMs);

    // Images.
    bool PrintBitImage(const unsigned char* pixels, int pixelsLen, int width, int height,
                       int bytesPerLine, int pixelFormat, int binarizationMethod);
    bool PrintRasterImage(const unsigned char* pixels, int pixelsLen, int width, int height,
                          int bytesPerLine, int pixelFormat, int binarizationMethod);
    bool PrintCompressedRasterImage(const unsigned char* pixels, int pixelsLen, int width,
                                    int height, int bytesPerLine, int bankHeight, int pixelFormat,
                                    int binarizationMethod, int compressionMode);
    bool SetUserKanjiImage(int c1, int c2, const unsigned char* pixels, int pixelsLen, int width,
                           int height, int bytesPerLine, int pixelFormat);

    // Page mode.
    bool BeginPageMode();
    bool SetPageArea(int x, int y, int width, int height);
    bool SetPageDirection(int n);
    bool SetVerticalPosition(int y);
    bool PrintPage();
    bool EndPageMode();
    bool DrawRect(int x1, int y1, int x2, int y2, int fill);
};

class YbLabelPrinter : public YbPrinter {
public:
    YbLabelPrinter();
    ~YbLabelPrinter() override;

    bool EnableLabelMode();
    bool DisableLabelMode();
    bool CalibrateLabel();
    bool FeedLabel();
    bool PageBegin(int x, int y, int width, int height, int rotation);
    // text: the GBK or UTF-8 bytes, NUL-terminated.
    bool DrawText(int x, int y, int fontSize, int style, const char* text);
    bool DrawBarcode(int x, int y, int type, int height, int unitWidth, int rotation,
                     const char* data);
    bool PageEnd();
    bool PagePrint(int copies);
    bool DrawImage(int x, int y, const unsigned char* pixels, int pixelsLen, int width, int height,
                   int bytesPerLine, int pixelFormat, int binarizationMethod);
};
