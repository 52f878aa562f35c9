// The Unicode block pages: their exact bytes, the base characters put before combining
// marks, the ranges behind the catalogue's entries, the largest block, repeated clicks and
// the failure paths.

#include <QListWidget>
#include <QRegularExpression>
#include <QtTest>

#include "AppTestSupport.h"
#include "PrinterTestSupport.h"
#include "TicketTestSupport.h"
#include "YbApi.h"
#include "functions/FunctionTestCatalogue.h"
#include "functions/UnicodePages.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::hex;
using tessuro::test::makeWindow;
using tessuro::test::MemoryPrinter;
using tessuro::test::ModalAnswerer;

namespace {

// Five bytes that open each code point's text on a page; codePointTexts splits a page on the first
// of them and expects the other four at the start of each part.
const QByteArray kCodePointPrefix = hex("1C26 1B3901");
// Three bytes that follow the header, end each line of 16 code points and come once more before
// the cut.
const QByteArray kFeed = hex("1B6401");
// Four bytes that close every page, after its final feed.
const QByteArray kCut = hex("1D564200");

// Looks only in the UnicodeTest group and takes the first entry whose name matches; an unknown
// name gives nullptr.
FunctionTestFunc entryTest(const QString& name) {
    for (const FunctionTestEntry& e : buildFunctionTestEntries())
        if (e.group == "UnicodeTest" && e.name == name) return e.func;
    return nullptr;
}

// The page printed by a catalogue entry, as the printer receives it.
QByteArray printedBy(const QString& entry) {
    FunctionTestFunc test = entryTest(entry);
    // A missing entry yields this text instead of a page, so every comparison against it fails
    // instead of calling through a null function.
    if (!test) return "no such entry";
    MemoryPrinter printer;
    // The entry prints into memory, and the bytes are read back once it returns.
    test(printer.handle);
    return printer.bytes();
}

// The text of each code point of a page, in order, without the line feeds.
QStringList codePointTexts(const QByteArray& page) {
    QStringList texts;
    // The first part is the header and its feed; each later part is one code point whose prefix
    // lost its leading byte in the split.
    QList<QByteArray> parts = page.split('\x1C');
    parts.removeFirst();  // the header
    for (QByteArray part : parts) {
        // One wrong part turns the whole result into a single "malformed" entry, which fails any
        // size or content check that follows.
        if (!part.startsWith(hex("26 1B3901"))) return {"malformed"};
        part.remove(0, 4);
        // The last code point of a full page carries line feed, final feed and cut: 3 + 3 + 4 = 10
        // bytes.
        if (part.endsWith(kFeed + kFeed + kCut)) part.chop(10);
        // A code point that ends a line of 16 carries one 3-byte feed; all others carry none.
        if (part.endsWith(kFeed)) part.chop(3);
        texts << QString::fromUtf8(part);
    }
    return texts;
}

// The code points that get a base character, with their exceptions, as ranges that include
// both ends. A base of 0 stands for "a" before even code points and "A" before odd ones.
struct BaseRange {
    int first;
    int last;
    int base;
    QList<int> except;
};

// Mirrors the pages' rules independently of the page code; expectedText and baseCharacterRangeEnds
// read it.
const QList<BaseRange> kBaseRanges = {
    {0x0300, 0x036F, 0, {}},
    {0x0483, 0x0489, 0x0061, {}},
    {0x0591, 0x05C7, 0x05D0, {0x05BE, 0x05C0, 0x05C3, 0x05C6}},
    {0x0610, 0x061A, 0x0640, {}},
    {0x064B, 0x065F, 0x0640, {}},
    {0x0670, 0x0670, 0x0640, {}},
    {0x06D6, 0x06DC, 0x0640, {}},
    {0x06DF, 0x06E4, 0x0640, {}},
    {0x06E7, 0x06E8, 0x0640, {}},
    {0x06EA, 0x06ED, 0x0640, {}},
    {0x0711, 0x0711, 0x072B, {}},
    {0x0730, 0x074A, 0x072B, {}},
    {0x07A6, 0x07B0, 0x0784, {}},
    {0x0816, 0x082D, 0x0814, {0x081A, 0x0824, 0x0828}},
    {0x0898, 0x089F, 0x0887, {}},
    {0x08CA, 0x08FF, 0x08AD, {0x08E2}},
    {0x0E31, 0x0E31, 0x0E4F, {}},
    {0x0E34, 0x0E3A, 0x0E4F, {}},
    {0x0E47, 0x0E4E, 0x0E4F, {}},
    {0x0EB1, 0x0EB1, 0x0ED0, {}},
    {0x0EB4, 0x0EBC, 0x0ED0, {}},
    {0x0EC8, 0x0ECE, 0x0ED0, {}},
    {0x135D, 0x135F, 0x1320, {}},
    {0x1AB0, 0x1ACE, 0x002D, {}},
    {0x1CD0, 0x1CE8, 0x1CE9, {0x1CD3}},
    {0x1CED, 0x1CED, 0x1CE9, {}},
    {0x1CF4, 0x1CF4, 0x1CE9, {}},
    {0x1CF7, 0x1CF9, 0x1CE9, {}},
    {0x1DC0, 0x1DFF, 0x002D, {}},
    {0x20D0, 0x20F0, 0x002D, {}},
    {0x2DE0, 0x2DFF, 0x002D, {}},
    {0xA66F, 0xA672, 0xA69B, {}},
    {0xA674, 0xA67D, 0xA69B, {}},
    {0xA69E, 0xA69F, 0xA69B, {}},
    {0xA6F0, 0xA6F1, 0x002D, {}},
    {0xFE20, 0xFE2F, 0x002D, {}},
};

// "U+05D0 U+0591".
QString units(const QString& text) {
    // One "U+XXXX" per UTF-16 unit, so that a failure message shows a base that is missing or
    // wrong.
    QStringList u;
    for (QChar c : text)
        u << QString::asprintf("U+%04X", c.unicode());
    return u.join(' ');
}

// The text a page prints for c.
QString expectedText(int c) {
    // Each matching range that does not except c adds its base, then c follows: 0x0301 gives "A" +
    // U+0301, 0x05BE gives U+05BE alone.
    QString text;
    for (const BaseRange& r : kBaseRanges)
        if (c >= r.first && c <= r.last && !r.except.contains(c))
            text += QChar(r.base ? r.base : (c % 2 == 0 ? 'a' : 'A'));
    return text + QChar(c);
}

}  // namespace

// QtTest runs each private slot; baseCharacters_data feeds its rows to baseCharacters.
class UnicodePagesTest : public QObject {
    Q_OBJECT

private slots:
    void basicLatinPage();
    void latin1PageLeavesOutControls();
    void baseCharacters_data();
    void baseCharacters();
    void baseCharacterRangeEnds();
    void entriesPrintTheirRanges();
    void largestBlock();
    void largestBlockWaitsAsLongAsItNeeds();
    void rangeArguments();
    void twoClicksPrintTwoPages();
    void failingPrinter();
};

void UnicodePagesTest::basicLatinPage() {
    // The page starts at 0x20, not at the entry's 0x0000, since control codes are left out.
    QByteArray expected = QByteArray("[0x0020-0x007F]") + kFeed;
    // 0x20 to 0x7F is 96 code points, exactly six lines of 16, each closed by a feed.
    for (int line = 0; line < 6; ++line) {
        for (int i = 0; i < 16; ++i)
            expected += kCodePointPrefix + char(0x20 + 16 * line + i);
        expected += kFeed;
    }
    expected += kFeed + kCut;
    const QByteArray page = printedBy("Basic Latin U+0000-U+007F");
    // Comparing hex dumps makes a failure print both byte sequences readably.
    QCOMPARE(page.toHex(' '), expected.toHex(' '));
    // The builder on its own must yield the same bytes as the catalogue entry.
    QCOMPARE(buildUnicodeBlockPage(0x20, 0x7F), expected);
}

void UnicodePagesTest::latin1PageLeavesOutControls() {
    // U+0080 to U+009F are controls, so the page begins at U+00A0, whose UTF-8 form is C2 A0.
    const QByteArray page = printedBy("Latin-1 Supplement U+0080-U+00FF");
    QVERIFY(page.startsWith(QByteArray("[0x00A0-0x00FF]") + kFeed + kCodePointPrefix + hex("C2A0") +
                            kCodePointPrefix + hex("C2A1")));
    const QStringList texts = codePointTexts(page);
    // 0xA0 to 0xFF is 96 code points; U+00FF encodes as C3 BF.
    QCOMPARE(texts.size(), 96);
    QCOMPARE(texts.last(), QString(QChar(0xFF)));
    QVERIFY(page.endsWith(hex("C3BF") + kFeed + kFeed + kCut));
}

void UnicodePagesTest::baseCharacters_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("codePoint");
    // A base value of 0 means the code point is expected without a base character.
    QTest::addColumn<int>("base");  // 0: printed alone
    struct Row {
        const char* entry;
        QList<QPair<int, int>> cases;
    };
    const Row rows[] = {
        {"Combining Diacritical Marks U+0300-U+036F",
         {{0x0300, 'a'}, {0x0301, 'A'}, {0x0302, 'a'}, {0x036F, 'A'}}},
        {"Cyrillic U+0400-U+04FF", {{0x0482, 0}, {0x0483, 'a'}, {0x0489, 'a'}, {0x048A, 0}}},
        {"Hebrew U+0590-U+05FF",
         {{0x0590, 0},
          {0x0591, 0x05D0},
          {0x05BD, 0x05D0},
          {0x05BE, 0},
          {0x05BF, 0x05D0},
          {0x05C0, 0},
          {0x05C3, 0},
          {0x05C6, 0},
          {0x05C7, 0x05D0},
          {0x05C8, 0},
          {0x05D0, 0}}},
        {"Arabic U+0600-U+06FF",
         {{0x0610, 0x0640},
          {0x061B, 0},
          {0x064B, 0x0640},
          {0x0670, 0x0640},
          {0x0671, 0},
          {0x06DD, 0},
          {0x06E5, 0},
          {0x06E8, 0x0640},
          {0x06E9, 0},
          {0x06ED, 0x0640}}},
        {"Syriac U+0700-U+074F", {{0x0711, 0x072B}, {0x0712, 0}, {0x074A, 0x072B}}},
        {"Thaana U+0780-U+07BF", {{0x07A6, 0x0784}, {0x07B1, 0}}},
        {"Samaritan U+0800-U+083F", {{0x0816, 0x0814}, {0x081A, 0}, {0x0824, 0}, {0x082D, 0x0814}}},
        {"Arabic Extended-B U+0870-U+089F", {{0x0897, 0}, {0x0898, 0x0887}}},
        {"Arabic Extended-A U+08A0-U+08FF", {{0x08CA, 0x08AD}, {0x08E2, 0}, {0x08FF, 0x08AD}}},
        {"Thai U+0E00-U+0E7F", {{0x0E31, 0x0E4F}, {0x0E32, 0}, {0x0E4E, 0x0E4F}, {0x0E4F, 0}}},
        {"Lao U+0E80-U+0EFF", {{0x0EB1, 0x0ED0}, {0x0EBD, 0}, {0x0ECE, 0x0ED0}}},
        {"Ethiopic U+1200-U+137F", {{0x135D, 0x1320}, {0x1360, 0}}},
        {"Combining Diacritical Marks Extended U+1AB0-U+1AFF", {{0x1AB0, '-'}, {0x1ACF, 0}}},
        {"Vedic Extensions U+1CD0-U+1CFF",
         {{0x1CD0, 0x1CE9}, {0x1CD3, 0}, {0x1CE9, 0}, {0x1CED, 0x1CE9}, {0x1CF8, 0x1CE9}}},
        {"Combining Diacritical Marks Supplement U+1DC0-U+1DFF", {{0x1DFF, '-'}}},
        {"Combining Diacritical Marks for Symbols U+20D0-U+20FF", {{0x20F0, '-'}, {0x20F1, 0}}},
        {"Cyrillic Extended-A U+2DE0-U+2DFF", {{0x2DE0, '-'}}},
        {"Cyrillic Extended-B U+A640-U+A69F",
         {{0xA66E, 0}, {0xA66F, 0xA69B}, {0xA673, 0}, {0xA67D, 0xA69B}, {0xA69F, 0xA69B}}},
        {"Bamum U+A6A0-U+A6FF", {{0xA6F0, '-'}, {0xA6F2, 0}}},
        {"Combining Half Marks U+FE20-U+FE2F", {{0xFE20, '-'}, {0xFE2F, '-'}}},
    };
    for (const Row& r : rows)
        for (const auto& c : r.cases)
            QTest::addRow("U+%04X", c.first) << QString(r.entry) << c.first << c.second;
}

void UnicodePagesTest::baseCharacters() {
    QFETCH(QString, entry);
    QFETCH(int, codePoint);
    QFETCH(int, base);
    // Kept across calls: consecutive rows for the same entry reuse one printed page instead of
    // printing it per row.
    static QString cachedEntry;
    static QStringList cachedTexts;
    if (entry != cachedEntry) {
        cachedEntry = entry;
        cachedTexts = codePointTexts(printedBy(entry));
    }
    // The block's first code point is taken from the entry name; none of these entries starts at
    // U+0000 or U+0080, whose pages skip controls, so offsets line up.
    const QRegularExpressionMatch m = QRegularExpression("U\\+([0-9A-F]{4})-").match(entry);
    QVERIFY(m.hasMatch());
    // For example, U+05C7 in "Hebrew U+0590-U+05FF" is text 0x05C7 - 0x0590 = 55.
    const int index = codePoint - m.captured(1).toInt(nullptr, 16);
    QVERIFY(index >= 0 && index < cachedTexts.size());
    QString expected;
    if (base) expected += QChar(base);
    expected += QChar(codePoint);
    QCOMPARE(cachedTexts[index], expected);
}

void UnicodePagesTest::baseCharacterRangeEnds() {
    // Every range from the code point before it to the one after it, exceptions included.
    for (const BaseRange& r : kBaseRanges) {
        // One code point before and one after each range checks that bases stop exactly at its
        // ends.
        QByteArray page = buildUnicodeBlockPage(r.first - 1, r.last + 1);
        QVERIFY(page.endsWith(kFeed + kCut));
        // With feed and cut removed, the last code point's text is trimmed like any other line
        // end.
        page.chop(kFeed.size() + kCut.size());
        const QStringList texts = codePointTexts(page);
        // For {0x0670, 0x0670}, the page covers 0x066F to 0x0671: 3 texts.
        QCOMPARE(texts.size(), r.last - r.first + 3);
        for (int c = r.first - 1; c <= r.last + 1; ++c) {
            const QString printed = texts[c - r.first + 1];
            QVERIFY2(printed == expectedText(c),
                     qPrintable(QString::asprintf("U+%04X: printed as ", c) + units(printed) +
                                ", not as " + units(expectedText(c))));
        }
    }
}

void UnicodePagesTest::entriesPrintTheirRanges() {
    // Every entry but the three largest, whose sizes the large-page test covers: the
    // header names the entry's range and every code point of it appears in order.
    int checked = 0;
    // Captures the two four-digit hex numbers that end an entry's name.
    const QRegularExpression range("([0-9A-F]{4})-U\\+([0-9A-F]{4})$");
    for (const FunctionTestEntry& e : buildFunctionTestEntries()) {
        if (e.group != "UnicodeTest") continue;
        const QRegularExpressionMatch m = range.match(e.name);
        QVERIFY2(m.hasMatch(), qPrintable(e.name));
        int first = m.captured(1).toInt(nullptr, 16);
        const int last = m.captured(2).toInt(nullptr, 16);
        // Skips blocks of more than 4096 code points.
        if (last - first + 1 > 4096) continue;
        // The two Latin pages begin after their control codes, as the Latin tests above show.
        if (first == 0x0000) first = 0x0020;
        if (first == 0x0080) first = 0x00A0;
        MemoryPrinter printer;
        e.func(printer.handle);
        const QByteArray page = printer.bytes();
        const QByteArray header = QString::asprintf("[0x%04X-0x%04X]", first, last).toLatin1();
        QVERIFY2(page.startsWith(header + kFeed), qPrintable(e.name));
        QVERIFY2(page.endsWith(kFeed + kFeed + kCut), qPrintable(e.name));
        QCOMPARE(page.count(kCodePointPrefix), last - first + 1);
        // Header feed, one feed per line of 16 and the closing feed: Hebrew's 112 code points give
        // 1 + 7 + 1 = 9.
        QCOMPARE(page.count(kFeed), 1 + (last - first + 1) / 16 + 1);
        ++checked;
    }
    // The count of entries that passed, so an entry dropped from the catalogue or its group also
    // fails.
    QCOMPARE(checked, 157);
}

void UnicodePagesTest::largestBlock() {
    // CJK Unified Ideographs: 20,992 code points of three UTF-8 bytes each, 1,312 lines.
    MemoryPrinter printer(1048576);
    testUnicode_4E00_9FFF(printer.handle);
    const QByteArray page = printer.bytes();
    // Header 15, feed 3, 20,992 × (5-byte prefix + 3 UTF-8 bytes), 1,312 line feeds, final feed 3
    // and cut 4: 171,897 bytes.
    const int expected = 15 + 3 + 20992 * (5 + 3) + 1312 * 3 + 3 + 4;
    QCOMPARE(page.size(), expected);
    QVERIFY(page.size() < 1048576);
    QVERIFY(
        page.startsWith(QByteArray("[0x4E00-0x9FFF]") + kFeed + kCodePointPrefix + hex("E4B880")));
    QVERIFY(page.endsWith(kCodePointPrefix + hex("E9BFBF") + kFeed + kFeed + kCut));
}

void UnicodePagesTest::largestBlockWaitsAsLongAsItNeeds() {
    // About 15 s of a serial line at 115200 baud: the page's one write is given the data
    // time-out, not the 10000 ms of a command that would cut it short.
    tessuro::test::RecordingPort port;
    // The handle writes through a port that records each write with its bytes and time-out.
    void* h = tessuro::test::OpenHandleOver(&port);
    QVERIFY(h);
    testUnicode_4E00_9FFF(h);
    YbPort_Close(h);
    // The whole page must go out in a single write, not spread over several.
    QCOMPARE(port.writes.size(), std::size_t(1));
    // The same 171,897 bytes counted in largestBlock; at 115200 baud, about ten bits per byte,
    // that is close to 15 s.
    QCOMPARE(int(port.writes[0].bytes.size()), 171897);
    QCOMPARE(port.writes[0].timeoutMs, 600000u);
}

void UnicodePagesTest::rangeArguments() {
    // Only the low 16 bits count.
    QCOMPARE(buildUnicodeBlockPage(0x10041, 0x7FFF0042), buildUnicodeBlockPage(0x41, 0x42));
    // -0xFFBF is 0xFFFF0041 as a 32-bit value, so its low 16 bits are 0x0041.
    QVERIFY(buildUnicodeBlockPage(-0xFFBF, 0x42).startsWith("[0x0041-0x0042]"));
    // A range ending at U+FFFF ends; an empty range still prints header, feed and cut.
    const QByteArray specials = buildUnicodeBlockPage(0xFFF0, 0xFFFF);
    QVERIFY(specials.startsWith("[0xFFF0-0xFFFF]"));
    // U+FFF0 to U+FFFF is 16 code points, each still given its prefix.
    QCOMPARE(specials.count(kCodePointPrefix), 16);
    // First above last prints no code points, only header, feed, feed and cut.
    QCOMPARE(buildUnicodeBlockPage(0x42, 0x41),
             QByteArray("[0x0042-0x0041]") + kFeed + kFeed + kCut);
    // A lone surrogate cannot be converted and contributes only its two settings.
    QCOMPARE(buildUnicodeBlockPage(0xD800, 0xD800),
             QByteArray("[0xD800-0xD800]") + kFeed + kCodePointPrefix + kFeed + kCut);
}

void UnicodePagesTest::twoClicksPrintTwoPages() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    ModalAnswerer answerer;
    // A 1 MiB memory port stands where an opened port would be, so the clicks print into memory.
    w->portHandle = YbPort_OpenMemory(1048576);
    QVERIFY(w->portHandle);
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    QListWidget* entries = w->ui->listWidgetDetailTest;
    groups->setCurrentRow(7);
    emit groups->itemClicked(groups->item(7));
    // Confirms the entry at row 11 before clicking it, so a reordered list fails here instead of
    // at the byte comparison.
    QCOMPARE(entries->item(11)->text(), QString("Hebrew U+0590-U+05FF"));
    // The buffer is read right after the clicks, so each click must have printed before returning.
    emit entries->itemClicked(entries->item(11));
    emit entries->itemClicked(entries->item(11));
    const QByteArray printed(YbPort_GetMemoryBuffer(w->portHandle),
                             YbPort_GetMemoryLength(w->portHandle));
    const QByteArray page = buildUnicodeBlockPage(0x0590, 0x05FF);
    QVERIFY(page.startsWith("[0x0590-0x05FF]"));
    // Exactly two copies back to back, nothing added between or after.
    QCOMPARE(printed, page + page);
    QVERIFY(answerer.messageBoxes.isEmpty());
    // The window's handle is cleared after closing so nothing reaches a closed port.
    YbPort_Close(w->portHandle);
    w->portHandle = nullptr;
}

void UnicodePagesTest::failingPrinter() {
    // Nothing is reported, whatever the port does with the page.
    ModalAnswerer answerer;
    // A null handle must return quietly.
    testUnicode_0370_03FF(nullptr);
    // 64 bytes cannot hold the page; nothing may land in it, so no partial page is written.
    MemoryPrinter tooSmall(64);
    testUnicode_0370_03FF(tooSmall.handle);
    QCOMPARE(tooSmall.bytes().size(), 0);
    printUnicodeBlockPage(nullptr, 0x20, 0x7F);
    QVERIFY(answerer.messageBoxes.isEmpty());
}

// Generates main, which runs every private slot in order.
QTEST_MAIN(UnicodePagesTest)
#include "test_unicode_pages.moc"
