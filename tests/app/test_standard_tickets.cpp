// The standard-mode samples: the four receipts rendered in memory and sent in one write,
// the picture receipt's dialog, the double QR line, the PDF417 code and the failure paths.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

#include "AppTestSupport.h"
#include "TicketTestSupport.h"
#include "YbApi.h"
#include "functions/SampleTickets.h"

using tessuro::test::chooseFile;
using tessuro::test::fileDialog;
using tessuro::test::gbk;
using tessuro::test::hex;
using tessuro::test::hpos;
using tessuro::test::MemoryPrinter;
using tessuro::test::missingInOrder;
using tessuro::test::ModalAnswerer;
using tessuro::test::occurrences;
using tessuro::test::StreamPieces;
using tessuro::test::utf8;
using tessuro::test::warningBox;

namespace {

// The sending entry of a sample. It takes a port handle; failingPrinter and
// pictureDialogWithoutPicture also pass null. No test here reads its int result.
typedef int (*TestFunc)(void*);
// The rendering entry of a sample: it writes the receipt's commands into the handle it is given,
// which render points at a memory capture.
typedef void (*Writer)(void*);

// Pairs a receipt's row name with its sending and rendering entries, so one row index drives both
// receiptSentInOneWrite and receiptLayout.
struct Receipt {
    const char* name;
    TestFunc test;
    Writer writer;
};

// Indexed 0 to 2 by the data rows below. The second 58 mm receipt opens a file dialog and is
// exercised on its own in pictureReceipt.
const Receipt kReceipts[] = {
    {"58mm 1", testStandardMode_58mmSampleTicket1, writeStandardMode_58mmSampleTicket1},
    {"80mm 1", testStandardMode_80mmSampleTicket1, writeStandardMode_80mmSampleTicket1},
    {"80mm 2", testStandardMode_80mmSampleTicket2, writeStandardMode_80mmSampleTicket2},
};

// beep(1, 500) written out: the count 1, then 500 / 100 = 5.
const QByteArray kBeep = hex("1B420105");
// feedAndHalfCut followed by drawer(0, 100, 100) and drawer(1, 100, 100); 100 is the single byte
// 0x64.
const QByteArray kCutAndDrawers = hex("1D564200 1B70006464 1B70016464");

// The receipt's date and time is the only part that changes between two renderings.
QByteArray withoutDate(const QByteArray& bytes) {
    // Latin-1 maps each byte to one character and back, so the UTF-8 and GBK bytes around the date
    // survive the replacement unchanged.
    QString latin = QString::fromLatin1(bytes);
    // Every timestamp of the form 2018-04-16 20:33:01 becomes the same marker, so two renderings
    // made in different seconds compare equal.
    latin.replace(QRegularExpression("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"), "<date>");
    return latin.toLatin1();
}

// Renders into a fresh memory capture of 65536 bytes and returns what it holds.
QByteArray render(Writer writer) {
    MemoryPrinter m(65536);
    writer(m.handle);
    return m.bytes();
}

// One 58 mm price row: the name, a move to dot column x, the amount, and feedLines(1), which is
// the trailing 1B 64 01.
QByteArray row58(const char* name, int x, const char* amount) {
    return QByteArray(name) + hpos(x) + QByteArray(amount) + hex("1B6401");
}

// A dish row at the fixed columns 80, 200 and 480. The price text carries its own CR LF when the
// row ends a line.
QByteArray dishRow(const QString& name, const QString& quantity, const QString& price) {
    return hpos(80) + utf8(name) + hpos(200) + utf8(quantity) + hpos(480) + utf8(price);
}

// A delivery-note label followed by a move to column 192, where the value starts.
QByteArray fieldRow(const QString& label) {
    return utf8(label) + hpos(192);
}

// rules(1) written out: 1D 27 03, then each end low byte first. The segments are 0 to 200 (0000
// C800), 201 to 400 (C900 9001) and 401 to 575 (9101 3F02).
const QByteArray kRule = hex("1D2703 0000 C800 C900 9001 9101 3F02");
// shortBars(1) written out: one segment from 0 to 120, and 120 is 0x78.
const QByteArray kShortBar = hex("1D2701 0000 7800");
// separator() written out: feedDots(10), then two one-segment lines from 0 to 576 (0x0240, so 40
// 02 low byte first), then feedDots(10) again.
const QByteArray kSeparator = hex("1B4A0A 1D2701000040 02 1D2701000040 02 1B4A0A");

// The commands of the receipts, byte for byte, by the API functions that send them.
QByteArray byte(int n) {
    // Keeps only the low eight bits, so byte(256) is 0.
    return QByteArray(1, static_cast<char>(n & 0xFF));
}
QByteArray resetPrinter() {
    return hex("1B40");
}
QByteArray feedLines(int n) {
    return hex("1B64") + byte(n);
}
QByteArray feedDots(int n) {
    return hex("1B4A") + byte(n);
}
QByteArray enableKanji() {
    return hex("1C26");
}
QByteArray textEncoding(int n) {
    return hex("1B39") + byte(n);
}
QByteArray alignment(int n) {
    return hex("1B61") + byte(n);
}
QByteArray emphasized(int n) {
    return hex("1B45") + byte(n);
}
QByteArray charScale(int w, int h) {
    // Width goes in the high nibble and height in the low one, each cut to three bits.
    // charScale(1, 1) gives 0x11 and charScale(0, 1) gives 0x01, as 1D 21 11 and 1D 21 01 in the
    // receipts show.
    return hex("1D21") + byte((w & 7) << 4 | (h & 7));
}
QByteArray leftMargin(int n) {
    // leftMargin(80) gives 1D 4C 50 00, the margin the restaurant order sets for the customer's
    // remark.
    return hex("1D4C") + tessuro::test::le16(n);
}
QByteArray motionUnits(int x, int y) {
    return hex("1D50") + byte(x) + byte(y);
}
QByteArray nvImage(int index) {
    return hex("1C70") + byte(index) + byte(0);
}
// The segment count takes one byte, then each segment's two ends take two bytes each.
QByteArray lineSegments(const QList<QPair<int, int>>& segments) {
    QByteArray b = hex("1D27") + byte(segments.size());
    for (const auto& s : segments)
        b += tessuro::test::le16(s.first) + tessuro::test::le16(s.second);
    return b;
}
QByteArray horizontalLine(int x1, int x2, int rows) {
    return lineSegments({{x1, x2}}).repeated(rows);
}
QByteArray qrUtf8(int version, int errorLevel, const QByteArray& data) {
    // The data length sits after the version and level, so receiptLayout reads it back at offsets
    // 5 and 6 from the command's start.
    return hex("1D6B61") + byte(version) + byte(errorLevel) + tessuro::test::le16(data.size()) +
           data;
}
QByteArray feedAndHalfCut() {
    return hex("1D564200");
}
QByteArray drawer(int pin, int on, int off) {
    return hex("1B70") + byte(pin) + byte(on) + byte(off);
}
QByteArray beep(int count, int ms) {
    // The duration goes out in truncated units of 100 ms: 500 ms gives 5, and 150 ms would give 1.
    return hex("1B42") + byte(count) + byte(ms / 100);
}

// The restaurant order: the three-segment rule, the short bar and a dish row.
QByteArray rules(int times) {
    // The counts passed in restaurantOrder add up to 2 + 6 + 4 + 4 + 6 + 2 + 2 = 26, the rule
    // count receiptLayout expects for the 80 mm order.
    return lineSegments({{0, 200}, {201, 400}, {401, 575}}).repeated(times);
}
QByteArray shortBars(int times) {
    // The order calls this twice with 3, giving the 6 short bars that receiptLayout expects.
    return lineSegments({{0, 120}}).repeated(times);
}
QByteArray dish(const QString& name, const QString& quantity, const QString& price) {
    return hpos(80) + utf8(name) + hpos(200) + utf8(quantity) + hpos(480) + utf8(price);
}

// One line without its line end, and one ending in CR LF.
const QString kLine = "[^\\r\\n]+";
// A line body of at least one character with no CR or LF, followed by CR LF.
const QString kLineEnd = kLine + "\\r\\n";
// A whole line holding at least one digit, used for order and telephone numbers whose values vary.
const QString kNumberLine = "[^\\r\\n]*\\d[^\\r\\n]*\\r\\n";

// The restaurant order as ordered pieces: fixed bytes added with <<, varying text matched by the
// regular expressions given to text, and one piece built from the text captured so far.
StreamPieces restaurantOrder() {
    StreamPieces p;
    p << resetPrinter() + feedLines(2) + enableKanji() + textEncoding(1) + rules(2) + feedLines(2);
    p << alignment(2) + utf8("服务台\r\n") + feedLines(2);
    // The table label: three short bars, bold double-size text at column 12, normal size again,
    // and three short bars below it.
    p << shortBars(3) + feedDots(10) + alignment(0) + emphasized(1) + charScale(1, 1) + hpos(12) +
             utf8("圆桌") + feedDots(0) + charScale(0, 0) + feedDots(10) + shortBars(3) +
             feedLines(1) + emphasized(0);
    // The shop with its branch, the order's date and time in Chinese date form.
    p.text("(" + kLine +
           ")（[^\\r\\n）]+）\\r\\n\\d{4}年\\d{1,2}月\\d{1,2}日[^\\r\\n]*\\r\\n\\r\\n");
    p << rules(6);
    // The table's location is centred at double size; the order type and party size follow at
    // normal size, left aligned.
    p << alignment(1) + charScale(1, 1) + utf8("\r\n15-D-一楼-大厅-散座\r\n") + alignment(0) +
             charScale(0, 0) + utf8("\r\n扫码点餐订单\r\n店内用餐\r\n7人\r\n") + rules(4);
    p << hpos(0) + utf8("\r\n热菜类\r\n") + dish("鱼香肉丝", "1", "¥23.50\r\n") +
             dish("麻辣鸡丝", "1", "¥23.50\r\n") + hpos(0) + utf8("凉菜类\r\n") +
             dish("凉拌腐竹", "1", "¥23.50\r\n") + dish("糖醋花生", "1", "¥23.50\r\n") + rules(4);
    // The tableware line sits 30 dots below the last rule; feedDots(30) is 1B 4A 1E.
    p << feedDots(30) + dish("消毒餐具", "7", "¥14.00\r\n") + feedLines(2) + rules(6) +
             feedLines(1);
    // The 80-dot margin set here holds for the remark line that follows and is set back to 0 right
    // after it.
    p << hpos(0) + utf8("在线支付") + hpos(480) + utf8("¥114.00\r\n") + utf8("备注\r\n") +
             leftMargin(80);
    p.text(kLine + "\\r\\n\\r\\n");  // the customer's remark
    p << leftMargin(0) + rules(2) + feedLines(1);
    p << alignment(1);
    // The QR code names the shop without its branch.
    p.derived([](const QStringList& texts) {
        const QString shop = texts.value(0).section(QChar(0xFF08), 0, 0);
        // An empty shop name yields a marker no rendering contains, so the comparison fails rather
        // than expect an empty QR code.
        return shop.isEmpty() ? QByteArray("<no shop name>") : qrUtf8(0, 1, utf8(shop));
    });
    // After the QR code come an empty line, the slogan, and a line holding the service number.
    p.text("\\r\\n" + kLineEnd + kNumberLine + "\\r\\n");  // slogan and service telephone
    p << rules(2);
    // The same bytes as kCutAndDrawers followed by kBeep.
    p << feedAndHalfCut() + drawer(0, 100, 100) + drawer(1, 100, 100) + beep(1, 500);
    return p;
}

QByteArray separator() {
    return feedDots(10) + horizontalLine(0, 576, 2) + feedDots(10);
}
QByteArray field(const QString& label) {
    return utf8(label) + hpos(192);
}
QByteArray at(int x, const QString& text) {
    return hpos(x) + utf8(text);
}

// The delivery note in the same piece form. The store, order number, customer, address, product
// and telephone lines vary and are matched by pattern; everything else is matched byte for byte.
StreamPieces deliveryNote() {
    StreamPieces p;
    // Reset, Kanji mode with encoding 1, motion units of 200 in both directions (C8 C8), stored
    // image 1 (1C 70 01 00), and the order banner.
    p << resetPrinter() + enableKanji() + textEncoding(1) + motionUnits(200, 200) + nvImage(1) +
             QByteArray("--------------------  #123  --------------------\r\n");
    p << field("发货门店：");
    p.text(kLineEnd);  // the store
    p << field("顾客订单号：");
    p.text(kNumberLine);
    p << field("下单时间：") + "2018-04-16 20:33:01\r\n";
    p << field("顾客期望时间：") + "2018-04-16 20:33:01\r\n";
    p << field("顾客信息：");
    // The mobile pattern accepts one or more asterisks, with digits optional on either side.
    p.text("[^\\r\\n ]+  [0-9]*\\*+[0-9]*\\r\\n");  // name, two spaces, masked mobile number
    // The address prints at double size; the size is set back once the address line has been
    // matched.
    p << utf8("地址：") + hpos(192) + charScale(1, 1);
    p.text(kLineEnd);  // the customer's address
    p << charScale(0, 0);
    p << separator() + at(0, "序号") + at(216, "商品") + at(384, "数量") + at(480, "金额\r\n") +
             separator();
    p << at(0, "1") + hpos(72);
    p.text(kLine);  // the product, its line printed by the separator's feed
    p << at(384, "1") + at(480, "7.00¥\r\n") + separator();
    p << at(240, "运费：0.00") + at(432, "合计：3\r\n") + separator();
    p << emphasized(1) + charScale(0, 1) +
             utf8("请妥善保管此小票，您的签收代表您对商品信息已经确认。\r\n") + emphasized(0) +
             charScale(0, 0);
    p.text(kNumberLine);  // the customer-service telephone
    p << utf8("配送电话：\r\n门店电话：\r\n订单号：  ");
    p.text(kNumberLine);
    p << utf8("线路编码：\r\n备注：   订单备注\r\n");
    p << emphasized(1) + utf8("请顾客在此处签收：\r\n") + emphasized(0);
    // The same ending as the restaurant order.
    p << feedAndHalfCut() + drawer(0, 100, 100) + drawer(1, 100, 100) + beep(1, 500);
    return p;
}

// A picture for the second 58 mm receipt: its left half black, 48 x 48 pixels.
QImage halfDark(bool blackFirstPalette) {
    // Both branches give a 48 by 48 image whose left 24 columns are black, so pictureReceipt
    // expects the same bytes from either form.
    QImage image;
    if (blackFirstPalette) {
        // Black sits at colour index 0, so fill(1) paints white and setPixel(x, y, 0) paints
        // black.
        image = QImage(48, 48, QImage::Format_Mono);
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        image.fill(1);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 24; ++x)
                image.setPixel(x, y, 0);
    } else {
        image = QImage(48, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 24; ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
    }
    return image;
}

// A TCP printer on the loopback that hangs up at once: the port closes under its handle.
class HangingUpPrinter {
public:
    // Binds the loopback with port 0 so the system picks a free port, which getsockname then reads
    // back into addr.
    HangingUpPrinter() {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // On any socket failure the constructor returns with handle still null, which
        // printerHungUp checks.
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        // The connection completes through the listen backlog before accept is called.
        handle = YbPort_OpenTcp("127.0.0.1", ntohs(addr.sin_port), 5000);
        if (!handle) return;
        // The callback is registered before the peer hangs up, so the close cannot go unreported.
        YbPort_SetClosedCallback(handle, &HangingUpPrinter::onClosed, this);
        // Accepts the one pending connection and closes it at once; this makes the port close
        // under the handle.
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer >= 0) ::close(peer);
    }
    ~HangingUpPrinter() {
        YbPort_Close(handle);
        if (listener >= 0) ::close(listener);
    }
    // Called with the user pointer registered above; it sets the flag that printerHungUp waits on.
    static void onClosed(void* user) { static_cast<HangingUpPrinter*>(user)->closed = true; }

    int listener = -1;
    void* handle = nullptr;
    // Atomic because the test polls it while the library's callback sets it.
    std::atomic<bool> closed{false};
};

}  // namespace

class StandardTicketsTest : public QObject {
    Q_OBJECT

private slots:
    void receiptSentInOneWrite_data();
    void receiptSentInOneWrite();
    void receiptLayout_data();
    void receiptLayout();
    void wholeReceipt_data();
    void wholeReceipt();
    void pictureReceipt_data();
    void pictureReceipt();
    void pictureDialogWithoutPicture_data();
    void pictureDialogWithoutPicture();
    void doubleQrCode();
    void pdf417_data();
    void pdf417();
    void fullCaptureStillSent();
    void failingPrinter_data();
    void failingPrinter();
    void printerHungUp();
};

void StandardTicketsTest::receiptSentInOneWrite_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < 3; ++i)
        QTest::newRow(kReceipts[i].name) << i;
}

void StandardTicketsTest::receiptSentInOneWrite() {
    QFETCH(int, index);
    const Receipt& r = kReceipts[index];
    ModalAnswerer answerer;
    // Rendered once up front; its size fixes the capacities of the printers below.
    const QByteArray rendered = render(r.writer);
    QVERIFY(rendered.size() > 100);
    QVERIFY(rendered.startsWith(hex("1B40")));
    QVERIFY(rendered.endsWith(kBeep));

    // What the printer receives is exactly the memory rendering.
    {
        MemoryPrinter printer(65536);
        r.test(printer.handle);
        // The date is masked on both sides because the sending entry renders again and may fall in
        // a later second.
        QCOMPARE(withoutDate(printer.bytes()), withoutDate(rendered));
    }
    // One write: a printer one byte short of the receipt takes nothing of it.
    {
        // Capacity is size - 1. The receipt goes out in one write, so it is refused whole and one
        // warning box reports it.
        MemoryPrinter printer(rendered.size() - 1);
        r.test(printer.handle);
        QCOMPARE(printer.bytes().size(), 0);
        QCOMPARE(answerer.messageBoxes, QStringList{warningBox("Warning", "Write failed")});
    }
    {
        MemoryPrinter printer(rendered.size());
        r.test(printer.handle);
        QCOMPARE(printer.bytes().size(), rendered.size());
    }
    // The exact-capacity send raised no box, so the only box is the refusal above.
    QCOMPARE(answerer.messageBoxes.size(), 1);
}

// Each row lists bytes that must appear in this order, the first as prefix and the last as suffix.
// It then gives how often kRule, kShortBar and kSeparator occur.
void StandardTicketsTest::receiptLayout_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<int>("rules");
    QTest::addColumn<int>("shortBars");
    QTest::addColumn<int>("separators");

    QTest::newRow("58mm 1") << 0
                            << QList<QByteArray>{
                                   hex("1B40"),
                                   hex("0D0A 1B6102"),
                                   hex("0D0A 1B6101"),
                                   row58("apples", 312, "$10.00"),
                                   row58("grapes", 312, "$20.00"),
                                   row58("bananas", 312, "$30.00"),
                                   row58("lemons", 312, "$40.00"),
                                   row58("oranges", 300, "$100.00") + hex("1B6401"),
                                   row58("Before adding tax", 300, "$200.00"),
                                   row58("tax 5.0%", 312, "$10.00"),
                                   hex("1B2D02 1C2D02") + QByteArray(32, ' ') +
                                       hex("1B2D00 1C2D00 1B6401"),
                                   hex("1D2110") + "total" + hpos(216) + "$190.00" +
                                       hex("1D2100 1B6401"),
                                   row58("Customer's payment", 300, "$200.00"),
                                   row58("Change", 312, "$10.00"),
                                   hex("1D683C 1D7703 1D4802 1D6B410B") + "12345678901" + kBeep,
                               }
                            << 0 << 0 << 0;

    QTest::newRow("80mm 1") << 1
                            << QList<QByteArray>{
                                   hex("1B40 1B6402 1C26 1B3901") + kRule + kRule + hex("1B6402"),
                                   hex("1B6102") + utf8("服务台\r\n") + hex("1B6402"),
                                   kShortBar + kShortBar + kShortBar + hex("1B4A0A"),
                                   hex("1B6100 1B4501 1D2111") + hpos(12) + utf8("圆桌") +
                                       hex("1B4A00 1D2100 1B4A0A") + kShortBar,
                                   hex("1B6401 1B4500"),
                                   hex("1B6101 1D2111") + utf8("\r\n15-D-一楼-大厅-散座\r\n"),
                                   hpos(0) + utf8("\r\n热菜类\r\n"),
                                   dishRow("鱼香肉丝", "1", "¥23.50\r\n"),
                                   dishRow("麻辣鸡丝", "1", "¥23.50\r\n") + hpos(0) +
                                       utf8("凉菜类\r\n"),
                                   dishRow("凉拌腐竹", "1", "¥23.50\r\n"),
                                   dishRow("糖醋花生", "1", "¥23.50\r\n") + kRule,
                                   hex("1B4A1E") + dishRow("消毒餐具", "7", "¥14.00\r\n") +
                                       hex("1B6402"),
                                   hpos(0) + utf8("在线支付") + hpos(480) +
                                       utf8("¥114.00\r\n备注\r\n") + hex("1D4C5000"),
                                   hex("0D0A0D0A 1D4C0000") + kRule + kRule + hex("1B6401"),
                                   hex("1B6101 1D6B610001"),
                                   kRule + kRule + kCutAndDrawers + kBeep,
                               }
                            << 26 << 6 << 0;

    QTest::newRow("80mm 2") << 2
                            << QList<QByteArray>{
                                   hex("1B40 1C26 1B3901 1D50C8C8 1C700100") +
                                       "--------------------  #123  --------------------\r\n",
                                   fieldRow("发货门店："),
                                   fieldRow("顾客订单号："),
                                   fieldRow("下单时间：") + "2018-04-16 20:33:01\r\n",
                                   fieldRow("顾客期望时间：") + "2018-04-16 20:33:01\r\n",
                                   fieldRow("顾客信息："),
                                   fieldRow("地址：") + hex("1D2111"),
                                   hex("0D0A 1D2100") + kSeparator,
                                   hpos(0) + utf8("序号") + hpos(216) + utf8("商品") + hpos(384) +
                                       utf8("数量") + hpos(480) + utf8("金额\r\n") + kSeparator,
                                   hpos(0) + "1" + hpos(72),
                                   hpos(384) + "1" + hpos(480) + utf8("7.00¥\r\n") + kSeparator,
                                   hpos(240) + utf8("运费：0.00") + hpos(432) +
                                       utf8("合计：3\r\n") + kSeparator,
                                   hex("1B4501 1D2101") +
                                       utf8("请妥善保管此小票，您的签收代表您对商品信息已经确认。"
                                            "\r\n") +
                                       hex("1B4500 1D2100"),
                                   utf8("配送电话：\r\n门店电话：\r\n订单号：  "),
                                   utf8("\r\n线路编码：\r\n备注：   订单备注\r\n") +
                                       hex("1B4501") + utf8("请顾客在此处签收：\r\n") +
                                       hex("1B4500") + kCutAndDrawers + kBeep,
                               }
                            << 0 << 0 << 4;
}

void StandardTicketsTest::receiptLayout() {
    QFETCH(int, index);
    QFETCH(QList<QByteArray>, parts);
    QFETCH(int, rules);
    QFETCH(int, shortBars);
    QFETCH(int, separators);
    const QByteArray bytes = render(kReceipts[index].writer);
    QVERIFY(bytes.startsWith(parts.first()));
    QVERIFY(bytes.endsWith(parts.last()));
    // An empty result means every part was found in order; otherwise its text becomes the failure
    // message.
    const QString missing = missingInOrder(bytes, parts);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // The three patterns differ in their count byte or segment ends, so none can be found inside
    // another.
    QCOMPARE(occurrences(bytes, kRule), rules);
    QCOMPARE(occurrences(bytes, kShortBar), shortBars);
    QCOMPARE(occurrences(bytes, kSeparator), separators);
    if (index == 0) {
        // The centred date line has no line end of its own: the two feeds print it.
        const QRegularExpression date(
            "\\x1Ba\\x01\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\x1Bd\\x01\\x1Bd\\x01apples");
        // alignment(1), the date, two feedLines(1), then the first item; 0x61 and 0x64 are the
        // letters a and d in the pattern.
        QVERIFY(date.match(QString::fromLatin1(bytes)).hasMatch());
    }
    if (index == 1) {
        // The QR code carries the shop's name in UTF-8 with its two-byte length.
        const int at = bytes.indexOf(hex("1D6B610001"));
        // Read low byte first: a 12-byte name reads as 0x0C | 0x00 << 8 = 12.
        const int n = static_cast<unsigned char>(bytes[at + 5]) |
                      static_cast<unsigned char>(bytes[at + 6]) << 8;
        const QString name = QString::fromUtf8(bytes.mid(at + 7, n));
        // Re-encoding must give back exactly n bytes, so the length covers the whole name and
        // nothing after it.
        QVERIFY(!name.isEmpty() && name.toUtf8().size() == n);
        QVERIFY2(!name.contains(QChar(0xFF08)), "the QR code names the shop without branch");
    }
}

void StandardTicketsTest::wholeReceipt_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("80mm 1") << 1;
    QTest::newRow("80mm 2") << 2;
}

void StandardTicketsTest::wholeReceipt() {
    QFETCH(int, index);
    const StreamPieces expected = index == 1 ? restaurantOrder() : deliveryNote();
    ModalAnswerer answerer;
    const QByteArray bytes = render(kReceipts[index].writer);
    QStringList texts;
    // texts receives the captured text that the derived QR piece reads. A non-empty result names
    // the first piece that fails to match.
    const QString mismatch = expected.mismatch(bytes, &texts);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void StandardTicketsTest::pictureReceipt_data() {
    QTest::addColumn<bool>("blackFirstPalette");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("colour png") << false << "png";
    QTest::newRow("colour bmp") << false << "bmp";
    QTest::newRow("1-bit png, black at index 0") << true << "png";
}

void StandardTicketsTest::pictureReceipt() {
    QFETCH(bool, blackFirstPalette);
    QFETCH(QString, suffix);
    // The picture receipt's text is compared as GBK bytes, so the row is skipped without that
    // codec.
    if (!QTextCodec::codecForName("GBK")) QSKIP("no GBK codec in this Qt");
    QTemporaryDir dir;
    const QString path = dir.filePath("picture." + suffix);
    QVERIFY(halfDark(blackFirstPalette).save(path));
    // Answers the file dialog with the saved picture's path and records the dialog's title and
    // filter.
    ModalAnswerer answerer(chooseFile(path));
    MemoryPrinter printer(65536);
    testStandardMode_58mmSampleTicket2(printer.handle);
    QCOMPARE(answerer.dialogs,
             QStringList{fileDialog("Select Image", "Image File(*.bmp *.jpg *.png)")});

    // 24 columns of 3 bytes, top bit first: the left twelve columns dark, the rest white.
    QByteArray columns = QByteArray(36, '\xFF') + QByteArray(36, '\0');
    // Twelve dark columns of 3 bytes give 36 bytes of 0xFF and twelve white ones 36 zero bytes.
    // The header's 18 00 counts those 24 columns, and kBeep closes the receipt.
    const QByteArray expected = hex("1C26 1B3900") + gbk("这是图片：") + hex("1B2A21 1800") +
                                columns + gbk("图片结束\r\n\r\n\r\n\r\n") + kBeep;
    // Compared as spaced hex so a failure shows where the bytes part.
    QCOMPARE(printer.bytes().toHex(' '), expected.toHex(' '));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void StandardTicketsTest::pictureDialogWithoutPicture_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("nullPrinter");
    QTest::addColumn<int>("boxes");
    // "cancelled" returns an empty path; "not a picture" selects a file that holds text only.
    QTest::newRow("cancelled") << true << false << 0;
    QTest::newRow("not a picture") << false << false << 0;
    // The empty capture still goes out: a port refusing even zero bytes reports it.
    QTest::newRow("cancelled, no port") << true << true << 1;
}

void StandardTicketsTest::pictureDialogWithoutPicture() {
    QFETCH(bool, cancel);
    QFETCH(bool, nullPrinter);
    QFETCH(int, boxes);
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.png");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();
    ModalAnswerer answerer(chooseFile(cancel ? QString() : path));
    MemoryPrinter printer(65536);
    // With the memory port nothing is written. With no port, sending the empty capture fails and
    // raises one box.
    testStandardMode_58mmSampleTicket2(nullPrinter ? nullptr : printer.handle);
    QCOMPARE(answerer.dialogs,
             QStringList{fileDialog("Select Image", "Image File(*.bmp *.jpg *.png)")});
    QCOMPARE(printer.bytes().size(), 0);
    QCOMPARE(answerer.messageBoxes.size(), boxes);
}

void StandardTicketsTest::doubleQrCode() {
    ModalAnswerer answerer;
    MemoryPrinter printer;
    testStandardMode_DoubleQRCode(printer.handle);
    const QByteArray first = "No.123456";
    const QByteArray second = "abcdefg_1234567_abcdefg_1234567_abcdefg_1234567";
    // 47 is 0x2F, which appears high byte first as 00 2F after the first data. The first data's 9
    // bytes appear as 00 09.
    QCOMPARE(second.size(), 47);
    const QByteArray expected = hex("1F5102 04 0000 0009 03 00") + first + hex("00C8 002F 04 00") +
                                second + hex("1B6404") + hex("1F5102 05 0000 0009 01 04") + first +
                                hex("00C8 002F 02 00") + second + hex("1D564200");
    QCOMPARE(printer.bytes().toHex(' '), expected.toHex(' '));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void StandardTicketsTest::pdf417_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("text");  // null: keep the preset
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("prints");
    QTest::newRow("preset") << true << QString() << QByteArray("Hello \xE4\xBD\xA0\xE5\xA5\xBD")
                            << true;
    QTest::newRow("edited") << true << "A1" << QByteArray("A1") << true;
    QTest::newRow("emptied") << true << "" << QByteArray() << false;
    QTest::newRow("cancelled") << false << QString() << QByteArray() << false;
}

void StandardTicketsTest::pdf417() {
    QFETCH(bool, accept);
    QFETCH(QString, text);
    QFETCH(QByteArray, data);
    QFETCH(bool, prints);
    QString title, label, preset;
    // An input dialog has its title, label and preset recorded, its text replaced when the row
    // gives one, and is then accepted or rejected. Any other modal is closed.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        title = dialog->windowTitle();
        label = dialog->labelText();
        preset = dialog->textValue();
        // A null text keeps the preset, while the empty but non-null text of the emptied row
        // clears it.
        if (!text.isNull()) dialog->setTextValue(text);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    MemoryPrinter printer;
    testStandardMode_PDF417Code(printer.handle);
    QCOMPARE(title, QString("PrintPDF417Code"));
    QCOMPARE(label, QString("Code: "));
    QCOMPARE(preset, QString("Hello 你好"));
    QByteArray expected;
    // The store command's length counts the three bytes 30 50 30 plus the data. "A1" gives 2 + 3 =
    // 5, written 05 00; the preset's 12 UTF-8 bytes give 15.
    if (prints)
        expected = hex("1D286B0300304100 1D286B0300304200 1D286B0300304303 1D286B0300304403"
                       "1D286B040030453030 1D286B0300304600 1D286B") +
                   tessuro::test::le16(data.size() + 3) + hex("305030") + data +
                   hex("1D286B0300305130 1D564200");
    // The emptied and cancelled rows expect no bytes at all, not even the setup commands.
    QCOMPARE(printer.bytes().toHex(' '), expected.toHex(' '));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void StandardTicketsTest::fullCaptureStillSent() {
    // A capture already full refuses the closing beep: the writer reports it, and what
    // was captured still reaches the printer.
    ModalAnswerer answerer;
    // A 64-byte capture fills before the receipt ends, so the writer reports one failed write.
    MemoryPrinter m(64);
    writeStandardMode_58mmSampleTicket1(m.handle);
    QCOMPARE(answerer.messageBoxes, QStringList{warningBox("Warning", "Write failed")});
    const QByteArray captured = m.bytes();
    QVERIFY(!captured.isEmpty());
    QVERIFY(captured.startsWith(hex("1B40")));
    MemoryPrinter printer;
    sendMemoryPortData(printer.handle, m.handle);
    QCOMPARE(printer.bytes(), captured);
    // Sending the partial capture raised no further box.
    QCOMPARE(answerer.messageBoxes.size(), 1);
}

void StandardTicketsTest::failingPrinter_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("nullHandle");
    QTest::addColumn<int>("boxes");
    struct Row {
        const char* entry;
        int boxes;
    };
    // The file and text dialogs are cancelled: the picture receipt still sends its empty
    // capture, which a memory port takes; the two codes report nothing.
    const Row rows[] = {{"58mm 1", 1}, {"58mm 2", 0},    {"80mm 1", 1},
                        {"80mm 2", 1}, {"double QR", 0}, {"PDF417", 0}};
    // Each entry gets a refusing-port row and a null-handle row.
    for (const Row& r : rows) {
        QTest::addRow("%s, refusing port", r.entry) << QString(r.entry) << false << r.boxes;
        // The picture receipt's empty capture fits the one-byte memory port but fails on a null
        // handle, so only that entry's null row expects a box.
        const int nullBoxes = QString(r.entry) == "58mm 2" ? 1 : r.boxes;
        QTest::addRow("%s, null handle", r.entry) << QString(r.entry) << true << nullBoxes;
    }
}

void StandardTicketsTest::failingPrinter() {
    QFETCH(QString, entry);
    QFETCH(bool, nullHandle);
    QFETCH(int, boxes);
    const QMap<QString, TestFunc> tests = {{"58mm 1", testStandardMode_58mmSampleTicket1},
                                           {"58mm 2", testStandardMode_58mmSampleTicket2},
                                           {"80mm 1", testStandardMode_80mmSampleTicket1},
                                           {"80mm 2", testStandardMode_80mmSampleTicket2},
                                           {"double QR", testStandardMode_DoubleQRCode},
                                           {"PDF417", testStandardMode_PDF417Code}};
    ModalAnswerer answerer;
    // One byte of room: every command and every receipt is refused.
    MemoryPrinter printer(1);
    tests.value(entry)(nullHandle ? nullptr : printer.handle);
    QCOMPARE(answerer.messageBoxes.size(), boxes);
    // Every box raised is the same write-failed warning.
    for (const QString& box : answerer.messageBoxes)
        QCOMPARE(box, warningBox("Warning", "Write failed"));
    QCOMPARE(printer.bytes().size(), 0);
}

void StandardTicketsTest::printerHungUp() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    HangingUpPrinter printer;
    QVERIFY(printer.handle);
    // Waits for the hang-up to be reported before sending, so the write meets a closed port.
    QTRY_VERIFY_WITH_TIMEOUT(printer.closed, 20000);
    ModalAnswerer answerer;
    testStandardMode_80mmSampleTicket2(printer.handle);
    QCOMPARE(answerer.messageBoxes, QStringList{warningBox("Warning", "Write failed")});
}

QTEST_MAIN(StandardTicketsTest)
#include "test_standard_tickets.moc"
