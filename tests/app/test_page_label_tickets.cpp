// The page-mode tickets and the labels, written straight to the port: their areas,
// directions and aligned positions, each label's records, the closing decision, and the
// catalogue's PrintTicket entries reaching them.

#include <QImage>
#include <QListWidget>
#include <QRegularExpression>
#include <QtTest>

#include "AppTestSupport.h"
#include "TicketTestSupport.h"
#include "YbApi.h"
#include "functions/SampleTickets.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::fileDialog;
using tessuro::test::hex;
using tessuro::test::hpos;
using tessuro::test::le16;
using tessuro::test::makeWindow;
using tessuro::test::MemoryPrinter;
using tessuro::test::missingInOrder;
using tessuro::test::ModalAnswerer;
using tessuro::test::occurrences;
using tessuro::test::rect;
using tessuro::test::utf8;
using tessuro::test::vpos;
using tessuro::test::warningBox;

namespace {

// The signature of the sample ticket functions, which take the printer handle.
typedef int (*TestFunc)(void*);

const QByteArray kBeep = hex("1B420105");
// The sequence that lotteryTicket and waybill expect at the very end of the stream.
const QByteArray kPageEndCutKickBeep = hex("1B0C 1B53 1D564200 1B70006464 1B70016464 1B420105");

// The defaults that entering page mode sends after the motion units and the area.
QByteArray pageBegin(int width, int height) {
    // Width and height go little-endian between fixed bytes, so pageBegin(384, 800) carries 80 01
    // then 20 03 for its area.
    return hex("1D50C8C8 1B4C 1B57 0000 0000") + le16(width) + le16(height) +
           hex("1B5400 1B3320 1B2000 1C530000 1D2100 1D7702 1D683C 1D4802 1D6600");
}

// One drawn element: the position that was sent and the text bytes right after it (empty
// for barcodes, codes and images, whose command follows).
struct Element {
    // x and y are signed values read with s16 from the two position commands.
    int x;
    int y;
    QByteArray text;
    QByteArray next;  // the first bytes after the text
};

// Reads two bytes at at, little-endian, and sign-extends them through qint16: FF FF reads as -1
// and 80 01 as 384.
int s16(const QByteArray& b, int at) {
    return static_cast<qint16>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

// An element is a horizontal position (1B 24 xL xH) directly followed by a vertical one (1D 24 yL
// yH); a horizontal position without one is skipped. The text runs from the byte after y up to the
// next 1B, 1C, 1D or 1F byte or the end of the stream.
QList<Element> elements(const QByteArray& stream) {
    QList<Element> found;
    const QByteArray h = hex("1B24");
    const QByteArray v = hex("1D24");
    for (int at = stream.indexOf(h); at >= 0; at = stream.indexOf(h, at + 1)) {
        if (stream.mid(at + 4, 2) != v) continue;
        Element e{s16(stream, at + 2), s16(stream, at + 6), QByteArray(), QByteArray()};
        int end = at + 8;
        while (end < stream.size() && !QByteArray("\x1B\x1C\x1D\x1F").contains(stream[end]))
            ++end;
        e.text = stream.mid(at + 8, end - at - 8);
        // Up to four bytes of the command after the text, so a barcode element can be checked by
        // the command that follows it.
        e.next = stream.mid(end, 4);
        found.append(e);
        // The next search starts at the byte that ended the text, so bytes inside a text are never
        // taken for a position.
        at = end - 1;
    }
    return found;
}

// Page-mode text width in dots: 12 per unit below U+0100, 24 per other unit, times the
// width scale; the count stops at a control character.
int textWidth(const QString& text, int widthScale = 0) {
    int w = 0;
    for (QChar c : text) {
        if (c.unicode() < 0x20) break;
        w += c.unicode() < 0x100 ? 12 : 24;
    }
    // widthScale 1 doubles the width: four characters above U+00FF give 4 × 24 × 2 = 192 dots,
    // centred on 384 at x 96.
    return w * (widthScale + 1);
}

// Formats an element for failure messages.
QString describe(const Element& e, const QString& text) {
    return QStringLiteral("(%1, %2) \"%3\"").arg(e.x).arg(e.y).arg(text);
}

// Label records as text, one per command, to compare with the expected list.
QStringList labelRecords(const QByteArray& b, bool utf8Text) {
    // Walks the stream one record at a time, recognising each by its first two or three bytes and
    // stepping by its fixed length. Text and barcode records carry 11 header bytes, then data up
    // to a NUL. An unrecognised byte ends the list with its offset and up to eight bytes in hex,
    // so the failure shows where the stream went astray.
    QStringList out;
    // With no codec, text records read as empty, so the row's comparison fails.
    QTextCodec* codec = QTextCodec::codecForName(utf8Text ? "UTF-8" : "GBK");
    int at = 0;
    auto u16 = [&](int i) {
        return static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8;
    };
    auto u8 = [&](int i) { return static_cast<unsigned char>(b[i]); };
    while (at < b.size()) {
        const QByteArray head = b.mid(at, 3);
        if (b.mid(at, 2) == hex("1C26")) {
            out << "kanji";
            at += 2;
        } else if (b.mid(at, 2) == hex("1B39")) {
            out << QStringLiteral("encoding %1").arg(u8(at + 2));
            at += 3;
        } else if (head == hex("1A5B01")) {
            // A page record holds four 16-bit fields from offset 3 and one byte at offset 11,
            // twelve bytes in all.
            out << QStringLiteral("page %1 %2 %3 %4 %5")
                       .arg(u16(at + 3))
                       .arg(u16(at + 5))
                       .arg(u16(at + 7))
                       .arg(u16(at + 9))
                       .arg(u8(at + 11));
            at += 12;
        } else if (head == hex("1A5401") || head == hex("1A3000")) {
            const int end = b.indexOf('\0', at + 11);
            if (end < 0) return out << "unterminated record";
            const QByteArray data = b.mid(at + 11, end - at - 11);
            // A text record shows four 16-bit fields; a barcode record shows two 16-bit fields,
            // then four single bytes, and its data as Latin-1.
            if (head == hex("1A5401"))
                out << QStringLiteral("text %1 %2 %3 %4 %5")
                           .arg(u16(at + 3))
                           .arg(u16(at + 5))
                           .arg(u16(at + 7))
                           .arg(u16(at + 9))
                           .arg(codec ? codec->toUnicode(data) : QString());
            else
                out << QStringLiteral("barcode %1 %2 %3 %4 %5 %6 %7")
                           .arg(u16(at + 3))
                           .arg(u16(at + 5))
                           .arg(u8(at + 7))
                           .arg(u8(at + 8))
                           .arg(u8(at + 9))
                           .arg(u8(at + 10))
                           .arg(QString::fromLatin1(data));
            // Continues after the NUL that ended the data.
            at = end + 1;
        } else if (head == hex("1A5D00")) {
            out << "end";
            at += 3;
        } else if (head == hex("1A4F01")) {
            out << QStringLiteral("print %1").arg(u8(at + 3));
            at += 4;
        } else if (b.mid(at, 2) == hex("1B42")) {
            out << QStringLiteral("beep %1 %2").arg(u8(at + 2)).arg(u8(at + 3));
            at += 4;
        } else {
            return out << QStringLiteral("unknown at %1: %2")
                              .arg(at)
                              .arg(QString(b.mid(at, 8).toHex(' ')));
        }
    }
    return out;
}

// An expected entry ending in "*" matches any entry that starts with the rest.
bool matches(const QStringList& actual, const QStringList& expected) {
    // Lists of different length never match; "型号：*" matches any entry starting with "型号：".
    if (actual.size() != expected.size()) return false;
    for (int i = 0; i < actual.size(); ++i) {
        const QString& e = expected[i];
        if (e.endsWith('*') ? !actual[i].startsWith(e.chopped(1)) : actual[i] != e) return false;
    }
    return true;
}

}  // namespace

// Lets QTest::addColumn and QFETCH carry the function pointer type.
Q_DECLARE_METATYPE(TestFunc)

class PageLabelTicketsTest : public QObject {
    Q_OBJECT

private slots:
    void lotteryTicket();
    void parkingTicket();
    void waybill();
    void labels_data();
    void labels();
    void failingPrinter_data();
    void failingPrinter();
    void catalogueRunsTheTickets();
};

void PageLabelTicketsTest::lotteryTicket() {
    ModalAnswerer answerer;
    MemoryPrinter printer;
    testPageMode_58mmSampleTicket1(printer.handle);
    const QByteArray b = printer.bytes();
    QVERIFY(answerer.messageBoxes.isEmpty());
    QVERIFY(b.startsWith(pageBegin(384, 800) + hex("1C26 1B3901 1D2111")));
    QVERIFY(b.endsWith(kPageEndCutKickBeep));

    const QList<Element> es = elements(b);
    // Ten elements: the title, six texts, the numbers, the Code 128 barcode and the QR code.
    QCOMPARE(es.size(), 10);
    // The title, double size and centred: baseline 10 + 48 - 3.
    const QString title = QString::fromUtf8(es[0].text);
    QVERIFY(!title.isEmpty());
    QCOMPARE(es[0].y, 55);
    QCOMPARE(es[0].x, (384 - textWidth(title, 1)) / 2);

    struct Text {
        int x;  // -3: against the right edge
        int y;
        const char* text;  // null: an implementer's placeholder
    };
    const Text texts[] = {{0, 81, "销售期2015033"}, {-3, 81, "兑奖期2015033"},
                          {0, 111, nullptr},        {-3, 111, nullptr},
                          {0, 141, "注数5"},        {-3, 141, "金额10.00"}};
    for (int i = 0; i < 6; ++i) {
        // es[1] to es[6] follow the title in the order of texts.
        const Element& e = es[i + 1];
        const QString text = QString::fromUtf8(e.text);
        QVERIFY2(!text.isEmpty(), qPrintable(describe(e, text)));
        if (texts[i].text) QCOMPARE(text, QString::fromUtf8(texts[i].text));
        QCOMPARE(e.y, texts[i].y);
        // Right-hand texts end at the 384-dot edge whatever their width.
        QCOMPARE(texts[i].x == -3 ? e.x + textWidth(text) : e.x,
                 texts[i].x == -3 ? 384 : texts[i].x);
    }
    // Right-aligned starts as worked numbers: "兑奖期2015033" is 3 × 24 + 7 × 12 = 156 dots, so it
    // starts at 384 - 156 = 228; "金额10.00" is 2 × 24 + 5 × 12 = 108 dots and starts at 276.
    QCOMPARE(es[2].x, 228);
    QCOMPARE(es[6].x, 276);

    // The numbers: one text of five lines, tall and underlined, baseline 160 + 48 - 3.
    QVERIFY(b.contains(hex("1B333C 1D2101 1B2D02 1C2D02") + hpos(0) + vpos(205)));
    // The five lines form one element because no 1B, 1C, 1D or 1F byte separates them, so their CR
    // LF pairs stay in its text.
    QCOMPARE(es[7].text, QByteArray(" A: 02  07  10  17  20  21  25\r\n").repeated(5));
    QVERIFY(b.contains(QByteArray(" A: 02  07  10  17  20  21  25\r\n").repeated(5) +
                       hex("1D2100 1B2D00 1C2D00 1B331E")));
    // Code 128 with its bars' bottom row at 460 + 60 - 1, the QR code's top row at 460.
    QVERIFY(b.contains(hex("1D683C 1D7703 1D4802") + hpos(0) + vpos(519) + hex("1D6B490A") +
                       "1234567890"));
    // The QR code's position and its whole command run are matched as one byte sequence.
    QVERIFY(b.contains(hpos(284) + vpos(460) + hex("1D286B03003143 04 1D286B03003145 30") +
                       hex("1D286B0D00315030") + "1234567890" + hex("1D286B0300315130")));
}

void PageLabelTicketsTest::parkingTicket() {
    // Skips the whole test when this Qt has no GBK codec.
    if (!QTextCodec::codecForName("GBK")) QSKIP("no GBK codec in this Qt");
    ModalAnswerer answerer;
    MemoryPrinter printer;
    testPageMode_58mmSampleTicket2(printer.handle);
    const QByteArray b = printer.bytes();
    QVERIFY(answerer.messageBoxes.isEmpty());
    QVERIFY(b.startsWith(hex("1B40 1C26 1B3900") + pageBegin(384, 160)));

    // The logo, 64 dots wide, as stored graphics with its bottom row at 24 + 64 - 1; a
    // set bit is a dark dot of the picture.
    const QImage logo =
        QImage(":/RasterImage/logo_02.bmp").scaledToWidth(64, Qt::FastTransformation);
    // The logo is scaled to 64 dots wide without smoothing; this check confirms it comes out
    // square.
    QCOMPARE(logo.height(), 64);
    QByteArray rows(8 * 64, '\0');
    // Each row takes 8 bytes, most significant bit first: pixel x sets bit 0x80 >> (x % 8) of byte
    // y × 8 + x / 8 when its gray level is below 128.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (qGray(logo.pixel(x, y)) < 128) rows.data()[y * 8 + x / 8] |= char(0x80 >> (x % 8));
    QVERIFY(rows.count('\0') < rows.size());  // the logo has dark dots
    const QByteArray image = hpos(0) + vpos(87) + hex("1D384C 0A020000 307030 0101 31 4000 4000") +
                             rows + hex("1D384C 02000000 3002");
    QVERIFY(b.contains(image));

    const QList<Element> es = elements(b);
    // Three elements: the logo's position, TO and the text below it.
    QCOMPARE(es.size(), 3);
    QCOMPARE(es[1].x, 80);
    QCOMPARE(es[1].y, 24 + 48 - 3);
    QCOMPARE(es[1].text, QByteArray("TO"));
    // TO must appear at (80, 69) with exactly these command bytes around it.
    QVERIFY(b.contains(hex("1D2111") + hpos(80) + vpos(69) + "TO" + hex("1D2100 1B4501")));
    QCOMPARE(es[2].x, 80);
    QCOMPARE(es[2].y, 96 + 24 - 3);
    // Only the form of the second text is checked: capital letters and spaces.
    QVERIFY(QRegularExpression("^[A-Z][A-Z ]*$").match(QString::fromLatin1(es[2].text)).hasMatch());

    // Back in standard mode below the page; the closing reset decides, no drawer, no beep.
    const int pageEnd = b.indexOf(hex("1B0C 1B53"));
    QVERIFY(pageEnd > 0);
    const QByteArray tail = b.mid(pageEnd);
    const QByteArray expectedTail =
        hex("1B0C 1B53 1B40 1D4C5000 1B4A28 1B4501") + "------------------------\n" +
        hex("1B4500 1B4A30") +
        "ENTRY TIME:\nSave the ticket, Scan the code on the ticket to exit.\n" +
        hex("1B4A28 1D6888 1D6B410B") + "12345678901" + hex("1B4A28 1D564200 1B40");
    QCOMPARE(tail.toHex(' '), expectedTail.toHex(' '));
}

void PageLabelTicketsTest::waybill() {
    if (!QTextCodec::codecForName("GBK")) QSKIP("no GBK codec in this Qt");
    ModalAnswerer answerer;
    MemoryPrinter printer;
    testPageMode_80mmSampleTicket1(printer.handle);
    const QByteArray b = printer.bytes();
    QVERIFY(answerer.messageBoxes.isEmpty());
    QVERIFY(b.startsWith(pageBegin(576, 200) + hex("1C26 1B3900 1D2111")));
    QVERIFY(b.endsWith(kPageEndCutKickBeep));

    // The head, 200 dots: the shop centred, the six underscores stretched across all 576
    // dots, and the waybill's barcode centred with its bars' bottom row at 100 + 60 - 1.
    const QList<Element> es = elements(b);
    QVERIFY(es.size() > 3);
    const QString shop = QString::fromLatin1(es[0].text);
    QVERIFY(QRegularExpression("^[A-Za-z][A-Za-z ]*$").match(shop).hasMatch());
    // The shop name is centred at double width: (576 - width × 2) / 2.
    QCOMPARE(es[0].x, (576 - textWidth(shop, 1)) / 2);
    QCOMPARE(es[0].y, 45);
    QVERIFY(b.contains(hex("1D2171") + hpos(0) + vpos(93) + "______"));
    QCOMPARE(es[2].y, 159);
    // es[1] holds the underscores matched above; es[2] is the barcode, whose element has no text
    // and is followed directly by its command.
    QVERIFY(es[2].text.isEmpty());
    QVERIFY(es[2].next.startsWith(hex("1D6B490F")));
    // The 15 bytes after the 4-byte barcode command start with "No." and twelve digits.
    QVERIFY(QRegularExpression("^No\\.\\d{12}")
                .match(QString::fromLatin1(b.mid(b.indexOf(hex("1D6B490F")) + 4, 15)))
                .hasMatch());
    // Any positive barcode width keeps a centred start between 0 and half of 576.
    QVERIFY(es[2].x > 0 && es[2].x < 288);

    // The body below it: 576 x 1400 from y 200, framed, then turned to direction 3.
    const QByteArray body = hex("1B57 0000 C800 4002 7805") + rect(0, 0, 575, 1399, 1) +
                            rect(1, 1, 574, 1398, 0) + hex("1B5403 1D2111");
    const int bodyAt = b.indexOf(body);
    // The body header must come after the head's barcode.
    QVERIFY(bodyAt > b.indexOf(hex("1D6B490F")));

    // The title centred along the 1400-dot length.
    QTextCodec* codec = QTextCodec::codecForName("GBK");
    const QString title = codec->toUnicode(es[3].text);
    QVERIFY(title.endsWith("（测试）托运单"));
    // After the turn to direction 3, the title is centred along the 1400-dot length, not the
    // 576-dot width.
    QCOMPARE(es[3].x, (1400 - textWidth(title, 1)) / 2);
    QCOMPARE(es[3].y, 45);

    // The grid: texts at their rows (baseline y + 21) and the bars between the rows.
    QString declaration = "声明：";
    // 32 numbered items, their numbers running 1 to 8 and repeating, joined by spaces: 3 + 32 × 9
    // + 31 = 322 characters.
    for (int i = 0; i < 32; ++i)
        declaration += QStringLiteral("%1%2、不得虚假报货名").arg(i ? " " : "").arg(i % 8 + 1);
    QCOMPARE(declaration.size(), 322);
    struct Cell {
        int x;
        int y;
        QString text;  // ending in "*": the rest is a placeholder
    };
    const QList<Cell> cells = {
        {0, 64, "发站：*"},
        {300, 64, "到站：*"},
        {600, 64, "托运日期：2016-05-24"},
        {900, 64, "运单号：*"},
        {0, 96, "收货人"},
        {300, 96, "电话：*"},
        {600, 96, "运费：提付10"},
        {0, 128, "发货人"},
        {300, 128, "电话：*"},
        {600, 128, "会员号"},
        {900, 128, "代收款：1000"},
        {0, 160, "货物名称"},
        {150, 160, "件数"},
        {300, 160, "重量"},
        {450, 160, "体积"},
        {600, 160, "保价额"},
        {750, 160, "保价费"},
        {900, 160, "交货方式"},
        {1050, 160, "自提"},
        {0, 192, "配件"},
        {900, 192, "送货费"},
        {0, 224, "托运地址"},
        {150, 224, "*"},
        {900, 224, "预付运费"},
        {0, 256, "到站地址"},
        {150, 256, "*"},
        {900, 256, "提付合计"},
        {0, 288, "备注"},
        {900, 288, "返款"},
        {0, 320, declaration},
        {0, 530, "服务查询：*"},
        {300, 530, "发货人签名"},
        {600, 530, "第一联"},
        {900, 530, "制单"},
    };
    // es[0] to es[3] are the head's shop, underscores and barcode, then the body's title; the
    // cells follow in order.
    QCOMPARE(es.size(), 4 + cells.size());
    for (int i = 0; i < cells.size(); ++i) {
        const Element& e = es[4 + i];
        const QString text = codec->toUnicode(e.text);
        const Cell& c = cells[i];
        QVERIFY2(e.x == c.x && e.y == c.y + 21, qPrintable(describe(e, text)));
        // A placeholder must add at least one character to the fixed prefix.
        const bool ok = c.text.endsWith('*')
                            ? text.startsWith(c.text.chopped(1)) && text.size() > c.text.size() - 1
                            : text == c.text;
        QVERIFY2(ok, qPrintable(describe(e, text)));
    }
    QList<QByteArray> bars;
    // Nine bars, two dots tall across the whole 1400-dot length, one between each pair of
    // neighbouring rows from 64 to 530.
    for (int y : {91, 123, 155, 187, 219, 251, 283, 315, 525})
        bars << rect(0, y, 1399, y + 1, 1);
    // missingInOrder sees only the bytes after the body header.
    const QString missing = missingInOrder(b.mid(bodyAt + body.size()), bars);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // The count 2 + 9 pairs with the two frame rectangles in body and the nine bars.
    QCOMPARE(occurrences(b, hex("1F28520A00")), 2 + 9);
}

void PageLabelTicketsTest::labels_data() {
    QTest::addColumn<TestFunc>("test");
    QTest::addColumn<bool>("utf8Text");
    QTest::addColumn<QStringList>("records");
    // The same barcode record appears in all three small labels.
    const QString barcode70 = "barcode 10 70 8 60 2 0 No.123456";
    QTest::newRow("48 x 30 (UTF-8)") << TestFunc(testLabelMode_48mmx30mmSampleTicket1UTF8) << true
                                     << QStringList{"kanji",
                                                    "encoding 1",
                                                    "page 0 0 384 200 0",
                                                    "text 10 10 24 0 打印机型号：*",
                                                    "text 10 40 24 0 한세계를 놓고 말하면 당신은",
                                                    barcode70,
                                                    "end",
                                                    "print 1",
                                                    "beep 1 5"};
    QTest::newRow("55 x 30") << TestFunc(testLabelMode_55mmx30mmSampleTicket1) << false
                             << QStringList{"kanji",
                                            "encoding 0",
                                            "page 0 0 384 200 0",
                                            "text 10 10 24 0 型号：*",
                                            "text 10 40 24 0 MFG ：0000",
                                            barcode70,
                                            "end",
                                            "print 1",
                                            "beep 1 5"};
    QTest::newRow("76 x 50") << TestFunc(testLabelMode_76mmx50mmSampleTicket1) << false
                             << QStringList{"kanji",
                                            "encoding 0",
                                            "page 0 0 576 360 0",
                                            "text 10 10 24 0 型号：*",
                                            "text 10 40 24 0 MFG ：0000",
                                            barcode70,
                                            "end",
                                            "print 1",
                                            "beep 1 5"};
    // The tall label starts with its barcode at (10, 10), followed by nine text lines.
    QStringList tall = {"kanji", "encoding 1", "page 0 0 608 1040 0",
                        "barcode 10 10 8 60 2 0 No.123456"};
    const QStringList lines = {"1234567890",
                               "ABCDEFGabcdefg",
                               "一二三四五六七八九十",
                               "한세계를 놓고 말하면",
                               "ぁぃぅぇぉかきくけこ",
                               "ΑΒΓΔΕΖΗΘΙΚ",
                               "ァィゥヴェォカヵキクケ",
                               "啊阿吖嗄锕錒腌醃呵",
                               "0123456789"};
    // Line i sits at y 100 × (i + 1), from 100 to 900, at size 96.
    for (int i = 0; i < lines.size(); ++i)
        tall << QStringLiteral("text 10 %1 96 0 %2").arg(100 * (i + 1)).arg(lines[i]);
    tall << "end"
         << "print 1"
         << "beep 1 5";
    QTest::newRow("76 x 130") << TestFunc(testLabelMode_76mmx130mmSampleTicket1) << true << tall;
}

void PageLabelTicketsTest::labels() {
    QFETCH(TestFunc, test);
    QFETCH(bool, utf8Text);
    QFETCH(QStringList, records);
    // Only GBK rows need the codec; UTF-8 rows always run.
    if (!utf8Text && !QTextCodec::codecForName("GBK")) QSKIP("no GBK codec in this Qt");
    ModalAnswerer answerer;
    MemoryPrinter printer;
    test(printer.handle);
    const QStringList actual = labelRecords(printer.bytes(), utf8Text);
    // On a mismatch, the message lists the actual records joined by " | ".
    QVERIFY2(matches(actual, records), qPrintable(actual.join(" | ")));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void PageLabelTicketsTest::failingPrinter_data() {
    QTest::addColumn<TestFunc>("test");
    QTest::addColumn<bool>("nullHandle");
    const QList<QPair<const char*, TestFunc>> tests = {
        {"lottery", testPageMode_58mmSampleTicket1},
        {"parking", testPageMode_58mmSampleTicket2},
        {"waybill", testPageMode_80mmSampleTicket1},
        {"label 48 x 30", testLabelMode_48mmx30mmSampleTicket1UTF8},
        {"label 55 x 30", testLabelMode_55mmx30mmSampleTicket1},
        {"label 76 x 50", testLabelMode_76mmx50mmSampleTicket1},
        {"label 76 x 130", testLabelMode_76mmx130mmSampleTicket1}};
    // Every ticket runs twice: once with a port that refuses writes and once with no handle.
    for (const auto& t : tests) {
        QTest::addRow("%s, refusing port", t.first) << TestFunc(t.second) << false;
        QTest::addRow("%s, null handle", t.first) << TestFunc(t.second) << true;
    }
}

void PageLabelTicketsTest::failingPrinter() {
    QFETCH(TestFunc, test);
    QFETCH(bool, nullHandle);
    // A port with one byte of room refuses every command: the box shows once, at the end.
    ModalAnswerer answerer;
    MemoryPrinter printer(1);
    // A null handle must give the same single box and no bytes.
    test(nullHandle ? nullptr : printer.handle);
    QCOMPARE(answerer.messageBoxes, QStringList{warningBox("Warning", "Write failed")});
    QCOMPARE(printer.bytes().size(), 0);
}

void PageLabelTicketsTest::catalogueRunsTheTickets() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    ModalAnswerer answerer;  // the picture and PDF417 dialogs are cancelled
    // A one-MiB memory port collects every entry's output.
    w->portHandle = YbPort_OpenMemory(1048576);
    QVERIFY(w->portHandle);
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    QListWidget* entries = w->ui->listWidgetDetailTest;
    // Row 5 of the group list is selected and clicked; its detail list must then hold 13 entries.
    groups->setCurrentRow(5);
    emit groups->itemClicked(groups->item(5));
    QCOMPARE(entries->count(), 13);
    // What each entry sends first.
    const QList<QByteArray> starts = {hex("1B40"),
                                      QByteArray(),
                                      hex("1B40 1B6402"),
                                      hex("1B40 1C26 1B3901 1D50C8C8"),
                                      hex("1F510204"),
                                      QByteArray(),
                                      pageBegin(384, 800),
                                      hex("1B40 1C26 1B3900 1D50"),
                                      pageBegin(576, 200),
                                      hex("1C26 1B3901 1A5B01"),
                                      hex("1C26 1B3900 1A5B01"),
                                      hex("1C26 1B3900 1A5B01 0000 0000 4002 6801"),
                                      hex("1C26 1B3901 1A5B01 0000 0000 6002")};
    int sent = 0;
    // Each click is judged only on the bytes it added: the buffer is read whole, and everything
    // before the previous length is dropped.
    for (int i = 0; i < entries->count(); ++i) {
        emit entries->itemClicked(entries->item(i));
        const QByteArray all(YbPort_GetMemoryBuffer(w->portHandle),
                             YbPort_GetMemoryLength(w->portHandle));
        const QByteArray part = all.mid(sent);
        // An empty start means the entry must send nothing at all.
        QVERIFY2(starts[i].isEmpty() ? part.isEmpty() : part.startsWith(starts[i]),
                 qPrintable(entries->item(i)->text()));
        sent = all.size();
    }
    // Only these two dialogs open across all thirteen entries.
    QCOMPARE(answerer.dialogs,
             (QStringList{fileDialog("Select Image", "Image File(*.bmp *.jpg *.png)"),
                          "QInputDialog|PrintPDF417Code|Code: "}));
    QVERIFY(answerer.messageBoxes.isEmpty());
    // Closes the memory port and clears the handle so the window no longer holds it.
    YbPort_Close(w->portHandle);
    w->portHandle = nullptr;
}

QTEST_MAIN(PageLabelTicketsTest)
#include "test_page_label_tickets.moc"
