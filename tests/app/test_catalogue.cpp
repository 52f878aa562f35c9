// The function-test catalogue, its groups and the dispatch from the two lists.

#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <set>

#include "AppTestSupport.h"
#include "MemoryPortWindow.h"
#include "functions/FunctionTestCatalogue.h"
#include "ui_widget.h"
#include "widget.h"
#include "wqinputdialog.h"

using tessuro::test::informationBox;
using tessuro::test::makeWindow;

namespace {

// Filled in by recordingTest and cleared by init before each test function, so each test sees only
// the calls its own clicks caused.
void* g_lastHandle = nullptr;
int g_calls = 0;

// Stands in for every catalogue entry once recordAll has run, so clicks dispatch without sending
// bytes; it keeps the handle it was given and counts calls.
int recordingTest(void* handle) {
    g_lastHandle = handle;
    ++g_calls;
    return 12345;  // never looked at
}

// The item texts of list, in row order.
QStringList rows(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Clicks a row as the user would, through the list's own signal.
void clickRow(QListWidget* list, int row) {
    // The current row is set before the signal because the tests below show that dispatch goes by
    // the group list's current row: with no group current, a clicked entry runs nothing.
    list->setCurrentRow(row);
    emit list->itemClicked(list->item(row));
}

// Points every entry of every group at the recording test.
void recordAll(Widget* w) {
    // Assigns through the iterator's value(), so the window's own group maps are changed in place
    // and later clicks reach recordingTest.
    for (FunctionTestGroup& g : w->functionTestGroups)
        for (auto it = g.funcs.begin(); it != g.funcs.end(); ++it)
            it.value() = recordingTest;
}

// What a stream of bytes must look like: hexadecimal pairs, "??" for any one byte, "..." for
// any run of bytes (none included) and 'text' for the UTF-8 bytes of a text. Without "..." at
// an end the pattern reaches that end of the stream.
class BytePattern {
public:
    // Parses the pattern into segments split at each "...". The list starts with one segment, so a
    // leading "..." leaves an empty first segment and a trailing one an empty last segment. For
    // example, "1B40 ... 0D0A" gives [1B 40] and [0D 0A]. Spaces are skipped anywhere, so pieces
    // joined with or without a space parse the same way.
    explicit BytePattern(const QByteArray& text) {
        segments.append(Segment());
        for (int i = 0; i < text.size();) {
            const char c = text[i];
            if (c == ' ') {
                ++i;
            } else if (text.mid(i, 3) == "...") {
                segments.append(Segment());
                i += 3;
            } else if (c == '\'') {
                // Text between quotes is added as the pattern's own bytes, which are the UTF-8 of
                // the literal as written. A quote with no closing quote marks the whole pattern
                // invalid.
                const int end = text.indexOf('\'', i + 1);
                if (end < 0) {
                    valid = false;
                    return;
                }
                segments.last().add(text.mid(i + 1, end - i - 1), false);
                i = end + 1;
            } else if (text.mid(i, 2) == "??") {
                // A zero placeholder byte, marked wild so that its value is never compared.
                segments.last().add(QByteArray(1, '\0'), true);
                i += 2;
            } else {
                bool ok = false;
                const int byte = text.mid(i, 2).toInt(&ok, 16);
                // The size check catches a lone digit at the end: in "1B4", mid gives "4", which
                // parses but is only one character long.
                if (!ok || text.mid(i, 2).size() != 2) {
                    valid = false;
                    return;
                }
                segments.last().add(QByteArray(1, static_cast<char>(byte)), false);
                i += 2;
            }
        }
    }

    // A single segment must cover the whole stream exactly. Otherwise the first segment is pinned
    // at offset 0 and the last at the end, and each middle segment is taken at its leftmost fit
    // after the one before. The final test keeps the earlier segments from overlapping the last
    // one: "1B ... 1B" against the one-byte stream 1B pins both at offset 0 but ends with from = 1
    // > lastAt = 0, so it fails. An empty pattern matches only an empty stream, and "..." matches
    // any stream.
    bool matches(const QByteArray& s) const {
        if (!valid) return false;
        if (segments.size() == 1) return s.size() == segments[0].bytes.size() && at(0, s, 0);
        const Segment& last = segments.last();
        const int lastAt = s.size() - last.bytes.size();
        if (lastAt < 0 || !at(0, s, 0) || !at(segments.size() - 1, s, lastAt)) return false;
        int from = segments[0].bytes.size();
        for (int k = 1; k + 1 < segments.size(); ++k) {
            int found = -1;
            for (int p = from; p + segments[k].bytes.size() <= lastAt; ++p)
                if (at(k, s, p)) {
                    found = p;
                    break;
                }
            if (found < 0) return false;
            from = found + segments[k].bytes.size();
        }
        return from <= lastAt;
    }

    // False after an unterminated quote or a bad hexadecimal pair; matches then always fails.
    // everyEntrySendsItsOwn checks this first, so that a typo in a row reports the pattern instead
    // of looking like a wrong stream.
    bool valid = true;

private:
    struct Segment {
        QByteArray bytes;
        // add grows bytes and wild together, so both always have the same length.
        QByteArray wild;  // non-zero where any byte will do
        void add(const QByteArray& b, bool any) {
            bytes += b;
            wild += QByteArray(b.size(), any ? '\1' : '\0');
        }
    };

    // Compares segment k at pos, skipping the wild positions; a segment that would run past the
    // end of s does not fit.
    bool at(int k, const QByteArray& s, int pos) const {
        const Segment& g = segments[k];
        if (pos + g.bytes.size() > s.size()) return false;
        for (int i = 0; i < g.bytes.size(); ++i)
            if (!g.wild[i] && s[pos + i] != g.bytes[i]) return false;
        return true;
    }

    // Never empty, since the constructor appends the first segment before it can return early.
    QList<Segment> segments;
};

// What running one catalogue entry on a memory port gave.
struct Outcome {
    // The bytes the memory port received, and the message boxes and dialogs in the form
    // ModalAnswerer records them.
    QByteArray bytes;
    QStringList boxes;
    QStringList dialogs;
};

// One catalogue entry and what it must give on a memory port: its bytes (a BytePattern),
// the boxes it shows and the dialogs it opens, each dialog up to its first filter (the
// catch-all filter after it is left open). Input dialogs are accepted with their defaults;
// file dialogs are cancelled, so that the dialog tells the entry.
struct EntryRow {
    // accept chooses acceptModal for the whole row; without it the answerer's default answers
    // apply. A length of -1 means the total length is not checked.
    QString group;
    QString entry;
    QByteArray bytes;
    QStringList boxes;
    QStringList dialogs;
    bool accept = false;
    int length = -1;  // the whole length, when the row gives it

    EntryRow& box(const QString& b) {
        boxes << b;
        return *this;
    }
    // Sets accept for the row as a whole, so the last call wins. Each row here has at most one
    // dialog.
    EntryRow& dialog(const QString& d, bool accepted) {
        dialogs << d;
        accept = accepted;
        return *this;
    }
    EntryRow& total(int n) {
        length = n;
        return *this;
    }
};

// A row with no boxes and no dialogs; the builder methods add those.
EntryRow row(const QString& group, const QString& entry, const QByteArray& bytes) {
    EntryRow r;
    r.group = group;
    r.entry = entry;
    r.bytes = bytes;
    return r;
}

// Keeps everything before the first ";;". For a dialog recorded as "QFileDialog|Select Image|Image
// File(*.bmp *.jpg *.png);;" followed by another filter, this leaves the class, the title and the
// first filter.
QString firstFilterOnly(const QString& dialog) {
    return dialog.section(";;", 0, 0);
}

// All four must hold. An empty boxes list in a row means that no box may be shown at all.
bool fits(const EntryRow& row, const Outcome& o) {
    QStringList dialogs;
    for (const QString& d : o.dialogs)
        dialogs << firstFilterOnly(d);
    return BytePattern(row.bytes).matches(o.bytes) && o.boxes == row.boxes &&
           dialogs == row.dialogs && (row.length < 0 || o.bytes.size() == row.length);
}

// The names must equal the catalogue's entry names, because runCatalogueEntry finds an entry by
// group and name. The parsing in catalogueRows needs only the two four-digit numbers at the end,
// so "Myanmar Extended-A+AA60-U+AA7F" still yields AA60 and AA7F.
const char* const kUnicodeBlockNames[] = {
    "Basic Latin U+0000-U+007F",
    "Latin-1 Supplement U+0080-U+00FF",
    "Latin Extended-A U+0100-U+017F",
    "Latin Extended-B U+0180-U+024F",
    "IPA Extensions U+0250-U+02AF",
    "Spacing Modifier Letters U+02B0-U+02FF",
    "Combining Diacritical Marks U+0300-U+036F",
    "Greek and Coptic U+0370-U+03FF",
    "Cyrillic U+0400-U+04FF",
    "Cyrillic Supplement U+0500-U+052F",
    "Armenian U+0530-U+058F",
    "Hebrew U+0590-U+05FF",
    "Arabic U+0600-U+06FF",
    "Syriac U+0700-U+074F",
    "Arabic Supplement U+0750-U+077F",
    "Thaana U+0780-U+07BF",
    "NKo U+07C0-U+07FF",
    "Samaritan U+0800-U+083F",
    "Mandaic U+0840-U+085F",
    "Syriac Supplement U+0860-U+086F",
    "Arabic Extended-B U+0870-U+089F",
    "Arabic Extended-A U+08A0-U+08FF",
    "Devanagari U+0900-U+097F",
    "Bengali U+0980-U+09FF",
    "Gurmukhi U+0A00-U+0A7F",
    "Gujarati U+0A80-U+0AFF",
    "Oriya U+0B00-U+0B7F",
    "Tamil U+0B80-U+0BFF",
    "Telugu U+0C00-U+0C7F",
    "Kannada U+0C80-U+0CFF",
    "Malayalam U+0D00-U+0D7F",
    "Sinhala U+0D80-U+0DFF",
    "Thai U+0E00-U+0E7F",
    "Lao U+0E80-U+0EFF",
    "Tibetan U+0F00-U+0FFF",
    "Myanmar U+1000-U+109F",
    "Georgian U+10A0-U+10FF",
    "Hangul Jamo U+1100-U+11FF",
    "Ethiopic U+1200-U+137F",
    "Ethiopic Supplement U+1380-U+139F",
    "Cherokee U+13A0-U+13FF",
    "Unified Canadian Aboriginal Syllabics U+1400-U+167F",
    "Ogham U+1680-U+169F",
    "Runic U+16A0-U+16FF",
    "Tagalog U+1700-U+171F",
    "Hanunoo U+1720-U+173F",
    "Buhid U+1740-U+175F",
    "Tagbanwa U+1760-U+177F",
    "Khmer U+1780-U+17FF",
    "Mongolian U+1800-U+18AF",
    "Unified Canadian Aboriginal Syllabics Extended U+18B0-U+18FF",
    "Limbu U+1900-U+194F",
    "Tai Le U+1950-U+197F",
    "New Tai Lue U+1980-U+19DF",
    "Khmer Symbols U+19E0-U+19FF",
    "Buginese U+1A00-U+1A1F",
    "Tai Tham U+1A20-U+1AAF",
    "Combining Diacritical Marks Extended U+1AB0-U+1AFF",
    "Balinese U+1B00-U+1B7F",
    "Sundanese U+1B80-U+1BBF",
    "Batak U+1BC0-U+1BFF",
    "Lepcha U+1C00-U+1C4F",
    "Ol Chiki U+1C50-U+1C7F",
    "Cyrillic Extended-C U+1C80-U+1C8F",
    "Georgian Extended U+1C90-U+1CBF",
    "Sundanese Supplement U+1CC0-U+1CCF",
    "Vedic Extensions U+1CD0-U+1CFF",
    "Phonetic Extensions U+1D00-U+1D7F",
    "Phonetic Extensions Supplement U+1D80-U+1DBF",
    "Combining Diacritical Marks Supplement U+1DC0-U+1DFF",
    "Latin Extended Additional U+1E00-U+1EFF",
    "Greek Extended U+1F00-U+1FFF",
    "General Punctuation U+2000-U+206F",
    "Superscripts and Subscripts U+2070-U+209F",
    "Currency Symbols U+20A0-U+20CF",
    "Combining Diacritical Marks for Symbols U+20D0-U+20FF",
    "Letterlike Symbols U+2100-U+214F",
    "Number Forms U+2150-U+218F",
    "Arrows U+2190-U+21FF",
    "Mathematical Operators U+2200-U+22FF",
    "Miscellaneous Technical U+2300-U+23FF",
    "Control Pictures U+2400-U+243F",
    "Optical Character Recognition U+2440-U+245F",
    "Enclosed Alphanumerics U+2460-U+24FF",
    "Box Drawing U+2500-U+257F",
    "Block Elements U+2580-U+259F",
    "Geometrics Shapes U+25A0-U+25FF",
    "Miscellaneous Symbols U+2600-U+26FF",
    "Dingbats U+2700-U+27BF",
    "Miscellaneous Mathematical Symbols-A U+27C0-U+27EF",
    "Supplemental Arrows-A U+27F0-U+27FF",
    "Braille Patterns U+2800-U+28FF",
    "Supplemental Arrows-B U+2900-U+297F",
    "Miscellaneous Mathematical Symbols-B U+2980-U+29FF",
    "Supplemental Mathematical Operators U+2A00-U+2AFF",
    "Miscellaneous Symbols and Arrows U+2B00-U+2BFF",
    "Glagolitic U+2C00-U+2C5F",
    "Latin Extended-C U+2C60-U+2C7F",
    "Coptic U+2C80-U+2CFF",
    "Georgian Supplement U+2D00-U+2D2F",
    "Tifinagh U+2D30-U+2D7F",
    "Ethiopic Extended U+2D80-U+2DDF",
    "Cyrillic Extended-A U+2DE0-U+2DFF",
    "Supplemental Punctuation U+2E00-U+2E7F",
    "CJK Radicals Supplement U+2E80-U+2EFF",
    "Kangxi Radicals U+2F00-U+2FDF",
    "Ideographic Description Characters U+2FF0-U+2FFF",
    "CJK Symbols and Punctuation U+3000-U+303F",
    "Hiragana U+3040-U+309F",
    "Katakana U+30A0-U+30FF",
    "Bopomofo U+3100-U+312F",
    "Hangul Compatibility Jamo U+3130-U+318F",
    "Kanbun U+3190-U+319F",
    "Bopomofo Extended U+31A0-U+31BF",
    "CJK Strokes U+31C0-U+31EF",
    "Katakana Phonetic Extensions U+31F0-U+31FF",
    "Enclosed CJK Letters and Months U+3200-U+32FF",
    "CJK Compatibility U+3300-U+33FF",
    "CJK Unified Ideographs Extension A U+3400-U+4DBF",
    "Yijing Hexagram Symbols U+4DC0-U+4DFF",
    "CJK Unified Ideographs U+4E00-U+9FFF",
    "Yi Syllables U+A000-U+A48F",
    "Yi Radicals U+A490-U+A4CF",
    "Lisu U+A4D0-U+A4FF",
    "Vai U+A500-U+A63F",
    "Cyrillic Extended-B U+A640-U+A69F",
    "Bamum U+A6A0-U+A6FF",
    "Modifier Tone Letters U+A700-U+A71F",
    "Latin Extended-D U+A720-U+A7FF",
    "Syloti Nagri U+A800-U+A82F",
    "Common Indic Number Forms U+A830-U+A83F",
    "Phags-pa U+A840-U+A87F",
    "Saurashtra U+A880-U+A8DF",
    "Devanagari Extended U+A8E0-U+A8FF",
    "Kayah Li U+A900-U+A92F",
    "Rejang U+A930-U+A95F",
    "Hangul Jamo Extended-A U+A960-U+A97F",
    "Javanese U+A980-U+A9DF",
    "Myanmar Extended-B U+A9E0-U+A9FF",
    "Cham U+AA00-U+AA5F",
    "Myanmar Extended-A+AA60-U+AA7F",
    "Tai Viet U+AA80-U+AADF",
    "Meetei Mayek Extensions U+AAE0-U+AAFF",
    "Ethiopic Extended-A U+AB00-U+AB2F",
    "Latin Extended-E U+AB30-U+AB6F",
    "Cherokee Supplement U+AB70-U+ABBF",
    "Meetei Mayek U+ABC0-U+ABFF",
    "Hangul Syllables U+AC00-U+D7AF",
    "Hangul Jamo Extended-B U+D7B0-U+D7FF",
    "CJK Compatibility Ideographs U+F900-U+FAFF",
    "Alphabetic Presentation Forms U+FB00-U+FB4F",
    "Arabic Presentation Forms-A U+FB50-U+FDFF",
    "Variation Selectors U+FE00-U+FE0F",
    "Vertical Forms U+FE10-U+FE1F",
    "Combining Half Marks U+FE20-U+FE2F",
    "CJK Compatibility Forms U+FE30-U+FE4F",
    "Small Form Variants U+FE50-U+FE6F",
    "Arabic Presentation Forms-B U+FE70-U+FEFF",
    "Halfwidth and Fullwidth Forms U+FF00-U+FFEF",
    "Specials U+FFF0-U+FFFF",
};

// A block page of code points that all take three UTF-8 bytes: the header and its feed,
// three command bytes, two settings and the character for each code point, a feed after
// every sixteenth, then one more feed and the cut.
int threeByteBlockPageLength(int first, int last) {
    // For CJK Unified Ideographs U+4E00-U+9FFF, n = 20992, so the page is 15 + 3 + 167936 + 1312 *
    // 3 + 3 + 4 = 171897 bytes.
    const int n = last - first + 1;
    return 15 + 3 + n * (5 + 3) + n / 16 * 3 + 3 + 4;
}

// Builds one row for each of the 204 catalogue entries: 3 + 4 + 9 + 9 + 4 + 13 + 2 + 160.
QList<EntryRow> catalogueRows() {
    // Dialog forms that several rows share, as ModalAnswerer records them.
    const QString heat = "WqInputDialog|HeatPara";
    const QString position = "QInputDialog|BlackMark|Print Position(mm): ";
    QList<EntryRow> rows;
    // The FontCheck pattern leaves its middle open, so the total of 741 bytes pins the length of
    // that part.
    rows << row("Basic", "PrintSelfTestPage", "1254") << row("Basic", "ResetPrinter", "1B40")
         << row("Basic", "FontCheck",
                "1B40 1B7000FFFF 1B7001FFFF 1B4A10 0D0A 1B40 1C2E 1B7401 1B2100 2122 ... "
                "0D0A 1D564200 1B40")
                .total(741);
    // The device check's challenge is the library's own; the memory port cannot answer.
    rows << row("Query", "CheckPrinter", "...").box(informationBox("CheckPrinter", "Read failed"))
         << row("Query", "QueryPrinterBufferEmpty", "")
                .box(informationBox("QueryPrinterBufferEmpty", "Port closed"))
         << row("Query", "QueryPrinterStatus", "")
                .box(informationBox("QueryPrinterStatus", "Query Failed\r\n"))
         << row("Query", "QueryPrintResult", "1D2848 0600 3030 01000000")
                .box(informationBox("QueryPrintResult", "Read failed"));
    // The setting rows are accepted with the input dialog's defaults, so their bytes are fixed by
    // those defaults.
    rows << row("Hardware", "KickOutDrawer1", "1B70 00 64 64")
         << row("Hardware", "KickOutDrawer2", "1B70 01 64 64")
         << row("Hardware", "Beep", "1B42 03 03")
         << row("Hardware", "FeedAndHalfCutPaper", "1D564200")
         << row("Hardware", "FullCutPaper", "1B69") << row("Hardware", "HalfCutPaper", "1B6D")
         << row("Hardware", "SetPrintSpeed", "1F2873 0200 1400 1254")
                .dialog("QInputDialog|SetPrintSpeed|Speed(mm/s): ", true)
         << row("Hardware", "SetPrintDensity", "1F2873 0100 02 1254")
                .dialog("QInputDialog|SetPrintDensity|Density: ", true)
         << row("Hardware", "SetPrintHeatPara", "1B37 09 50 02 1254").dialog(heat, true);
    rows << row("BlackMark", "EnableBlackMarkMode", "1F1B1F80 ?? ?? ?? 44")
         << row("BlackMark", "DisableBlackMarkMode", "1F1B1F80 ?? ?? ?? 66")
         << row("BlackMark", "SetBlackMarkFindLength", "1F1B1F81 ?? ?? ?? 2C01")
                .dialog("QInputDialog|BlackMark|MaxFindLength(mm): ", true)
         << row("BlackMark", "FindBlackMark", "1D0C")
         << row("BlackMark", "SetBlackMarkPaperPrintPosition", "1D2846 0400 01 00 0000")
                .dialog(position, true)
         << row("BlackMark", "SetBlackMarkPaperCutPosition", "1D2846 0400 02 00 0000")
                .dialog(position, true)
         << row("BlackMark", "PrintOnBlackMark", "'123456789012345678901234567890' 0D0A")
         << row("BlackMark", "FullCutBlackMarkPaper", "1D5600")
         << row("BlackMark", "HalfCutBlackMarkPaper", "1D5601");
    // Fixed byte sequences with no dialog.
    rows << row("LabelMode", "EnableLabelMode", "1F284C 0100 31")
         << row("LabelMode", "DisableLabelMode", "1F284C 0100 00")
         << row("LabelMode", "CalibrateLabel", "1F63") << row("LabelMode", "FeedLabel", "1A0C00");

    // Spaces are skipped when parsing, so receiptEnd can be appended directly after a piece that
    // ends in a space.
    const QByteArray receiptEnd = "1D564200 1B70006464 1B70016464 1B420105";
    // The second 58 mm ticket opens an image dialog that is cancelled; it sends nothing, and the
    // dialog's title and filter alone tell it from the PrintFile rows.
    rows << row("PrintTicket", "StandardMode_58mmSampleTicket1",
                "1B40 ... 0D0A 1B6102 ... 0D0A 1B6101 ... 1B6401 1B6401 'apples' 1B243801 "
                "'$10.00' 1B6401 ... 1D683C 1D7703 1D4802 1D6B410B '12345678901' 1B420105")
         << row("PrintTicket", "StandardMode_58mmSampleTicket2", "")
                .dialog("QFileDialog|Select Image|Image File(*.bmp *.jpg *.png)", false)
         << row("PrintTicket", "StandardMode_80mmSampleTicket1",
                "1B40 1B6402 1C26 1B3901 1D2703 0000C800 C9009001 91013F02 ... " + receiptEnd)
         << row("PrintTicket", "StandardMode_80mmSampleTicket2",
                "1B40 1C26 1B3901 1D50C8C8 1C700100 "
                "'--------------------  #123  --------------------' 0D0A ... " +
                    receiptEnd)
         << row("PrintTicket", "StandardMode_DoubleQRCode",
                "1F5102 04 0000 0009 03 00 'No.123456' 00C8 002F 04 00 "
                "'abcdefg_1234567_abcdefg_1234567_abcdefg_1234567' 1B6404 "
                "1F5102 05 0000 0009 01 04 'No.123456' 00C8 002F 02 00 "
                "'abcdefg_1234567_abcdefg_1234567_abcdefg_1234567' 1D564200")
         << row("PrintTicket", "StandardMode_PDF417Code",
                "1D286B0300304100 1D286B0300304200 1D286B0300304303 1D286B0300304403 "
                "1D286B040030453030 1D286B0300304600 1D286B 0F00 305030 'Hello 你好' "
                "1D286B0300305130 1D564200")
                .dialog("QInputDialog|PrintPDF417Code|Code: ", true);

    // Page mode: the motion units, page mode, the area, then the defaults.
    const QByteArray pageBegin = "1D50C8C8 1B4C 1B57 0000 0000";
    // The settings restored after the page area, shared by all three page-mode rows.
    const QByteArray pageDefaults =
        "1B5400 1B3320 1B2000 1C530000 1D2100 1D7702 1D683C 1D4802 1D6600";
    // The two hexadecimal pairs after pageBegin differ between the tickets and end the area
    // record.
    rows << row("PrintTicket", "PageMode_58mmSampleTicket1",
                pageBegin + " 8001 2003 " + pageDefaults + " 1C26 1B3901 1D2111 ... 1B0C 1B53 " +
                    receiptEnd)
         << row("PrintTicket", "PageMode_58mmSampleTicket2",
                "1B40 1C26 1B3900 " + pageBegin + " 8001 A000 " + pageDefaults +
                    " ... 1B0C 1B53 1B40 1D4C5000 1B4A28 1B4501 '------------------------' 0A "
                    "1B4500 1B4A30 'ENTRY TIME:' 0A "
                    "'Save the ticket, Scan the code on the ticket to exit.' 0A 1B4A28 1D6888 "
                    "1D6B410B '12345678901' 1B4A28 1D564200 1B40")
         << row("PrintTicket", "PageMode_80mmSampleTicket1",
                pageBegin + " 4002 C800 " + pageDefaults + " 1C26 1B3900 1D2111 ... 1B0C 1B53 " +
                    receiptEnd);

    // Labels: the page, the elements, the page's end, one copy and the beep. "MFG ：0000"
    // is in GBK.
    const QByteArray labelEnd =
        "1A3000 0A00 4600 08 3C 02 00 'No.123456' 00 1A5D00 1A4F0101 1B420105";
    // A quoted text would give UTF-8 bytes, so the GBK form of "MFG ：0000" is written as
    // hexadecimal pairs in the 55 mm and 76 mm rows.
    rows << row("PrintTicket", "LabelMode_48mmx30mmSampleTicket1(UTF8)",
                "1C26 1B3901 1A5B01 0000 0000 8001 C800 00 1A5401 0A00 0A00 1800 0000 "
                "'打印机型号：' ... 00 1A5401 0A00 2800 1800 0000 '한세계를 놓고 말하면 당신은' "
                "00 " +
                    labelEnd)
         << row("PrintTicket", "LabelMode_55mmx30mmSampleTicket1",
                "1C26 1B3900 1A5B01 0000 0000 8001 C800 00 1A5401 0A00 0A00 1800 0000 ... 00 "
                "1A5401 0A00 2800 1800 0000 4D464720A3BA30303030 00 " +
                    labelEnd)
         << row("PrintTicket", "LabelMode_76mmx50mmSampleTicket1",
                "1C26 1B3900 1A5B01 0000 0000 4002 6801 00 1A5401 0A00 0A00 1800 0000 ... 00 "
                "1A5401 0A00 2800 1800 0000 4D464720A3BA30303030 00 " +
                    labelEnd)
         << row("PrintTicket", "LabelMode_76mmx130mmSampleTicket1",
                "1C26 1B3901 1A5B01 0000 0000 6002 1004 00 1A3000 0A00 0A00 08 3C 02 00 "
                "'No.123456' 00 "
                "1A5401 0A00 6400 6000 0000 '1234567890' 00 "
                "1A5401 0A00 C800 6000 0000 'ABCDEFGabcdefg' 00 "
                "1A5401 0A00 2C01 6000 0000 '一二三四五六七八九十' 00 "
                "1A5401 0A00 9001 6000 0000 '한세계를 놓고 말하면' 00 "
                "1A5401 0A00 F401 6000 0000 'ぁぃぅぇぉかきくけこ' 00 "
                "1A5401 0A00 5802 6000 0000 'ΑΒΓΔΕΖΗΘΙΚ' 00 "
                "1A5401 0A00 BC02 6000 0000 'ァィゥヴェォカヵキクケ' 00 "
                "1A5401 0A00 2003 6000 0000 '啊阿吖嗄锕錒腌醃呵' 00 "
                "1A5401 0A00 8403 6000 0000 '0123456789' 00 1A5D00 1A4F0101 1B420105");

    // Both dialogs are cancelled, so nothing is sent; the title and the first filter tell the two
    // entries apart.
    rows << row("PrintFile", "Bin File", "")
                .dialog("QFileDialog|Open File|Bin files (*.bin) (*.bin)", false)
         << row("PrintFile", "Txt File", "")
                .dialog("QFileDialog|Open File|Text files (*.txt) (*.txt)", false);

    // Each block page starts with its range and ends with a feed from the last line, one
    // more feed and the cut; the first two leave out the control characters.
    const QRegularExpression range("([0-9A-F]{4})-U\\+([0-9A-F]{4})$");
    // For Basic Latin the header becomes "[0x0020-0x007F]", because the start is moved past the
    // control characters. It is quoted so that it is matched as text.
    for (const char* name : kUnicodeBlockNames) {
        const QRegularExpressionMatch m = range.match(name);
        int first = m.captured(1).toInt(nullptr, 16);
        const int last = m.captured(2).toInt(nullptr, 16);
        if (first == 0x0000) first = 0x0020;
        if (first == 0x0080) first = 0x00A0;
        // %04X gives four upper-case digits, as in "[0x00A0-0x00FF]" for Latin-1 Supplement.
        const QByteArray header = QString::asprintf("'[0x%04X-0x%04X]'", first, last).toLatin1();
        EntryRow r =
            row("UnicodeTest", name, header + " 1B6401 1C26 1B3901 ... 1B6401 1B6401 1D564200");
        // Only the big blocks get an exact length. In this table the blocks above 4096 code points
        // are CJK Extension A, CJK Unified Ideographs and Hangul Syllables, all above U+07FF,
        // where threeByteBlockPageLength's three-byte count holds.
        if (last - first + 1 > 4096) r.total(threeByteBlockPageLength(first, last));
        rows << r;
    }
    return rows;
}

// Answers a modal as the row says: input dialogs and boxes with OK, file dialogs cancelled.
void acceptModal(QWidget* modal) {
    // The message box is tested first because a QMessageBox is also a QDialog and would otherwise
    // fall to the last branch and be rejected. A box without an OK button is closed with done(0).
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->done(0);
    } else if (auto* heat = qobject_cast<WqInputDialog*>(modal)) {
        // The heat dialog is closed through its own OK button, so its own handling of that click
        // runs.
        heat->btnOk->click();
    } else if (qobject_cast<QInputDialog*>(modal)) {
        static_cast<QDialog*>(modal)->accept();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    }
}

// Only the first 64 bytes are shown in hexadecimal, with " ..." marking a longer stream, so a
// failure message stays readable.
QString describe(const Outcome& o) {
    return QStringLiteral("%1 bytes: %2%3; boxes %4; dialogs %5")
        .arg(o.bytes.size())
        .arg(tessuro::test::hexPairs(o.bytes.left(64)))
        .arg(o.bytes.size() > 64 ? " ..." : "")
        .arg(o.boxes.join(" / "), o.dialogs.join(" / "));
}

}  // namespace

// Checks the catalogue itself, the two lists' dispatch in a real window, and that every entry
// sends bytes that no other entry's row accepts.
class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void catalogueHoldsEightGroups();
    void unicodeEntries();
    void folding();
    void groupClickListsEntries();
    void entryClickRunsItsTest();
    void singleEntryGroupRunsAtOnce();
    void translatedNamesStillDispatch();
    void everyEntrySendsItsOwn_data();
    void everyEntrySendsItsOwn();
    void cleanupTestCase();

private:
    // One window for all entries: building a window takes a while.
    std::unique_ptr<Widget> shared;
};

// Qt Test calls this before each test function, so the recording globals start empty each time.
void CatalogueTest::init() {
    g_lastHandle = nullptr;
    g_calls = 0;
}

// An equal size for funcs and names shows that no name repeats within a group, since a repeated
// name would share one map key. The counts add up to the 204 entries.
void CatalogueTest::catalogueHoldsEightGroups() {
    const QList<FunctionTestEntry> entries = buildFunctionTestEntries();
    QCOMPARE(entries.size(), 204);
    const QList<FunctionTestGroup> groups = groupFunctionTestEntries(entries);
    QStringList names;
    QList<int> counts;
    for (const FunctionTestGroup& g : groups) {
        names << g.name;
        counts << g.names.size();
        QCOMPARE(g.funcs.size(), g.names.size());  // names are distinct within a group
        for (const QString& n : g.names)
            QVERIFY(g.funcs.value(n) != nullptr);
    }
    QCOMPARE(names, (QStringList{"Basic", "Query", "Hardware", "BlackMark", "LabelMode",
                                 "PrintTicket", "PrintFile", "UnicodeTest"}));
    QCOMPARE(counts, (QList<int>{3, 4, 9, 9, 4, 13, 2, 160}));
    QCOMPARE(groups[2].names.mid(0, 3), (QStringList{"KickOutDrawer1", "KickOutDrawer2", "Beep"}));
    QCOMPARE(groups[5].names.at(4), QString("StandardMode_DoubleQRCode"));
    QCOMPARE(groups[5].names.at(9), QString("LabelMode_48mmx30mmSampleTicket1(UTF8)"));
    QCOMPARE(groups[6].names, (QStringList{"Bin File", "Txt File"}));
}

// A set of 160 distinct functions shows that each block has a test of its own. Index 130 is the
// Unicode group's 87th entry, because the Unicode entries start at index 44, after the 44 entries
// of the other groups.
void CatalogueTest::unicodeEntries() {
    const QList<FunctionTestEntry> entries = buildFunctionTestEntries();
    QStringList unicode;
    std::set<FunctionTestFunc> funcs;
    for (const FunctionTestEntry& e : entries)
        if (e.group == "UnicodeTest") {
            unicode << e.name;
            funcs.insert(e.func);
        }
    QCOMPARE(unicode.size(), 160);
    QCOMPARE(funcs.size(), std::size_t(160));  // one test per block
    QCOMPARE(unicode.first(), QString("Basic Latin U+0000-U+007F"));
    QCOMPARE(unicode.at(1), QString("Latin-1 Supplement U+0080-U+00FF"));
    QCOMPARE(unicode.last(), QString("Specials U+FFF0-U+FFFF"));
    QCOMPARE(entries.at(130).name, QString("Geometrics Shapes U+25A0-U+25FF"));
    QCOMPARE(entries.at(184).name, QString("Myanmar Extended-A+AA60-U+AA7F"));
    QVERIFY(unicode.contains("Arabic Extended-B U+0870-U+089F"));
    QVERIFY(unicode.contains("Cyrillic Extended-C U+1C80-U+1C8F"));
    // Ascending, without gaps in the surrogates and the private use area.
    const QRegularExpression range("([0-9A-F]{4})-U\\+([0-9A-F]{4})$");
    // Each block must start after the previous one ends. No block may overlap U+D800 to U+F8FF,
    // the surrogates and the private use area.
    int previousLast = -1;
    for (const QString& name : unicode) {
        const QRegularExpressionMatch m = range.match(name);
        QVERIFY2(m.hasMatch(), qPrintable(name));
        const int first = m.captured(1).toInt(nullptr, 16);
        const int last = m.captured(2).toInt(nullptr, 16);
        QVERIFY2(first > previousLast && last >= first, qPrintable(name));
        QVERIFY2(last < 0xD800 || first > 0xF8FF, qPrintable(name));
        previousLast = last;
    }
}

// Groups follow the order in which their names first appear. An entry joins its group even when
// its function is null, and lookup by name is exact.
void CatalogueTest::folding() {
    QCOMPARE(indexOfFunctionTestGroup({}, "Basic"), -1);
    const QList<FunctionTestGroup> groups = groupFunctionTestEntries(
        {{"A", "x", recordingTest}, {"B", "y", recordingTest}, {"A", "z", nullptr}});
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].names, (QStringList{"x", "z"}));
    QCOMPARE(groups[1].names, QStringList{"y"});
    QCOMPARE(indexOfFunctionTestGroup(groups, "B"), 1);
    QCOMPARE(indexOfFunctionTestGroup(groups, "a"), -1);  // case-sensitive
    QCOMPARE(indexOfFunctionTestGroup(groups, "A "), -1);
}

// Groups start unselected, so the entry list is empty. Clicking a group replaces the list, so 13
// follows 160 rather than 173.
void CatalogueTest::groupClickListsEntries() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    QListWidget* entries = w->ui->listWidgetDetailTest;
    QCOMPARE(rows(groups), (QStringList{"Basic", "Query", "Hardware", "BlackMark", "LabelMode",
                                        "PrintTicket", "PrintFile", "UnicodeTest"}));
    QCOMPARE(entries->count(), 0);
    clickRow(groups, 7);
    QCOMPARE(entries->count(), 160);
    clickRow(groups, 5);
    QCOMPARE(entries->count(), 13);
    clickRow(groups, 5);  // the same group again lists its entries once
    QCOMPARE(rows(entries), w->functionTestGroups[5].names);
}

// The marker's address only shows that dispatch passes the window's handle through unchanged.
// Group 1 is Query and entry 2 is its third entry.
void CatalogueTest::entryClickRunsItsTest() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    recordAll(w.get());
    int marker = 0;
    w->portHandle = &marker;  // stands for the open port's handle
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    QListWidget* entries = w->ui->listWidgetDetailTest;

    clickRow(groups, 1);
    clickRow(entries, 2);
    QCOMPARE(g_calls, 1);
    QCOMPARE(g_lastHandle, static_cast<void*>(&marker));
    QCOMPARE(entries->count(), 4);  // a test's result changes nothing shown

    // The group list's current row moved without a click: the entry is not in that group.
    groups->setCurrentRow(0);
    // The entry list still shows Query's four entries while Basic is current. Basic has no
    // "QueryPrintResult", so nothing runs.
    QCOMPARE(entries->count(), 4);
    emit entries->itemClicked(entries->item(3));  // "QueryPrintResult"
    QCOMPARE(g_calls, 1);
    // No group current: nothing runs.
    groups->setCurrentRow(-1);
    emit entries->itemClicked(entries->item(0));
    QCOMPARE(g_calls, 1);
    // Cleared before the window goes, so that the address of a local of this function is no longer
    // held as the port handle.
    w->portHandle = nullptr;
}

// A group with one entry runs that entry on the group click and lists nothing. The handle is null
// because this fresh window has no open port.
void CatalogueTest::singleEntryGroupRunsAtOnce() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    w->functionTestGroups = groupFunctionTestEntries({{"Solo", "only", recordingTest}});
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    groups->clear();
    groups->addItem("Solo");
    clickRow(groups, 0);
    QCOMPARE(g_calls, 1);
    QCOMPARE(g_lastHandle, nullptr);
    QCOMPARE(w->ui->listWidgetDetailTest->count(), 0);
}

// The group and entry texts are translated (UnicodeTest and the block names are not), yet clicks
// on those texts still reach the recorded function.
void CatalogueTest::translatedNamesStillDispatch() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    tessuro::test::ChineseTranslation chinese;
    QVERIFY(chinese.loaded);
    auto w = makeWindow();
    recordAll(w.get());
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    QListWidget* entries = w->ui->listWidgetDetailTest;
    QCOMPARE(rows(groups), (QStringList{"基础", "查询", "硬件", "黑标", "标签模式", "打印单据",
                                        "打印文件", "UnicodeTest"}));
    clickRow(groups, 2);
    QCOMPARE(rows(entries).mid(0, 3), (QStringList{"开钱箱1", "开钱箱2", "蜂鸣"}));
    clickRow(entries, 1);
    QCOMPARE(g_calls, 1);
    clickRow(groups, 5);
    QCOMPARE(entries->item(4)->text(), QString("StandardMode_DoubleQRCode"));
    // The displayed text at row 9 differs from the catalogue's name for that entry, yet the click
    // on row 4 just after this still dispatches.
    QCOMPARE(entries->item(9)->text(), QString("55mmx30mm标签1(UTF8)"));
    clickRow(entries, 4);
    QCOMPARE(g_calls, 2);
    clickRow(groups, 7);
    QCOMPARE(entries->item(0)->text(), QString("Basic Latin U+0000-U+007F"));
    clickRow(entries, 159);
    QCOMPARE(g_calls, 3);
}

// One data row per entry, titled "group/entry"; only the index is passed, so the test can look its
// row up in its own static copy of the table.
void CatalogueTest::everyEntrySendsItsOwn_data() {
    QTest::addColumn<int>("index");
    const QList<EntryRow> rows = catalogueRows();
    QCOMPARE(rows.size(), 204);
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(qPrintable(rows[i].group + "/" + rows[i].entry)) << i;
}

// The rows are built once and the window once, both across all data rows; the window is released
// in cleanupTestCase.
void CatalogueTest::everyEntrySendsItsOwn() {
    QFETCH(int, index);
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    static const QList<EntryRow> rows = catalogueRows();
    const EntryRow& row = rows[index];
    QVERIFY2(BytePattern(row.bytes).valid, row.bytes.constData());
    if (!shared) shared = makeWindow();

    Outcome o;
    {
        // The port and the answerer live only in this block, so both are gone before the outcome
        // is compared; take() collects the bytes the entry sent.
        tessuro::test::MemoryPortWindow port(shared.get());
        tessuro::test::ModalAnswerer answerer(
            row.accept ? tessuro::test::ModalAnswerer::Handler(acceptModal)
                       : tessuro::test::ModalAnswerer::Handler());
        QVERIFY(tessuro::test::runCatalogueEntry(shared.get(), row.group, row.entry));
        o.bytes = port.take();
        o.boxes = answerer.messageBoxes;
        o.dialogs = answerer.dialogs;
    }
    // Each outcome is then also checked against all 203 other rows, so no two rows accept the same
    // bytes, boxes and dialogs.
    QVERIFY2(fits(row, o), qPrintable(describe(o)));
    // And no other entry's row would take this outcome for its own: the table tells every
    // entry from every other.
    for (int i = 0; i < rows.size(); ++i)
        if (i != index)
            QVERIFY2(!fits(rows[i], o),
                     qPrintable("also fits the row of " + rows[i].group + "/" + rows[i].entry));
}

// Releases the shared window once, after every data row of everyEntrySendsItsOwn has run.
void CatalogueTest::cleanupTestCase() {
    shared.reset();
}

// QTEST_MAIN, unlike the runner fixture's GUI-less main, creates a full application, as the
// windows and dialogs built here need.
QTEST_MAIN(CatalogueTest)
#include "test_catalogue.moc"
