// PLACEHOLDER: empty stand-ins for the sample tickets and the Unicode block pages, so that the
// catalogue links before they land. Their work replaces this file.

#include "SampleTickets.h"
#include "UnicodePages.h"

// The sample-ticket tests are reached through the same pointer table; a detail click finds a test
// by the shown, translated entry name, so the entry text and its key in funcs must stay equal.
int testStandardMode_58mmSampleTicket1(void*) {
    return 0;
}
int testStandardMode_58mmSampleTicket2(void*) {
    return 0;
}
int testStandardMode_80mmSampleTicket1(void*) {
    return 0;
}
int testStandardMode_80mmSampleTicket2(void*) {
    return 0;
}
int testStandardMode_DoubleQRCode(void*) {
    return 0;
}
int testStandardMode_PDF417Code(void*) {
    return 0;
}
int testPageMode_58mmSampleTicket1(void*) {
    return 0;
}
int testPageMode_58mmSampleTicket2(void*) {
    return 0;
}
int testPageMode_80mmSampleTicket1(void*) {
    return 0;
}
int testLabelMode_48mmx30mmSampleTicket1UTF8(void*) {
    return 0;
}
int testLabelMode_55mmx30mmSampleTicket1(void*) {
    return 0;
}
int testLabelMode_76mmx50mmSampleTicket1(void*) {
    return 0;
}
int testLabelMode_76mmx130mmSampleTicket1(void*) {
    return 0;
}
// A detail click looks up the entry text in the group selected in the group list, so a name listed
// under another group finds no test and nothing runs.
int testUnicode_0000_007F(void*) {
    return 0;
}
int testUnicode_0080_00FF(void*) {
    return 0;
}
int testUnicode_0100_017F(void*) {
    return 0;
}
int testUnicode_0180_024F(void*) {
    return 0;
}
int testUnicode_0250_02AF(void*) {
    return 0;
}
int testUnicode_02B0_02FF(void*) {
    return 0;
}
int testUnicode_0300_036F(void*) {
    return 0;
}
int testUnicode_0370_03FF(void*) {
    return 0;
}
int testUnicode_0400_04FF(void*) {
    return 0;
}
int testUnicode_0500_052F(void*) {
    return 0;
}
int testUnicode_0530_058F(void*) {
    return 0;
}
int testUnicode_0590_05FF(void*) {
    return 0;
}
int testUnicode_0600_06FF(void*) {
    return 0;
}
int testUnicode_0700_074F(void*) {
    return 0;
}
int testUnicode_0750_077F(void*) {
    return 0;
}
int testUnicode_0780_07BF(void*) {
    return 0;
}
int testUnicode_07C0_07FF(void*) {
    return 0;
}
int testUnicode_0800_083F(void*) {
    return 0;
}
int testUnicode_0840_085F(void*) {
    return 0;
}
int testUnicode_0860_086F(void*) {
    return 0;
}
int testUnicode_0870_089F(void*) {
    return 0;
}
int testUnicode_08A0_08FF(void*) {
    return 0;
}
int testUnicode_0900_097F(void*) {
    return 0;
}
int testUnicode_0980_09FF(void*) {
    return 0;
}
int testUnicode_0A00_0A7F(void*) {
    return 0;
}
int testUnicode_0A80_0AFF(void*) {
    return 0;
}
int testUnicode_0B00_0B7F(void*) {
    return 0;
}
int testUnicode_0B80_0BFF(void*) {
    return 0;
}
int testUnicode_0C00_0C7F(void*) {
    return 0;
}
int testUnicode_0C80_0CFF(void*) {
    return 0;
}
int testUnicode_0D00_0D7F(void*) {
    return 0;
}
int testUnicode_0D80_0DFF(void*) {
    return 0;
}
int testUnicode_0E00_0E7F(void*) {
    return 0;
}
int testUnicode_0E80_0EFF(void*) {
    return 0;
}
int testUnicode_0F00_0FFF(void*) {
    return 0;
}
int testUnicode_1000_109F(void*) {
    return 0;
}
int testUnicode_10A0_10FF(void*) {
    return 0;
}
int testUnicode_1100_11FF(void*) {
    return 0;
}
int testUnicode_1200_137F(void*) {
    return 0;
}
int testUnicode_1380_139F(void*) {
    return 0;
}
int testUnicode_13A0_13FF(void*) {
    return 0;
}
int testUnicode_1400_167F(void*) {
    return 0;
}
int testUnicode_1680_169F(void*) {
    return 0;
}
int testUnicode_16A0_16FF(void*) {
    return 0;
}
int testUnicode_1700_171F(void*) {
    return 0;
}
int testUnicode_1720_173F(void*) {
    return 0;
}
int testUnicode_1740_175F(void*) {
    return 0;
}
int testUnicode_1760_177F(void*) {
    return 0;
}
int testUnicode_1780_17FF(void*) {
    return 0;
}
int testUnicode_1800_18AF(void*) {
    return 0;
}
int testUnicode_18B0_18FF(void*) {
    return 0;
}
int testUnicode_1900_194F(void*) {
    return 0;
}
int testUnicode_1950_197F(void*) {
    return 0;
}
int testUnicode_1980_19DF(void*) {
    return 0;
}
int testUnicode_19E0_19FF(void*) {
    return 0;
}
int testUnicode_1A00_1A1F(void*) {
    return 0;
}
int testUnicode_1A20_1AAF(void*) {
    return 0;
}
int testUnicode_1AB0_1AFF(void*) {
    return 0;
}
int testUnicode_1B00_1B7F(void*) {
    return 0;
}
int testUnicode_1B80_1BBF(void*) {
    return 0;
}
int testUnicode_1BC0_1BFF(void*) {
    return 0;
}
int testUnicode_1C00_1C4F(void*) {
    return 0;
}
int testUnicode_1C50_1C7F(void*) {
    return 0;
}
int testUnicode_1C80_1C8F(void*) {
    return 0;
}
int testUnicode_1C90_1CBF(void*) {
    return 0;
}
int testUnicode_1CC0_1CCF(void*) {
    return 0;
}
int testUnicode_1CD0_1CFF(void*) {
    return 0;
}
int testUnicode_1D00_1D7F(void*) {
    return 0;
}
int testUnicode_1D80_1DBF(void*) {
    return 0;
}
int testUnicode_1DC0_1DFF(void*) {
    return 0;
}
int testUnicode_1E00_1EFF(void*) {
    return 0;
}
int testUnicode_1F00_1FFF(void*) {
    return 0;
}
int testUnicode_2000_206F(void*) {
    return 0;
}
int testUnicode_2070_209F(void*) {
    return 0;
}
int testUnicode_20A0_20CF(void*) {
    return 0;
}
int testUnicode_20D0_20FF(void*) {
    return 0;
}
int testUnicode_2100_214F(void*) {
    return 0;
}
int testUnicode_2150_218F(void*) {
    return 0;
}
int testUnicode_2190_21FF(void*) {
    return 0;
}
int testUnicode_2200_22FF(void*) {
    return 0;
}
int testUnicode_2300_23FF(void*) {
    return 0;
}
int testUnicode_2400_243F(void*) {
    return 0;
}
int testUnicode_2440_245F(void*) {
    return 0;
}
int testUnicode_2460_24FF(void*) {
    return 0;
}
int testUnicode_2500_257F(void*) {
    return 0;
}
int testUnicode_2580_259F(void*) {
    return 0;
}
int testUnicode_25A0_25FF(void*) {
    return 0;
}
int testUnicode_2600_26FF(void*) {
    return 0;
}
int testUnicode_2700_27BF(void*) {
    return 0;
}
int testUnicode_27C0_27EF(void*) {
    return 0;
}
int testUnicode_27F0_27FF(void*) {
    return 0;
}
int testUnicode_2800_28FF(void*) {
    return 0;
}
int testUnicode_2900_297F(void*) {
    return 0;
}
int testUnicode_2980_29FF(void*) {
    return 0;
}
int testUnicode_2A00_2AFF(void*) {
    return 0;
}
int testUnicode_2B00_2BFF(void*) {
    return 0;
}
int testUnicode_2C00_2C5F(void*) {
    return 0;
}
int testUnicode_2C60_2C7F(void*) {
    return 0;
}
int testUnicode_2C80_2CFF(void*) {
    return 0;
}
int testUnicode_2D00_2D2F(void*) {
    return 0;
}
int testUnicode_2D30_2D7F(void*) {
    return 0;
}
int testUnicode_2D80_2DDF(void*) {
    return 0;
}
int testUnicode_2DE0_2DFF(void*) {
    return 0;
}
int testUnicode_2E00_2E7F(void*) {
    return 0;
}
int testUnicode_2E80_2EFF(void*) {
    return 0;
}
int testUnicode_2F00_2FDF(void*) {
    return 0;
}
int testUnicode_2FF0_2FFF(void*) {
    return 0;
}
int testUnicode_3000_303F(void*) {
    return 0;
}
int testUnicode_3040_309F(void*) {
    return 0;
}
int testUnicode_30A0_30FF(void*) {
    return 0;
}
int testUnicode_3100_312F(void*) {
    return 0;
}
int testUnicode_3130_318F(void*) {
    return 0;
}
int testUnicode_3190_319F(void*) {
    return 0;
}
int testUnicode_31A0_31BF(void*) {
    return 0;
}
int testUnicode_31C0_31EF(void*) {
    return 0;
}
int testUnicode_31F0_31FF(void*) {
    return 0;
}
int testUnicode_3200_32FF(void*) {
    return 0;
}
int testUnicode_3300_33FF(void*) {
    return 0;
}
int testUnicode_3400_4DBF(void*) {
    return 0;
}
int testUnicode_4DC0_4DFF(void*) {
    return 0;
}
int testUnicode_4E00_9FFF(void*) {
    return 0;
}
int testUnicode_A000_A48F(void*) {
    return 0;
}
int testUnicode_A490_A4CF(void*) {
    return 0;
}
int testUnicode_A4D0_A4FF(void*) {
    return 0;
}
int testUnicode_A500_A63F(void*) {
    return 0;
}
int testUnicode_A640_A69F(void*) {
    return 0;
}
int testUnicode_A6A0_A6FF(void*) {
    return 0;
}
int testUnicode_A700_A71F(void*) {
    return 0;
}
int testUnicode_A720_A7FF(void*) {
    return 0;
}
int testUnicode_A800_A82F(void*) {
    return 0;
}
int testUnicode_A830_A83F(void*) {
    return 0;
}
int testUnicode_A840_A87F(void*) {
    return 0;
}
int testUnicode_A880_A8DF(void*) {
    return 0;
}
int testUnicode_A8E0_A8FF(void*) {
    return 0;
}
int testUnicode_A900_A92F(void*) {
    return 0;
}
int testUnicode_A930_A95F(void*) {
    return 0;
}
int testUnicode_A960_A97F(void*) {
    return 0;
}
int testUnicode_A980_A9DF(void*) {
    return 0;
}
int testUnicode_A9E0_A9FF(void*) {
    return 0;
}
int testUnicode_AA00_AA5F(void*) {
    return 0;
}
int testUnicode_AA60_AA7F(void*) {
    return 0;
}
int testUnicode_AA80_AADF(void*) {
    return 0;
}
int testUnicode_AAE0_AAFF(void*) {
    return 0;
}
int testUnicode_AB00_AB2F(void*) {
    return 0;
}
int testUnicode_AB30_AB6F(void*) {
    return 0;
}
int testUnicode_AB70_ABBF(void*) {
    return 0;
}
int testUnicode_ABC0_ABFF(void*) {
    return 0;
}
int testUnicode_AC00_D7AF(void*) {
    return 0;
}
int testUnicode_D7B0_D7FF(void*) {
    return 0;
}
int testUnicode_F900_FAFF(void*) {
    return 0;
}
int testUnicode_FB00_FB4F(void*) {
    return 0;
}
int testUnicode_FB50_FDFF(void*) {
    return 0;
}
int testUnicode_FE00_FE0F(void*) {
    return 0;
}
int testUnicode_FE10_FE1F(void*) {
    return 0;
}
int testUnicode_FE20_FE2F(void*) {
    return 0;
}
int testUnicode_FE30_FE4F(void*) {
    return 0;
}
int testUnicode_FE50_FE6F(void*) {
    return 0;
}
int testUnicode_FE70_FEFF(void*) {
    return 0;
}
int testUnicode_FF00_FFEF(void*) {
    return 0;
}
int testUnicode_FFF0_FFFF(void*) {
    return 0;
}
