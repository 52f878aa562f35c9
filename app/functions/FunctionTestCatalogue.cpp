/*
 * Builds the list of function tests the catalogue offers and sorts it into groups.
 * buildFunctionTestEntries makes a flat list of group, shown name and test function: fixed entries
 * first, then one entry for each row of kUnicodeBlocks. groupFunctionTestEntries folds that list
 * into groups in the order each group first appears. Each group gets its names in list order and a
 * table from name to function. Group names and fixed names pass through QObject::tr at build time,
 * so they follow whatever translator is installed at that call, and building again is how another
 * language takes effect.
 */
#include "FunctionTestCatalogue.h"

#include <QObject>

#include "DeviceTests.h"
#include "FileTests.h"
#include "QueryTests.h"
#include "SampleTickets.h"
#include "UnicodePages.h"

namespace {

// One row of the block table: a fixed name and the test that prints that block. Only
// buildFunctionTestEntries reads the table, and it reads it in order, so the row order is the
// order the operator sees.
struct UnicodeBlockEntry {
    // A Latin-1 literal. Every name in the table is plain ASCII, so fromLatin1 reproduces it
    // exactly.
    const char* name;
    // Copied as it stands into the entry, so a block's test is called the same way as any fixed
    // test in the list.
    FunctionTestFunc func;
};

// Block names and ranges as the Unicode block list has them (14.0, Basic Multilingual
// Plane), without the surrogates and the private use area; the names are shown as they
// are, never translated.
const UnicodeBlockEntry kUnicodeBlocks[] = {
    {"Basic Latin U+0000-U+007F", testUnicode_0000_007F},
    {"Latin-1 Supplement U+0080-U+00FF", testUnicode_0080_00FF},
    {"Latin Extended-A U+0100-U+017F", testUnicode_0100_017F},
    {"Latin Extended-B U+0180-U+024F", testUnicode_0180_024F},
    {"IPA Extensions U+0250-U+02AF", testUnicode_0250_02AF},
    {"Spacing Modifier Letters U+02B0-U+02FF", testUnicode_02B0_02FF},
    {"Combining Diacritical Marks U+0300-U+036F", testUnicode_0300_036F},
    {"Greek and Coptic U+0370-U+03FF", testUnicode_0370_03FF},
    {"Cyrillic U+0400-U+04FF", testUnicode_0400_04FF},
    {"Cyrillic Supplement U+0500-U+052F", testUnicode_0500_052F},
    {"Armenian U+0530-U+058F", testUnicode_0530_058F},
    {"Hebrew U+0590-U+05FF", testUnicode_0590_05FF},
    {"Arabic U+0600-U+06FF", testUnicode_0600_06FF},
    {"Syriac U+0700-U+074F", testUnicode_0700_074F},
    {"Arabic Supplement U+0750-U+077F", testUnicode_0750_077F},
    {"Thaana U+0780-U+07BF", testUnicode_0780_07BF},
    {"NKo U+07C0-U+07FF", testUnicode_07C0_07FF},
    {"Samaritan U+0800-U+083F", testUnicode_0800_083F},
    {"Mandaic U+0840-U+085F", testUnicode_0840_085F},
    {"Syriac Supplement U+0860-U+086F", testUnicode_0860_086F},
    {"Arabic Extended-B U+0870-U+089F", testUnicode_0870_089F},
    {"Arabic Extended-A U+08A0-U+08FF", testUnicode_08A0_08FF},
    {"Devanagari U+0900-U+097F", testUnicode_0900_097F},
    {"Bengali U+0980-U+09FF", testUnicode_0980_09FF},
    {"Gurmukhi U+0A00-U+0A7F", testUnicode_0A00_0A7F},
    {"Gujarati U+0A80-U+0AFF", testUnicode_0A80_0AFF},
    {"Oriya U+0B00-U+0B7F", testUnicode_0B00_0B7F},
    {"Tamil U+0B80-U+0BFF", testUnicode_0B80_0BFF},
    {"Telugu U+0C00-U+0C7F", testUnicode_0C00_0C7F},
    {"Kannada U+0C80-U+0CFF", testUnicode_0C80_0CFF},
    {"Malayalam U+0D00-U+0D7F", testUnicode_0D00_0D7F},
    {"Sinhala U+0D80-U+0DFF", testUnicode_0D80_0DFF},
    {"Thai U+0E00-U+0E7F", testUnicode_0E00_0E7F},
    {"Lao U+0E80-U+0EFF", testUnicode_0E80_0EFF},
    {"Tibetan U+0F00-U+0FFF", testUnicode_0F00_0FFF},
    {"Myanmar U+1000-U+109F", testUnicode_1000_109F},
    {"Georgian U+10A0-U+10FF", testUnicode_10A0_10FF},
    {"Hangul Jamo U+1100-U+11FF", testUnicode_1100_11FF},
    {"Ethiopic U+1200-U+137F", testUnicode_1200_137F},
    {"Ethiopic Supplement U+1380-U+139F", testUnicode_1380_139F},
    {"Cherokee U+13A0-U+13FF", testUnicode_13A0_13FF},
    {"Unified Canadian Aboriginal Syllabics U+1400-U+167F", testUnicode_1400_167F},
    {"Ogham U+1680-U+169F", testUnicode_1680_169F},
    {"Runic U+16A0-U+16FF", testUnicode_16A0_16FF},
    {"Tagalog U+1700-U+171F", testUnicode_1700_171F},
    {"Hanunoo U+1720-U+173F", testUnicode_1720_173F},
    {"Buhid U+1740-U+175F", testUnicode_1740_175F},
    {"Tagbanwa U+1760-U+177F", testUnicode_1760_177F},
    {"Khmer U+1780-U+17FF", testUnicode_1780_17FF},
    {"Mongolian U+1800-U+18AF", testUnicode_1800_18AF},
    {"Unified Canadian Aboriginal Syllabics Extended U+18B0-U+18FF", testUnicode_18B0_18FF},
    {"Limbu U+1900-U+194F", testUnicode_1900_194F},
    {"Tai Le U+1950-U+197F", testUnicode_1950_197F},
    {"New Tai Lue U+1980-U+19DF", testUnicode_1980_19DF},
    {"Khmer Symbols U+19E0-U+19FF", testUnicode_19E0_19FF},
    {"Buginese U+1A00-U+1A1F", testUnicode_1A00_1A1F},
    {"Tai Tham U+1A20-U+1AAF", testUnicode_1A20_1AAF},
    {"Combining Diacritical Marks Extended U+1AB0-U+1AFF", testUnicode_1AB0_1AFF},
    {"Balinese U+1B00-U+1B7F", testUnicode_1B00_1B7F},
    {"Sundanese U+1B80-U+1BBF", testUnicode_1B80_1BBF},
    {"Batak U+1BC0-U+1BFF", testUnicode_1BC0_1BFF},
    {"Lepcha U+1C00-U+1C4F", testUnicode_1C00_1C4F},
    {"Ol Chiki U+1C50-U+1C7F", testUnicode_1C50_1C7F},
    {"Cyrillic Extended-C U+1C80-U+1C8F", testUnicode_1C80_1C8F},
    {"Georgian Extended U+1C90-U+1CBF", testUnicode_1C90_1CBF},
    {"Sundanese Supplement U+1CC0-U+1CCF", testUnicode_1CC0_1CCF},
    {"Vedic Extensions U+1CD0-U+1CFF", testUnicode_1CD0_1CFF},
    {"Phonetic Extensions U+1D00-U+1D7F", testUnicode_1D00_1D7F},
    {"Phonetic Extensions Supplement U+1D80-U+1DBF", testUnicode_1D80_1DBF},
    {"Combining Diacritical Marks Supplement U+1DC0-U+1DFF", testUnicode_1DC0_1DFF},
    {"Latin Extended Additional U+1E00-U+1EFF", testUnicode_1E00_1EFF},
    {"Greek Extended U+1F00-U+1FFF", testUnicode_1F00_1FFF},
    {"General Punctuation U+2000-U+206F", testUnicode_2000_206F},
    {"Superscripts and Subscripts U+2070-U+209F", testUnicode_2070_209F},
    {"Currency Symbols U+20A0-U+20CF", testUnicode_20A0_20CF},
    {"Combining Diacritical Marks for Symbols U+20D0-U+20FF", testUnicode_20D0_20FF},
    {"Letterlike Symbols U+2100-U+214F", testUnicode_2100_214F},
    {"Number Forms U+2150-U+218F", testUnicode_2150_218F},
    {"Arrows U+2190-U+21FF", testUnicode_2190_21FF},
    {"Mathematical Operators U+2200-U+22FF", testUnicode_2200_22FF},
    {"Miscellaneous Technical U+2300-U+23FF", testUnicode_2300_23FF},
    {"Control Pictures U+2400-U+243F", testUnicode_2400_243F},
    {"Optical Character Recognition U+2440-U+245F", testUnicode_2440_245F},
    {"Enclosed Alphanumerics U+2460-U+24FF", testUnicode_2460_24FF},
    {"Box Drawing U+2500-U+257F", testUnicode_2500_257F},
    {"Block Elements U+2580-U+259F", testUnicode_2580_259F},
    {"Geometrics Shapes U+25A0-U+25FF", testUnicode_25A0_25FF},
    {"Miscellaneous Symbols U+2600-U+26FF", testUnicode_2600_26FF},
    {"Dingbats U+2700-U+27BF", testUnicode_2700_27BF},
    {"Miscellaneous Mathematical Symbols-A U+27C0-U+27EF", testUnicode_27C0_27EF},
    {"Supplemental Arrows-A U+27F0-U+27FF", testUnicode_27F0_27FF},
    {"Braille Patterns U+2800-U+28FF", testUnicode_2800_28FF},
    {"Supplemental Arrows-B U+2900-U+297F", testUnicode_2900_297F},
    {"Miscellaneous Mathematical Symbols-B U+2980-U+29FF", testUnicode_2980_29FF},
    {"Supplemental Mathematical Operators U+2A00-U+2AFF", testUnicode_2A00_2AFF},
    {"Miscellaneous Symbols and Arrows U+2B00-U+2BFF", testUnicode_2B00_2BFF},
    {"Glagolitic U+2C00-U+2C5F", testUnicode_2C00_2C5F},
    {"Latin Extended-C U+2C60-U+2C7F", testUnicode_2C60_2C7F},
    {"Coptic U+2C80-U+2CFF", testUnicode_2C80_2CFF},
    {"Georgian Supplement U+2D00-U+2D2F", testUnicode_2D00_2D2F},
    {"Tifinagh U+2D30-U+2D7F", testUnicode_2D30_2D7F},
    {"Ethiopic Extended U+2D80-U+2DDF", testUnicode_2D80_2DDF},
    {"Cyrillic Extended-A U+2DE0-U+2DFF", testUnicode_2DE0_2DFF},
    {"Supplemental Punctuation U+2E00-U+2E7F", testUnicode_2E00_2E7F},
    {"CJK Radicals Supplement U+2E80-U+2EFF", testUnicode_2E80_2EFF},
    {"Kangxi Radicals U+2F00-U+2FDF", testUnicode_2F00_2FDF},
    {"Ideographic Description Characters U+2FF0-U+2FFF", testUnicode_2FF0_2FFF},
    {"CJK Symbols and Punctuation U+3000-U+303F", testUnicode_3000_303F},
    {"Hiragana U+3040-U+309F", testUnicode_3040_309F},
    {"Katakana U+30A0-U+30FF", testUnicode_30A0_30FF},
    {"Bopomofo U+3100-U+312F", testUnicode_3100_312F},
    {"Hangul Compatibility Jamo U+3130-U+318F", testUnicode_3130_318F},
    {"Kanbun U+3190-U+319F", testUnicode_3190_319F},
    {"Bopomofo Extended U+31A0-U+31BF", testUnicode_31A0_31BF},
    {"CJK Strokes U+31C0-U+31EF", testUnicode_31C0_31EF},
    {"Katakana Phonetic Extensions U+31F0-U+31FF", testUnicode_31F0_31FF},
    {"Enclosed CJK Letters and Months U+3200-U+32FF", testUnicode_3200_32FF},
    {"CJK Compatibility U+3300-U+33FF", testUnicode_3300_33FF},
    {"CJK Unified Ideographs Extension A U+3400-U+4DBF", testUnicode_3400_4DBF},
    {"Yijing Hexagram Symbols U+4DC0-U+4DFF", testUnicode_4DC0_4DFF},
    {"CJK Unified Ideographs U+4E00-U+9FFF", testUnicode_4E00_9FFF},
    {"Yi Syllables U+A000-U+A48F", testUnicode_A000_A48F},
    {"Yi Radicals U+A490-U+A4CF", testUnicode_A490_A4CF},
    {"Lisu U+A4D0-U+A4FF", testUnicode_A4D0_A4FF},
    {"Vai U+A500-U+A63F", testUnicode_A500_A63F},
    {"Cyrillic Extended-B U+A640-U+A69F", testUnicode_A640_A69F},
    {"Bamum U+A6A0-U+A6FF", testUnicode_A6A0_A6FF},
    {"Modifier Tone Letters U+A700-U+A71F", testUnicode_A700_A71F},
    {"Latin Extended-D U+A720-U+A7FF", testUnicode_A720_A7FF},
    {"Syloti Nagri U+A800-U+A82F", testUnicode_A800_A82F},
    {"Common Indic Number Forms U+A830-U+A83F", testUnicode_A830_A83F},
    {"Phags-pa U+A840-U+A87F", testUnicode_A840_A87F},
    {"Saurashtra U+A880-U+A8DF", testUnicode_A880_A8DF},
    {"Devanagari Extended U+A8E0-U+A8FF", testUnicode_A8E0_A8FF},
    {"Kayah Li U+A900-U+A92F", testUnicode_A900_A92F},
    {"Rejang U+A930-U+A95F", testUnicode_A930_A95F},
    {"Hangul Jamo Extended-A U+A960-U+A97F", testUnicode_A960_A97F},
    {"Javanese U+A980-U+A9DF", testUnicode_A980_A9DF},
    {"Myanmar Extended-B U+A9E0-U+A9FF", testUnicode_A9E0_A9FF},
    {"Cham U+AA00-U+AA5F", testUnicode_AA00_AA5F},
    {"Myanmar Extended-A+AA60-U+AA7F", testUnicode_AA60_AA7F},
    {"Tai Viet U+AA80-U+AADF", testUnicode_AA80_AADF},
    {"Meetei Mayek Extensions U+AAE0-U+AAFF", testUnicode_AAE0_AAFF},
    {"Ethiopic Extended-A U+AB00-U+AB2F", testUnicode_AB00_AB2F},
    {"Latin Extended-E U+AB30-U+AB6F", testUnicode_AB30_AB6F},
    {"Cherokee Supplement U+AB70-U+ABBF", testUnicode_AB70_ABBF},
    {"Meetei Mayek U+ABC0-U+ABFF", testUnicode_ABC0_ABFF},
    {"Hangul Syllables U+AC00-U+D7AF", testUnicode_AC00_D7AF},
    {"Hangul Jamo Extended-B U+D7B0-U+D7FF", testUnicode_D7B0_D7FF},
    {"CJK Compatibility Ideographs U+F900-U+FAFF", testUnicode_F900_FAFF},
    {"Alphabetic Presentation Forms U+FB00-U+FB4F", testUnicode_FB00_FB4F},
    {"Arabic Presentation Forms-A U+FB50-U+FDFF", testUnicode_FB50_FDFF},
    {"Variation Selectors U+FE00-U+FE0F", testUnicode_FE00_FE0F},
    {"Vertical Forms U+FE10-U+FE1F", testUnicode_FE10_FE1F},
    {"Combining Half Marks U+FE20-U+FE2F", testUnicode_FE20_FE2F},
    {"CJK Compatibility Forms U+FE30-U+FE4F", testUnicode_FE30_FE4F},
    {"Small Form Variants U+FE50-U+FE6F", testUnicode_FE50_FE6F},
    {"Arabic Presentation Forms-B U+FE70-U+FEFF", testUnicode_FE70_FEFF},
    {"Halfwidth and Fullwidth Forms U+FF00-U+FFEF", testUnicode_FF00_FFEF},
    {"Specials U+FFF0-U+FFFF", testUnicode_FFF0_FFFF},
};

}  // namespace

// Builds a new list on every call and caches nothing. Each call redoes every tr lookup and walks
// the whole block table, and the texts reflect the translator installed at that moment.
QList<FunctionTestEntry> buildFunctionTestEntries() {
    // Each group label is translated once and reused, so every entry of a group carries the
    // identical text. groupFunctionTestEntries joins entries only by exact string equality, so a
    // group label that differed between entries would split the group in two.
    const QString basic = QObject::tr("Basic");
    const QString query = QObject::tr("Query");
    const QString hardware = QObject::tr("Hardware");
    const QString blackMark = QObject::tr("BlackMark");
    const QString labelMode = QObject::tr("LabelMode");
    // This label covers both the standard-mode and the page- and label-mode sample tickets, which
    // therefore appear together in one group.
    const QString printTicket = QObject::tr("PrintTicket");
    const QString printFile = QObject::tr("PrintFile");
    // Used only for the block entries appended after the fixed list, so this group always comes
    // out last.
    const QString unicodeTest = QObject::tr("UnicodeTest");

    // Position in this list decides the display. Groups come out as Basic, Query, Hardware,
    // BlackMark, LabelMode, PrintTicket, PrintFile, then UnicodeTest, and names keep this order
    // within each group. There are 44 fixed entries: 3, 4, 9, 9, 4, 13 and 2 per group. Tests from
    // different files can share a group, as the font check does under Basic. Both drawer entries
    // use the one translation of "KickOutDrawer" and differ only by the appended digit.
    QList<FunctionTestEntry> entries = {
        {basic, QObject::tr("PrintSelfTestPage"), testPrintSelfTestPage},
        {basic, QObject::tr("ResetPrinter"), testResetPrinter},
        {basic, QObject::tr("FontCheck"), testFontCheck},
        {query, QObject::tr("CheckPrinter"), testCheckPrinter},
        {query, QObject::tr("QueryPrinterBufferEmpty"), testQueryPrinterBufferEmpty},
        {query, QObject::tr("QueryPrinterStatus"), testQueryPrinterStatus},
        {query, QObject::tr("QueryPrintResult"), testQueryPrintResult},
        // The drawer number stays a plain digit after the translated word.
        {hardware, QObject::tr("KickOutDrawer") + "1", testKickOutDrawer1},
        {hardware, QObject::tr("KickOutDrawer") + "2", testKickOutDrawer2},
        {hardware, QObject::tr("Beep"), testBeep},
        {hardware, QObject::tr("FeedAndHalfCutPaper"), testFeedAndHalfCutPaper},
        {hardware, QObject::tr("FullCutPaper"), testFullCutPaper},
        {hardware, QObject::tr("HalfCutPaper"), testHalfCutPaper},
        {hardware, QObject::tr("SetPrintSpeed"), testSetPrintSpeed},
        {hardware, QObject::tr("SetPrintDensity"), testSetPrintDensity},
        {hardware, QObject::tr("SetPrintHeatPara"), testSetPrintHeatPara},
        {blackMark, QObject::tr("EnableBlackMarkMode"), testEnableBlackMarkMode},
        {blackMark, QObject::tr("DisableBlackMarkMode"), testDisableBlackMarkMode},
        {blackMark, QObject::tr("SetBlackMarkFindLength"), testSetBlackMarkFindLength},
        {blackMark, QObject::tr("FindBlackMark"), testFindBlackMark},
        {blackMark, QObject::tr("SetBlackMarkPaperPrintPosition"),
         testSetBlackMarkPaperPrintPosition},
        {blackMark, QObject::tr("SetBlackMarkPaperCutPosition"), testSetBlackMarkPaperCutPosition},
        {blackMark, QObject::tr("PrintOnBlackMark"), testPrintOnBlackMark},
        {blackMark, QObject::tr("FullCutBlackMarkPaper"), testFullCutBlackMarkPaper},
        {blackMark, QObject::tr("HalfCutBlackMarkPaper"), testHalfCutBlackMarkPaper},
        {labelMode, QObject::tr("EnableLabelMode"), testEnableLabelMode},
        {labelMode, QObject::tr("DisableLabelMode"), testDisableLabelMode},
        {labelMode, QObject::tr("CalibrateLabel"), testCalibrateLabel},
        {labelMode, QObject::tr("FeedLabel"), testFeedLabel},
        {printTicket, QObject::tr("StandardMode_58mmSampleTicket1"),
         testStandardMode_58mmSampleTicket1},
        {printTicket, QObject::tr("StandardMode_58mmSampleTicket2"),
         testStandardMode_58mmSampleTicket2},
        {printTicket, QObject::tr("StandardMode_80mmSampleTicket1"),
         testStandardMode_80mmSampleTicket1},
        {printTicket, QObject::tr("StandardMode_80mmSampleTicket2"),
         testStandardMode_80mmSampleTicket2},
        {printTicket, QObject::tr("StandardMode_DoubleQRCode"), testStandardMode_DoubleQRCode},
        {printTicket, QObject::tr("StandardMode_PDF417Code"), testStandardMode_PDF417Code},
        {printTicket, QObject::tr("PageMode_58mmSampleTicket1"), testPageMode_58mmSampleTicket1},
        {printTicket, QObject::tr("PageMode_58mmSampleTicket2"), testPageMode_58mmSampleTicket2},
        {printTicket, QObject::tr("PageMode_80mmSampleTicket1"), testPageMode_80mmSampleTicket1},
        {printTicket, QObject::tr("LabelMode_48mmx30mmSampleTicket1(UTF8)"),
         testLabelMode_48mmx30mmSampleTicket1UTF8},
        {printTicket, QObject::tr("LabelMode_55mmx30mmSampleTicket1"),
         testLabelMode_55mmx30mmSampleTicket1},
        {printTicket, QObject::tr("LabelMode_76mmx50mmSampleTicket1"),
         testLabelMode_76mmx50mmSampleTicket1},
        {printTicket, QObject::tr("LabelMode_76mmx130mmSampleTicket1"),
         testLabelMode_76mmx130mmSampleTicket1},
        {printFile, QObject::tr("Bin File"), testBinFile},
        {printFile, QObject::tr("Txt File"), testTxtFile},
    };
    // Block names skip tr and are converted as they stand, so they read the same in every language
    // while their group label is translated.
    for (const UnicodeBlockEntry& block : kUnicodeBlocks)
        entries.append({unicodeTest, QString::fromLatin1(block.name), block.func});
    // The fixed entries come first, and the block entries follow in table order from Basic Latin
    // to Specials.
    return entries;
}

// A linear search by exact, case-sensitive comparison; the first match wins. A group name that
// differs only in case or spacing counts as a new group.
int indexOfFunctionTestGroup(const QList<FunctionTestGroup>& groups, const QString& name) {
    for (int i = 0; i < groups.size(); ++i)
        if (groups[i].name == name) return i;
    // -1 means no group has the name, which is also the result for an empty list.
    return -1;
}

// Groups appear in the order of each group's first entry, and entries of one group need not be
// adjacent. For entries Basic A, Query B, Basic C the result is Basic with names A and C, then
// Query with B.
QList<FunctionTestGroup> groupFunctionTestEntries(const QList<FunctionTestEntry>& entries) {
    QList<FunctionTestGroup> groups;
    for (const FunctionTestEntry& entry : entries) {
        // Finding the group costs one scan of the groups built so far for each entry.
        int i = indexOfFunctionTestGroup(groups, entry.group);
        if (i < 0) {
            // A new group starts with no names and an empty table and is appended, so its index is
            // the last one.
            groups.append(FunctionTestGroup{entry.group, QStringList(), {}});
            i = groups.size() - 1;
        }
        // The list keeps every name in entry order, and it, not the table, fixes the order in
        // which names are shown.
        groups[i].names.append(entry.name);
        // The key is the shown, possibly translated, name, so a caller must look a test up with
        // the exact text taken from names. An untranslated spelling finds nothing once a
        // translator is active.
        groups[i].funcs.insert(entry.name, entry.func);
    }
    // An empty entry list gives an empty group list.
    return groups;
}
