#pragma once
// The catalogue's setting and paper tests: single commands, black-mark values asked of the
// operator, and settings followed by the self-test page. Each takes the port handle; the
// result carries no meaning.

int testPrintSelfTestPage(void* handle);
int testResetPrinter(void* handle);
int testKickOutDrawer1(void* handle);
int testKickOutDrawer2(void* handle);
int testBeep(void* handle);
int testFeedAndHalfCutPaper(void* handle);
int testFullCutPaper(void* handle);
int testHalfCutPaper(void* handle);
int testSetPrintSpeed(void* handle);
int testSetPrintDensity(void* handle);
int testSetPrintHeatPara(void* handle);
int testEnableBlackMarkMode(void* handle);
int testDisableBlackMarkMode(void* handle);
int testSetBlackMarkFindLength(void* handle);
int testFindBlackMark(void* handle);
int testSetBlackMarkPaperPrintPosition(void* handle);
int testSetBlackMarkPaperCutPosition(void* handle);
int testPrintOnBlackMark(void* handle);
int testFullCutBlackMarkPaper(void* handle);
int testHalfCutBlackMarkPaper(void* handle);
int testEnableLabelMode(void* handle);
int testDisableLabelMode(void* handle);
int testCalibrateLabel(void* handle);
int testFeedLabel(void* handle);
