// The catalogue's setting and paper tests. Each ends its job with a flush, so that on a
// spooler port every test prints as a document of its own; a cancelled dialog sends and
// flushes nothing.

#include "DeviceTests.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "YbApi.h"
#include "helpers.h"
#include "wqinputdialog.h"

namespace {

// Millimetres become dots by this factor: -100 mm is sent as -800 and 100 mm as 800.
const int kDotsPerMm = 8;

// The flush runs whether or not the command was accepted, so bytes already queued still leave. The
// box appears only when ok is zero, and the result is 0 in every case.
int finish(void* handle, int ok) {
    if (!ok) showWriteFailedBox();
    YbPort_Flush(handle);
    return 0;
}

// The setting's own result is not examined: the self-test page shows whether it took.
int finishWithSelfTestPage(void* handle) {
    return finish(handle, YbPos_PrintSelfTestPage(handle));
}

// One whole number from the operator; false when the dialog was cancelled.
bool askInt(const char* title, const char* label, int value, int min, int max, int* out) {
    // getInt keeps the value between min and max in steps of 1. *out is written even on cancel, so
    // callers read it only when this returns true.
    bool ok = false;
    *out = QInputDialog::getInt(nullptr, title, label, value, min, max, 1, &ok);
    return ok;
}

}  // namespace

int testPrintSelfTestPage(void* handle) {
    return finish(handle, YbPos_PrintSelfTestPage(handle));
}

int testResetPrinter(void* handle) {
    return finish(handle, YbPos_ResetPrinter(handle));
}

// The two drawer tests differ only in the second argument: 0 here and 1 in testKickOutDrawer2.
int testKickOutDrawer1(void* handle) {
    return finish(handle, YbPos_KickOutDrawer(handle, 0, 100, 100));
}

int testKickOutDrawer2(void* handle) {
    return finish(handle, YbPos_KickOutDrawer(handle, 1, 100, 100));
}

int testBeep(void* handle) {
    return finish(handle, YbPos_Beep(handle, 3, 300));
}

int testFeedAndHalfCutPaper(void* handle) {
    return finish(handle, YbPos_FeedAndHalfCutPaper(handle));
}

int testFullCutPaper(void* handle) {
    return finish(handle, YbPos_FullCutPaper(handle));
}

int testHalfCutPaper(void* handle) {
    return finish(handle, YbPos_HalfCutPaper(handle));
}

int testSetPrintSpeed(void* handle) {
    int speed = 0;
    // The dialog opens at 20 and allows 1 to 300. A cancel returns before any byte is sent, so
    // nothing is flushed either.
    if (!askInt("SetPrintSpeed", "Speed(mm/s): ", 20, 1, 300, &speed)) return 0;
    YbPos_SetPrintSpeed(handle, speed);
    return finishWithSelfTestPage(handle);
}

int testSetPrintDensity(void* handle) {
    bool ok = false;
    // Index 2 preselects "2.Dark" and the list is not editable, so an accepted item is always one
    // of the three texts and the section yields 0, 1 or 2.
    const QString item = QInputDialog::getItem(
        nullptr, "SetPrintDensity", "Density: ", {"0.Light", "1.Normal", "2.Dark"}, 2, false, &ok);
    if (!ok) return 0;
    // The density is the number before the point.
    YbPos_SetPrintDensity(handle, item.section('.', 0, 0).toInt(nullptr, 10));
    return finishWithSelfTestPage(handle);
}

int testSetPrintHeatPara(void* handle) {
    WqInputDialog dialog(nullptr);
    dialog.setWindowTitle("HeatPara");

    struct Field {
        const char* label;
        const char* value;
        int y;
    };
    // Rows start 40 pixels apart and are 30 high, so the last ends at 130 and the buttons get the
    // band from 140.
    const Field fields[3] = {{"HeatDots: ", "80", 20},
                             {"HeatOnTime(us): ", "800", 60},
                             {"HeatOffTime(us): ", "20", 100}};
    // The labels are 100 pixels wide, or as wide as their texts need at the font in use;
    // the fields and the dialog's width make room for them.
    QLabel* labels[3];
    int labelWidth = 100;
    for (int i = 0; i < 3; ++i) {
        labels[i] = new QLabel(fields[i].label, &dialog);
        labelWidth = std::max(labelWidth, labels[i]->sizeHint().width());
    }
    // This is how far the labels grew past 100 pixels. If the widest needs 130, this is 30, the
    // dialog becomes 270 wide and the fields move to x 150.
    const int widthAdded = labelWidth - 100;
    QRect desktop;
    if (QScreen* screen = QGuiApplication::primaryScreen()) desktop = screen->virtualGeometry();
    // Centres the dialog on the virtual desktop: on 1920 by 1080 with nothing added, its corner
    // lands at 840, 440.
    dialog.setGeometry(desktop.left() + (desktop.width() - 240 - widthAdded) / 2,
                       desktop.top() + (desktop.height() - 200) / 2, 240 + widthAdded, 200);
    QLineEdit* edits[3];
    for (int i = 0; i < 3; ++i) {
        // Each label spans x 20 to 120 plus widthAdded, which is exactly where its field begins.
        labels[i]->setGeometry(20, fields[i].y, labelWidth, 30);
        edits[i] = new QLineEdit(fields[i].value, &dialog);
        edits[i]->setGeometry(120 + widthAdded, fields[i].y, 100, 30);
    }
    // The buttons keep their places whatever widthAdded is.
    dialog.btnOk->setGeometry(20, 140, 90, 30);
    dialog.btnCancel->setGeometry(120, 140, 90, 30);

    // Both buttons end exec alike; only OK marks the dialog accepted.
    dialog.exec();
    if (!dialog.accepted) return 0;
    // Text that is not a whole number converts to 0 and is sent as 0.
    YbPos_SetPrintHeatPara(handle, edits[0]->text().toInt(nullptr, 10),
                           edits[1]->text().toInt(nullptr, 10),
                           edits[2]->text().toInt(nullptr, 10));
    return finishWithSelfTestPage(handle);
}

int testEnableBlackMarkMode(void* handle) {
    return finish(handle, YbPos_EnableBlackMarkMode(handle));
}

int testDisableBlackMarkMode(void* handle) {
    return finish(handle, YbPos_DisableBlackMarkMode(handle));
}

int testSetBlackMarkFindLength(void* handle) {
    int mm = 0;
    // Unlike the positions, the find length goes out in millimetres as entered.
    if (!askInt("BlackMark", "MaxFindLength(mm): ", 300, 1, 500, &mm)) return 0;
    return finish(handle, YbPos_SetBlackMarkFindLength(handle, mm));
}

int testFindBlackMark(void* handle) {
    return finish(handle, YbPos_FindBlackMark(handle));
}

int testSetBlackMarkPaperPrintPosition(void* handle) {
    int mm = 0;
    if (!askInt("BlackMark", "Print Position(mm): ", 0, -100, 100, &mm)) return 0;
    // Scaled to dots before sending, so the offered default of 0 mm sends 0.
    return finish(handle, YbPos_SetBlackMarkPaperPrintPosition(handle, mm * kDotsPerMm));
}

int testSetBlackMarkPaperCutPosition(void* handle) {
    int mm = 0;
    // Asks with the same prompt and range as the print position, then sends the result in dots to
    // the cut setting.
    if (!askInt("BlackMark", "Print Position(mm): ", 0, -100, 100, &mm)) return 0;
    return finish(handle, YbPos_SetBlackMarkPaperCutPosition(handle, mm * kDotsPerMm));
}

int testPrintOnBlackMark(void* handle) {
    // A fixed line of thirty digits ended by CR LF; no setting is changed here.
    return finish(handle, YbPos_PrintText(handle, "123456789012345678901234567890\r\n"));
}

int testFullCutBlackMarkPaper(void* handle) {
    return finish(handle, YbPos_FullCutBlackMarkPaper(handle));
}

int testHalfCutBlackMarkPaper(void* handle) {
    return finish(handle, YbPos_HalfCutBlackMarkPaper(handle));
}

int testEnableLabelMode(void* handle) {
    return finish(handle, YbLabel_EnableLabelMode(handle));
}

int testDisableLabelMode(void* handle) {
    return finish(handle, YbLabel_DisableLabelMode(handle));
}

// Like the paper tests, the label tests take no input and send one command before the flush.
int testCalibrateLabel(void* handle) {
    return finish(handle, YbLabel_CalibrateLabel(handle));
}

int testFeedLabel(void* handle) {
    return finish(handle, YbLabel_FeedLabel(handle));
}
