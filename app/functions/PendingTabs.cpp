// PLACEHOLDER: empty stand-ins for the print-tab slots, the hidden port loop and the setting,
// query and file tests, so that the window links before they land. Their work replaces this file.

#include "DeviceTests.h"
#include "FileTests.h"
#include "QueryTests.h"
#include "SampleTickets.h"
#include "UnicodePages.h"
#include "widget.h"

// The hidden open-and-close loop needs the status query of the print functions.
void Widget::on_btnTestPort_clicked() {}

// These slots are bound by name through Qt's on_<object>_<signal> convention when the form is set
// up, so renaming a widget in the form or a slot here breaks the binding without a compile error.
void Widget::on_rbTextAlignmentLeft_clicked() {}
void Widget::on_rbTextAlignmentCenter_clicked() {}
void Widget::on_rbTextAlignmentRight_clicked() {}
void Widget::on_btnPrintText_clicked() {}
void Widget::on_btnPrintBarcode_clicked() {}
void Widget::on_btnPrintQRCode_clicked() {}
void Widget::on_btnSelectImageFile_clicked() {}
void Widget::on_btnPrintImage_clicked() {}
void Widget::on_btnCaculateCompressionRatio_clicked() {}
void Widget::on_btnSelectUserKanjiImage_clicked() {}
void Widget::on_btnSetUserKanjiImage_clicked() {}
void Widget::on_btnPrintUserKanjiImage_clicked() {}
void Widget::on_btnBarcodeLabelTabPrintBarcode_clicked() {}

// Every test here has the FunctionTestFunc shape the catalogue stores: the dispatch calls it with
// portHandle on a click and discards the int it returns, so the 0 tells the caller nothing.
int testPrintSelfTestPage(void*) {
    return 0;
}
int testResetPrinter(void*) {
    return 0;
}
int testKickOutDrawer1(void*) {
    return 0;
}
int testKickOutDrawer2(void*) {
    return 0;
}
int testBeep(void*) {
    return 0;
}
int testFeedAndHalfCutPaper(void*) {
    return 0;
}
int testFullCutPaper(void*) {
    return 0;
}
int testHalfCutPaper(void*) {
    return 0;
}
int testSetPrintSpeed(void*) {
    return 0;
}
int testSetPrintDensity(void*) {
    return 0;
}
int testSetPrintHeatPara(void*) {
    return 0;
}
int testEnableBlackMarkMode(void*) {
    return 0;
}
int testDisableBlackMarkMode(void*) {
    return 0;
}
int testSetBlackMarkFindLength(void*) {
    return 0;
}
int testFindBlackMark(void*) {
    return 0;
}
int testSetBlackMarkPaperPrintPosition(void*) {
    return 0;
}
int testSetBlackMarkPaperCutPosition(void*) {
    return 0;
}
int testPrintOnBlackMark(void*) {
    return 0;
}
int testFullCutBlackMarkPaper(void*) {
    return 0;
}
int testHalfCutBlackMarkPaper(void*) {
    return 0;
}
int testEnableLabelMode(void*) {
    return 0;
}
int testDisableLabelMode(void*) {
    return 0;
}
int testCalibrateLabel(void*) {
    return 0;
}
int testFeedLabel(void*) {
    return 0;
}
// A group holding a single entry runs that entry's test straight from the group-list click, looked
// up in the group's funcs map by its one name, without filling the detail list.
int testCheckPrinter(void*) {
    return 0;
}
int testQueryPrinterBufferEmpty(void*) {
    return 0;
}
int testQueryPrinterStatus(void*) {
    return 0;
}
int testQueryPrintResult(void*) {
    return 0;
}
int testFontCheck(void*) {
    return 0;
}
int testBinFile(void*) {
    return 0;
}
int testTxtFile(void*) {
    return 0;
}
