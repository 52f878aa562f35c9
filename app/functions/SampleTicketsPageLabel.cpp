// The page-mode and label-mode samples of the PrintTicket group, written straight to the
// port. Only the last call of each decides whether the write-failure box is shown.

#include <QImage>
#include <QString>
#include <QStringList>

#include "MonoImage.h"
#include "SampleTickets.h"
#include "YbApi.h"
#include "helpers.h"

namespace {

// Converts the text with toWideCharBytes and draws it at (x, y) in the open page through the UTF-8
// draw call. The UTF-8 page samples set text encoding 1 before they draw.
void drawUtf8(void* h, int x, int y, const QString& text) {
    YbPage_DrawTextUtf8(h, x, y, wideChars(toWideCharBytes(text)));
}

// Works the same way as drawUtf8, but uses the GBK draw call. The page samples that use it set
// text encoding 0 first.
void drawGbk(void* h, int x, int y, const QString& text) {
    YbPage_DrawTextGbk(h, x, y, wideChars(toWideCharBytes(text)));
}

// Shows the write-failure box only when lastResult is zero, and flushes in every case so the test
// ends its own job. It always returns 0, and every test in this file returns that value as its own
// result.
int finishJob(void* handle, int lastResult) {
    if (!lastResult) showWriteFailedBox();
    YbPort_Flush(handle);
    return 0;
}

// The cut, both drawer pulses and the closing beep, whose result decides.
int cutKickAndBeep(void* handle) {
    YbPos_FeedAndHalfCutPaper(handle);
    YbPos_KickOutDrawer(handle, 0, 100, 100);
    YbPos_KickOutDrawer(handle, 1, 100, 100);
    return finishJob(handle, YbPos_Beep(handle, 1, 500));
}

// "声明：" and the clauses 1 to 8 four times over, joined by single spaces.
QString waybillDeclaration() {
    QStringList clauses;
    // Builds 4 × 8 = 32 clauses: "1、…" to "8、…" and then the same eight again, three more times.
    // join(' ') puts 31 spaces between them and none after the last.
    for (int round = 0; round < 4; ++round)
        for (int i = 1; i <= 8; ++i)
            clauses << QString::number(i) + QStringLiteral("、不得虚假报货名");
    return QStringLiteral("声明：") + clauses.join(' ');
}

// One text on a label: its position on the label page, the font size passed to the draw call, and
// the string.
struct LabelText {
    int x;
    int y;
    int fontSize;
    QString text;
};

enum class LabelEncoding { Gbk, Utf8 };

// Holds everything printLabel changes from one label to the next. The encoding picks both the
// encoding code and the draw call, width and height size the label page, and barcodeX and barcodeY
// place the fixed "No.123456" barcode.
struct LabelSample {
    LabelEncoding encoding;
    int width;
    int height;
    int barcodeX;
    int barcodeY;
    QList<LabelText> texts;
    bool barcodeFirst;  // the tall label carries its barcode above the texts
};

// Kanji mode and the encoding are set before the page opens. The page is then begun, drawn on,
// ended and printed, in that order. Only the beep result reaches finishJob.
int printLabel(void* handle, const LabelSample& label) {
    const bool utf8 = label.encoding == LabelEncoding::Utf8;
    YbPos_EnableKanjiMode(handle);
    // Encoding code 1 goes with the UTF-8 draw calls and 0 with the GBK ones, the same pairing the
    // page-mode samples use.
    YbPos_SetTextEncoding(handle, utf8 ? 1 : 0);
    YbLabel_PageBegin(handle, 0, 0, label.width, label.height, 0);
    // Captures by reference, so the single barcode call can run either before or after the texts.
    // Only its position changes from label to label.
    auto barcode = [&] {
        YbLabel_DrawBarcode(handle, label.barcodeX, label.barcodeY, 8, 60, 2, 0, "No.123456");
    };
    if (label.barcodeFirst) barcode();
    for (const LabelText& t : label.texts) {
        // Each text is converted once, then passed to whichever draw call matches the label's
        // encoding.
        const QByteArray text = toWideCharBytes(t.text);
        if (utf8)
            YbLabel_DrawTextUtf8(handle, t.x, t.y, t.fontSize, 0, wideChars(text));
        else
            YbLabel_DrawTextGbk(handle, t.x, t.y, t.fontSize, 0, wideChars(text));
    }
    if (!label.barcodeFirst) barcode();
    // The page is ended before it is printed. PagePrint is then called with 1.
    YbLabel_PageEnd(handle);
    YbLabel_PagePrint(handle, 1);
    return finishJob(handle, YbPos_Beep(handle, 1, 500));
}

}  // namespace

int testPageMode_58mmSampleTicket1(void* handle) {
    YbPage_Begin(handle, 200, 200, 0, 0, 384, 800);
    YbPos_EnableKanjiMode(handle);
    YbPos_SetTextEncoding(handle, 1);

    // The title is drawn at scale 1,1, and the scale returns to 0,0 before the detail lines. Each
    // later y holds a pair of texts, one at x 0 and one at x -3.
    YbPos_SetCharScale(handle, 1, 1);
    drawUtf8(handle, -2, 10, QStringLiteral("示例彩票"));
    YbPos_SetCharScale(handle, 0, 0);

    drawUtf8(handle, 0, 60, QStringLiteral("销售期2015033"));
    drawUtf8(handle, -3, 60, QStringLiteral("兑奖期2015033"));
    drawUtf8(handle, 0, 90, QStringLiteral("站号 00000"));
    drawUtf8(handle, -3, 90, QStringLiteral("票号 0123-4567"));
    drawUtf8(handle, 0, 120, QStringLiteral("注数5"));
    drawUtf8(handle, -3, 120, QStringLiteral("金额10.00"));

    // Line spacing 60, scale 0,1 and underline 2 apply only to this block. repeated(5) sends five
    // "A:" lines, each ending in \r\n, in one draw call. The three settings are then put back to
    // 0,0, 0 and 30.
    YbPos_SetLineSpacing(handle, 60);
    YbPos_SetCharScale(handle, 0, 1);
    YbPos_SetUnderline(handle, 2);
    drawUtf8(handle, 0, 160, QStringLiteral(" A: 02  07  10  17  20  21  25\r\n").repeated(5));
    YbPos_SetCharScale(handle, 0, 0);
    YbPos_SetUnderline(handle, 0);
    YbPos_SetLineSpacing(handle, 30);

    // The barcode settings must come before the draw. Type 73 is Code 128 in the barcode type
    // order used on the Barcode tab. The QR code shares y 460 with the barcode and sits beside it
    // at x 284.
    YbPos_SetBarcodeHeight(handle, 60);
    YbPos_SetBarcodeUnitWidth(handle, 3);
    YbPos_SetBarcodeHriPosition(handle, 2);
    YbPage_DrawBarcode(handle, 0, 460, 73, "1234567890");
    YbPage_DrawQrCode(handle, 284, 460, 4, 1, "1234567890");

    // The page is printed and ended before cutKickAndBeep, so the cut and the beep fall after the
    // page content.
    YbPage_Print(handle);
    YbPage_End(handle);
    return cutKickAndBeep(handle);
}

int testPageMode_58mmSampleTicket2(void* handle) {
    // The reset makes the page start from printer defaults rather than from whatever the previous
    // test set.
    YbPos_ResetPrinter(handle);
    YbPos_EnableKanjiMode(handle);
    YbPos_SetTextEncoding(handle, 0);
    YbPage_Begin(handle, 200, 200, 0, 0, 384, 160);

    // The logo is scaled to 64 dots wide so that it fits left of the text at x 80. If the
    // conversion gives a null image, the logo is left out and the rest of the ticket still prints.
    const QImage logo = toPrinterMono(
        QImage(":/RasterImage/logo_02.bmp").scaledToWidth(64, Qt::FastTransformation));
    if (!logo.isNull())
        YbPage_DrawRasterImage(handle, 0, 24, logo.constBits(),
                               static_cast<int>(logo.sizeInBytes()), logo.width(), logo.height(),
                               logo.bytesPerLine(), Mono1Msb, Dithering);

    YbPos_SetCharScale(handle, 1, 1);
    YbPage_DrawText(handle, 80, 24, "TO");
    YbPos_SetCharScale(handle, 0, 0);
    YbPos_SetEmphasized(handle, 1);
    YbPage_DrawText(handle, 80, 96, "SAMPLE CITY");

    YbPage_Print(handle);
    YbPage_End(handle);

    // After the page half, a second reset starts the standard-mode half from defaults. Left margin
    // 80 lines the text up with the page text above.
    YbPos_ResetPrinter(handle);
    YbPos_SetLeftMargin(handle, 80);
    YbPos_FeedDots(handle, 40);
    YbPos_SetEmphasized(handle, 1);
    YbPos_PrintText(handle, "------------------------\n");
    YbPos_SetEmphasized(handle, 0);
    YbPos_FeedDots(handle, 48);
    YbPos_PrintText(handle, "ENTRY TIME:\nSave the ticket, Scan the code on the ticket to exit.\n");
    YbPos_FeedDots(handle, 40);
    // Barcode type 65, the first type on the Barcode tab's list, is printed with the 11 digits
    // "12345678901" at height 136.
    YbPos_SetBarcodeHeight(handle, 136);
    YbPos_PrintBarcode(handle, 65, "12345678901");
    YbPos_FeedDots(handle, 40);
    YbPos_FeedAndHalfCutPaper(handle);
    // The final reset's result decides the box, so the result of the cut just before it is not
    // checked.
    return finishJob(handle, YbPos_ResetPrinter(handle));
}

int testPageMode_80mmSampleTicket1(void* handle) {
    YbPage_Begin(handle, 200, 200, 0, 0, 576, 200);
    YbPos_EnableKanjiMode(handle);
    YbPos_SetTextEncoding(handle, 0);

    // The head is drawn at scale 1,1, then at 7,1 for the row of underscores. The Code 128 barcode
    // stays in the same head area below them.
    YbPos_SetCharScale(handle, 1, 1);
    YbPage_DrawText(handle, -2, 0, "SAMPLE LOGISTICS");
    YbPos_SetCharScale(handle, 7, 1);
    YbPage_DrawText(handle, -2, 48, "______");
    YbPage_DrawBarcode(handle, -2, 100, 73, "No.123456789012");

    // The body lies below the head; direction 3 runs x along its 1400-dot length.
    YbPage_SetArea(handle, 0, 200, 576, 1400);
    // The frame is drawn before the direction changes, so it uses the area's own 576 × 1400
    // coordinates. Later cells reach x 1050, which fits only along the 1400-dot length.
    YbPage_DrawFrame(handle, 0, 0, 576, 1400, 1, 1);
    YbPage_SetDirection(handle, 3);

    YbPos_SetCharScale(handle, 1, 1);
    drawGbk(handle, -2, 0, QStringLiteral("示例物流（测试）托运单"));
    YbPos_SetCharScale(handle, 0, 0);

    // A Row draws its cells at its own y and places its bar 27 dots lower, for example y 64 with
    // the bar at 91. The declaration row is the exception: it starts at 320 and its bar is at 525,
    // leaving room for the long wrapped text. The next row starts at 530.
    struct Cell {
        int x;
        QString text;
    };
    struct Row {
        int y;
        QList<Cell> cells;
        int bar;  // the separator bar below the row, 0 for none
    };
    const QString phone = QStringLiteral("000-0000-0000");
    const QList<Row> grid = {
        {64,
         {{0, QStringLiteral("发站：示例站")},
          {300, QStringLiteral("到站：示例市 ") + phone},
          {600, QStringLiteral("托运日期：2016-05-24")},
          {900, QStringLiteral("运单号：123456789012")}},
         91},
        {96,
         {{0, QStringLiteral("收货人")},
          {300, QStringLiteral("电话：") + phone},
          {600, QStringLiteral("运费：提付10")}},
         123},
        {128,
         {{0, QStringLiteral("发货人")},
          {300, QStringLiteral("电话：") + phone},
          {600, QStringLiteral("会员号")},
          {900, QStringLiteral("代收款：1000")}},
         155},
        {160,
         {{0, QStringLiteral("货物名称")},
          {150, QStringLiteral("件数")},
          {300, QStringLiteral("重量")},
          {450, QStringLiteral("体积")},
          {600, QStringLiteral("保价额")},
          {750, QStringLiteral("保价费")},
          {900, QStringLiteral("交货方式")},
          {1050, QStringLiteral("自提")}},
         187},
        {192, {{0, QStringLiteral("配件")}, {900, QStringLiteral("送货费")}}, 219},
        {224,
         {{0, QStringLiteral("托运地址")},
          {150, QStringLiteral("示例路1号")},
          {900, QStringLiteral("预付运费")}},
         251},
        {256,
         {{0, QStringLiteral("到站地址")},
          {150, QStringLiteral("示例物流园2号")},
          {900, QStringLiteral("提付合计")}},
         283},
        {288, {{0, QStringLiteral("备注")}, {900, QStringLiteral("返款")}}, 315},
        {320, {{0, waybillDeclaration()}}, 525},
        {530,
         {{0, QStringLiteral("服务查询：") + phone},
          {300, QStringLiteral("发货人签名")},
          {600, QStringLiteral("第一联")},
          {900, QStringLiteral("制单")}},
         0},
    };
    for (const Row& row : grid) {
        for (const Cell& cell : row.cells)
            drawGbk(handle, cell.x, row.y, cell.text);
        // The bar spans the whole 1400-dot length and is 2 dots thick. A bar value of 0, used only
        // by the last row, draws no bar.
        if (row.bar) YbPage_DrawRect(handle, 0, row.bar, 1400, 2, 1);
    }

    YbPage_Print(handle);
    YbPage_End(handle);
    return cutKickAndBeep(handle);
}

int testLabelMode_48mmx30mmSampleTicket1UTF8(void* handle) {
    // This label is drawn through the UTF-8 path. Its second line is Korean text, next to a
    // Chinese line.
    return printLabel(handle, {LabelEncoding::Utf8,
                               384,
                               200,
                               10,
                               70,
                               {{10, 10, 24, QStringLiteral("打印机型号：TS-100")},
                                {10, 40, 24, QStringLiteral("한세계를 놓고 말하면 당신은")}},
                               false});
}

int testLabelMode_55mmx30mmSampleTicket1(void* handle) {
    // The two GBK labels differ only in page size (384 × 200 and 576 × 360) and in the model text.
    // Both place their barcode at (10, 70), below the texts at y 10 and 40.
    return printLabel(handle, {LabelEncoding::Gbk,
                               384,
                               200,
                               10,
                               70,
                               {{10, 10, 24, QStringLiteral("型号：TS-200")},
                                {10, 40, 24, QStringLiteral("MFG ：0000")}},
                               false});
}

int testLabelMode_76mmx50mmSampleTicket1(void* handle) {
    return printLabel(handle, {LabelEncoding::Gbk,
                               576,
                               360,
                               10,
                               70,
                               {{10, 10, 24, QStringLiteral("型号：TS-300")},
                                {10, 40, 24, QStringLiteral("MFG ：0000")}},
                               false});
}

int testLabelMode_76mmx130mmSampleTicket1(void* handle) {
    const QStringList lines = {
        "1234567890",
        "ABCDEFGabcdefg",
        QStringLiteral("一二三四五六七八九十"),
        QStringLiteral("한세계를 놓고 말하면"),
        QStringLiteral("ぁぃぅぇぉかきくけこ"),
        QStringLiteral("ΑΒΓΔΕΖΗΘΙΚ"),
        QStringLiteral("ァィゥヴェォカヵキクケ"),
        QStringLiteral("啊阿吖嗄锕錒腌醃呵"),
        "0123456789",
    };
    QList<LabelText> texts;
    // Builds nine lines at font size 96, placed at y = 100 × (i + 1), that is from 100 to 900. The
    // barcode is drawn first at (10, 10), so it lies above the first line on the 608 × 1040 page.
    for (int i = 0; i < lines.size(); ++i)
        texts.append({10, 100 * (i + 1), 96, lines[i]});
    return printLabel(handle, {LabelEncoding::Utf8, 608, 1040, 10, 10, texts, true});
}
