// The standard-mode samples of the PrintTicket group: four receipts rendered into a memory
// port and sent to the printer in one write, a line of two QR codes and a PDF417 code.

#include <QDateTime>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QString>

#include "MonoImage.h"
#include "SampleTickets.h"
#include "YbApi.h"
#include "helpers.h"

namespace {

// The capacity passed to each receipt's memory port. The whole receipt must fit in it before
// anything reaches the printer.
const int kReceiptCapacity = 65536;
// Timeout for the single write that carries a whole captured receipt to the printer.
const int kSendTimeoutMs = 10000;

void printUtf8(void* h, const QString& text) {
    YbPos_PrintTextUtf8(h, wideChars(toWideCharBytes(text)));
}

void printGbk(void* h, const QString& text) {
    YbPos_PrintTextGbk(h, wideChars(toWideCharBytes(text)));
}

// Every receipt ends with a beep; only a capture too full to take it is reported.
void finishReceipt(void* m) {
    if (!YbPos_Beep(m, 1, 500)) showWriteFailedBox();
    YbPort_Flush(m);
}

// Returns 0 without writing anything when the memory port cannot be opened. Otherwise the writer
// fills the capture, the data is sent, and the capture is closed only after sending, because the
// data sent is read from its buffer. It returns 0 in every case.
int renderAndSend(void* handle, void (*writer)(void*)) {
    void* m = YbPort_OpenMemory(kReceiptCapacity);
    if (!m) return 0;
    writer(m);
    sendMemoryPortData(handle, m);
    YbPort_Close(m);
    return 0;
}

// 58 mm receipt: name, amount at x, then a line feed.
void itemRow58(void* m, const char* name, int x, const char* amount) {
    YbPos_PrintText(m, name);
    YbPos_SetHorizontalPosition(m, x);
    YbPos_PrintText(m, amount);
    YbPos_FeedLines(m, 1);
}

// 80 mm restaurant order: the three-segment rule across the paper and the short bar.
void threeSegmentRule(void* m, int times) {
    // One call draws one rule made of three segments: 0–200, 201–400 and 401–575. The arrays are
    // static, so their addresses stay valid for every call.
    static const int starts[] = {0, 201, 401};
    static const int ends[] = {200, 400, 575};
    for (int i = 0; i < times; ++i)
        YbPos_PrintLineSegments(m, 3, starts, ends);
}

// A single 0–120 segment, printed times times. Passing the addresses of the statics gives the call
// the one-element arrays it expects.
void shortBar(void* m, int times) {
    static const int start = 0;
    static const int end = 120;
    for (int i = 0; i < times; ++i)
        YbPos_PrintLineSegments(m, 1, &start, &end);
}

// The columns sit at 80, 200 and 480. The callers put the line end in the price text, so each row
// finishes after its price.
void dishRow(void* m, const QString& name, const QString& quantity, const QString& price) {
    YbPos_SetHorizontalPosition(m, 80);
    printUtf8(m, name);
    YbPos_SetHorizontalPosition(m, 200);
    printUtf8(m, quantity);
    YbPos_SetHorizontalPosition(m, 480);
    printUtf8(m, price);
}

// 80 mm delivery note: a label and its value at x 192, and the separator line.
void fieldRow(void* m, const QString& label, const QString& value) {
    printUtf8(m, label);
    YbPos_SetHorizontalPosition(m, 192);
    printUtf8(m, value);
}

// A 2-dot line across 0–576, with 10 dots of feed above and below it.
void separator(void* m) {
    YbPos_FeedDots(m, 10);
    YbPos_PrintHorizontalLine(m, 0, 576, 2);
    YbPos_FeedDots(m, 10);
}

void textAt(void* m, int x, const QString& text) {
    YbPos_SetHorizontalPosition(m, x);
    printUtf8(m, text);
}

}  // namespace

// Sends the whole capture in one write and shows the box when the byte count written differs from
// the captured length. The port is flushed whatever the outcome.
void sendMemoryPortData(void* handle, void* m) {
    const int len = YbPort_GetMemoryLength(m);
    const int n = YbPort_Write(handle, YbPort_GetMemoryBuffer(m), len, kSendTimeoutMs);
    if (n != len) showWriteFailedBox();
    YbPort_Flush(handle);
}

void writeStandardMode_58mmSampleTicket1(void* m) {
    // The reset opens the capture, so the receipt starts from defaults. Alignment 2 (right, as on
    // the Text tab) applies to the telephone line, and alignment 1 (centre) to the date.
    YbPos_ResetPrinter(m);
    YbPos_PrintText(m, "1 Sample Street, Sample City, SC\r\n");
    YbPos_SetAlignment(m, 2);
    YbPos_PrintText(m, "Tel: 000-0000-0000\r\n");

    // No line end: the two feeds print the date line.
    const QByteArray now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    YbPos_SetAlignment(m, 1);
    YbPos_PrintText(m, now.constData());
    YbPos_FeedLines(m, 1);
    YbPos_FeedLines(m, 1);

    itemRow58(m, "apples", 312, "$10.00");
    itemRow58(m, "grapes", 312, "$20.00");
    itemRow58(m, "bananas", 312, "$30.00");
    itemRow58(m, "lemons", 312, "$40.00");
    itemRow58(m, "oranges", 300, "$100.00");
    YbPos_FeedLines(m, 1);

    // "Before adding tax" uses the 300 column because its amount is seven characters long.
    itemRow58(m, "Before adding tax", 300, "$200.00");
    itemRow58(m, "tax 5.0%", 312, "$10.00");

    // Thirty-two underlined spaces make a rule, and the feed after it ends that line.
    YbPos_SetUnderline(m, 2);
    YbPos_PrintText(m, "                                ");
    YbPos_SetUnderline(m, 0);
    YbPos_FeedLines(m, 1);

    // Scale 1,0 is in effect only for the total row. Its amount is placed at 216 rather than 300,
    // and the scale returns to 0,0 before the next line.
    YbPos_SetCharScale(m, 1, 0);
    YbPos_PrintText(m, "total");
    YbPos_SetHorizontalPosition(m, 216);
    YbPos_PrintText(m, "$190.00");
    YbPos_SetCharScale(m, 0, 0);
    YbPos_FeedLines(m, 1);

    itemRow58(m, "Customer's payment", 300, "$200.00");
    itemRow58(m, "Change", 312, "$10.00");

    // Type 65 with 11 digits, 60 high and unit width 3. HRI position 2 puts the digits below the
    // bars.
    YbPos_SetBarcodeHeight(m, 60);
    YbPos_SetBarcodeUnitWidth(m, 3);
    YbPos_SetBarcodeHriPosition(m, 2);
    YbPos_PrintBarcode(m, 65, "12345678901");

    finishReceipt(m);
}

// The file dialog opens while the capture is already open. If it is cancelled, the image cannot be
// read or the mono conversion is null, the writer returns before writing anything. Nothing is
// captured in that case, and no beep is added.
void writeStandardMode_58mmSampleTicket2(void* m) {
    const QString fileName = QFileDialog::getOpenFileName(nullptr, "Select Image", QString(),
                                                          "Image File(*.bmp *.jpg *.png)");
    if (fileName.isEmpty()) return;
    QImage image(fileName);
    if (image.isNull()) return;
    // The image is squeezed to 24 × 24 without keeping its aspect ratio, the size passed to the
    // bit-image call. Unlike the page-mode logo, it is thresholded rather than dithered.
    const QImage mono =
        toPrinterMono(image.scaled(24, 24, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    if (mono.isNull()) return;

    YbPos_EnableKanjiMode(m);
    YbPos_SetTextEncoding(m, 0);
    printGbk(m, QStringLiteral("这是图片："));
    YbPos_PrintBitImage(m, mono.constBits(), static_cast<int>(mono.sizeInBytes()), 24, 24,
                        mono.bytesPerLine(), Mono1Msb, Thresholding);
    printGbk(m, QStringLiteral("图片结束\r\n\r\n\r\n\r\n"));

    finishReceipt(m);
}

void writeStandardMode_80mmSampleTicket1(void* m) {
    YbPos_ResetPrinter(m);
    YbPos_FeedLines(m, 2);
    YbPos_EnableKanjiMode(m);
    YbPos_SetTextEncoding(m, 1);
    threeSegmentRule(m, 2);
    YbPos_FeedLines(m, 2);

    YbPos_SetAlignment(m, 2);
    printUtf8(m, QStringLiteral("服务台\r\n"));
    YbPos_FeedLines(m, 2);

    shortBar(m, 3);
    YbPos_FeedDots(m, 10);
    YbPos_SetAlignment(m, 0);
    YbPos_SetEmphasized(m, 1);
    YbPos_SetCharScale(m, 1, 1);
    YbPos_SetHorizontalPosition(m, 12);
    printUtf8(m, QStringLiteral("圆桌"));
    YbPos_FeedDots(m, 0);
    YbPos_SetCharScale(m, 0, 0);
    YbPos_FeedDots(m, 10);
    shortBar(m, 3);
    YbPos_FeedLines(m, 1);
    YbPos_SetEmphasized(m, 0);

    printUtf8(m, QStringLiteral("示例餐厅（示例店）\r\n2023年08月15日 12:30\r\n\r\n"));
    threeSegmentRule(m, 6);

    // Centre alignment and scale 1,1 apply only to the table line; both go back to 0 right after
    // it.
    YbPos_SetAlignment(m, 1);
    YbPos_SetCharScale(m, 1, 1);
    printUtf8(m, QStringLiteral("\r\n15-D-一楼-大厅-散座\r\n"));
    YbPos_SetAlignment(m, 0);
    YbPos_SetCharScale(m, 0, 0);
    printUtf8(m, QStringLiteral("\r\n扫码点餐订单\r\n店内用餐\r\n7人\r\n"));
    threeSegmentRule(m, 4);

    YbPos_SetHorizontalPosition(m, 0);
    printUtf8(m, QStringLiteral("\r\n热菜类\r\n"));
    dishRow(m, QStringLiteral("鱼香肉丝"), "1", QStringLiteral("¥23.50\r\n"));
    dishRow(m, QStringLiteral("麻辣鸡丝"), "1", QStringLiteral("¥23.50\r\n"));
    YbPos_SetHorizontalPosition(m, 0);
    printUtf8(m, QStringLiteral("凉菜类\r\n"));
    dishRow(m, QStringLiteral("凉拌腐竹"), "1", QStringLiteral("¥23.50\r\n"));
    dishRow(m, QStringLiteral("糖醋花生"), "1", QStringLiteral("¥23.50\r\n"));
    threeSegmentRule(m, 4);

    YbPos_FeedDots(m, 30);
    dishRow(m, QStringLiteral("消毒餐具"), "7", QStringLiteral("¥14.00\r\n"));
    YbPos_FeedLines(m, 2);
    threeSegmentRule(m, 6);
    YbPos_FeedLines(m, 1);

    YbPos_SetHorizontalPosition(m, 0);
    printUtf8(m, QStringLiteral("在线支付"));
    YbPos_SetHorizontalPosition(m, 480);
    printUtf8(m, QStringLiteral("¥114.00\r\n"));
    printUtf8(m, QStringLiteral("备注\r\n"));
    // Left margin 80 indents only the remark; it is reset to 0 before the rule.
    YbPos_SetLeftMargin(m, 80);
    printUtf8(m, QStringLiteral("少放辣，谢谢\r\n\r\n"));
    YbPos_SetLeftMargin(m, 0);
    threeSegmentRule(m, 2);
    YbPos_FeedLines(m, 1);

    // The QR code of the restaurant name is centred by alignment 1, which stays in effect for the
    // closing lines.
    YbPos_SetAlignment(m, 1);
    YbPos_PrintBarcodeQrUtf8(m, 0, 1, wideChars(toWideCharBytes(QStringLiteral("示例餐厅"))));
    printUtf8(m, QStringLiteral("\r\n用心服务每一位顾客\r\n服务电话：000-0000-0000\r\n\r\n"));
    threeSegmentRule(m, 2);

    // Cut, then both drawer pulses, then finishReceipt's beep. All of these go into the capture,
    // and only the beep's result is checked.
    YbPos_FeedAndHalfCutPaper(m);
    YbPos_KickOutDrawer(m, 0, 100, 100);
    YbPos_KickOutDrawer(m, 1, 100, 100);
    finishReceipt(m);
}

void writeStandardMode_80mmSampleTicket2(void* m) {
    YbPos_ResetPrinter(m);
    YbPos_EnableKanjiMode(m);
    YbPos_SetTextEncoding(m, 1);
    // Motion units are set right after the reset, before anything that depends on dot positions.
    YbPos_SetMotionUnits(m, 200, 200);
    YbPos_PrintNvImage(m, 1);
    YbPos_PrintText(m, "--------------------  #123  --------------------\r\n");

    fieldRow(m, QStringLiteral("发货门店："), QStringLiteral("示例门店\r\n"));
    fieldRow(m, QStringLiteral("顾客订单号："), QStringLiteral("0000000000000000\r\n"));
    fieldRow(m, QStringLiteral("下单时间："), QStringLiteral("2018-04-16 20:33:01\r\n"));
    fieldRow(m, QStringLiteral("顾客期望时间："), QStringLiteral("2018-04-16 20:33:01\r\n"));
    fieldRow(m, QStringLiteral("顾客信息："), QStringLiteral("示例顾客  000****0000\r\n"));
    printUtf8(m, QStringLiteral("地址："));
    YbPos_SetHorizontalPosition(m, 192);
    YbPos_SetCharScale(m, 1, 1);
    printUtf8(m, QStringLiteral("示例路1号\r\n"));
    YbPos_SetCharScale(m, 0, 0);

    separator(m);
    // The header columns are at 0, 216, 384 and 480, and the item row uses 0, 72, 384 and 480. In
    // both, only the last column's text carries the line end.
    textAt(m, 0, QStringLiteral("序号"));
    textAt(m, 216, QStringLiteral("商品"));
    textAt(m, 384, QStringLiteral("数量"));
    textAt(m, 480, QStringLiteral("金额\r\n"));
    separator(m);

    textAt(m, 0, "1");
    textAt(m, 72, QStringLiteral("示例商品"));
    textAt(m, 384, "1");
    textAt(m, 480, QStringLiteral("7.00¥\r\n"));
    separator(m);

    textAt(m, 240, QStringLiteral("运费：0.00"));
    textAt(m, 432, QStringLiteral("合计：3\r\n"));
    separator(m);

    YbPos_SetEmphasized(m, 1);
    YbPos_SetCharScale(m, 0, 1);
    printUtf8(m, QStringLiteral("请妥善保管此小票，您的签收代表您对商品信息已经确认。\r\n"));
    YbPos_SetEmphasized(m, 0);
    YbPos_SetCharScale(m, 0, 0);

    printUtf8(m, QStringLiteral("客服电话：000-0000-0000\r\n"));
    printUtf8(m, QStringLiteral("配送电话：\r\n"));
    printUtf8(m, QStringLiteral("门店电话：\r\n"));
    printUtf8(m, QStringLiteral("订单号：  0000000000000000\r\n"));
    printUtf8(m, QStringLiteral("线路编码：\r\n"));
    printUtf8(m, QStringLiteral("备注：   订单备注\r\n"));

    YbPos_SetEmphasized(m, 1);
    printUtf8(m, QStringLiteral("请顾客在此处签收：\r\n"));
    YbPos_SetEmphasized(m, 0);

    YbPos_FeedAndHalfCutPaper(m);
    YbPos_KickOutDrawer(m, 0, 100, 100);
    YbPos_KickOutDrawer(m, 1, 100, 100);
    finishReceipt(m);
}

int testStandardMode_58mmSampleTicket1(void* handle) {
    // Each standard-mode test passes its writer to renderAndSend, so the receipt reaches the
    // printer in one write.
    return renderAndSend(handle, writeStandardMode_58mmSampleTicket1);
}

int testStandardMode_58mmSampleTicket2(void* handle) {
    return renderAndSend(handle, writeStandardMode_58mmSampleTicket2);
}

int testStandardMode_80mmSampleTicket1(void* handle) {
    return renderAndSend(handle, writeStandardMode_80mmSampleTicket1);
}

int testStandardMode_80mmSampleTicket2(void* handle) {
    return renderAndSend(handle, writeStandardMode_80mmSampleTicket2);
}

int testStandardMode_DoubleQRCode(void* handle) {
    const char* first = "No.123456";
    const char* second = "abcdefg_1234567_abcdefg_1234567_abcdefg_1234567";
    // These calls go straight to the port rather than into a capture. No result is checked, so
    // this test never shows the box.
    YbPos_PrintDoubleQrCode(handle, 4, 0, 0, 3, first, 200, 0, 4, second);
    YbPos_FeedLines(handle, 4);
    YbPos_PrintDoubleQrCode(handle, 5, 0, 4, 1, first, 200, 0, 2, second);
    YbPos_FeedAndHalfCutPaper(handle);
    // Its own job on a spooler port, as every other test.
    YbPort_Flush(handle);
    return 0;
}

int testStandardMode_PDF417Code(void* handle) {
    bool ok = false;
    const QString text = QInputDialog::getText(
        nullptr, "PrintPDF417Code", "Code: ", QLineEdit::Normal, QStringLiteral("Hello 你好"), &ok);
    // A cancelled dialog or empty text returns 0 without sending anything. Otherwise the UTF-8
    // bytes of the text are encoded, then the paper is cut and the port flushed.
    if (!ok || text.isEmpty()) return 0;
    const QByteArray data = text.toUtf8();
    YbPos_PrintPdf417(handle, 0, 0, 3, 3, 0, 0, data.constData());
    YbPos_FeedAndHalfCutPaper(handle);
    YbPort_Flush(handle);
    return 0;
}
