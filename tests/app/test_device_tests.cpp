// The setting and paper tests of the catalogue, run through the window's lists on a
// memory port: the bytes of each command, the values asked of the operator, the heat
// dialog, and the warning when the deciding command fails.

#include <QApplication>
#include <QDesktopWidget>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "AppTestSupport.h"
#include "MemoryPortWindow.h"
#include "YbApi.h"
#include "functions/DeviceTests.h"
#include "widget.h"
#include "wqinputdialog.h"

using tessuro::test::closedHandle;
using tessuro::test::hexPairs;
using tessuro::test::MemoryPortWindow;
using tessuro::test::ModalAnswerer;
using tessuro::test::runCatalogueEntry;
using tessuro::test::writeFailedBoxes;

// Registers the function-pointer type so that data rows can carry a test function through
// QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(FunctionTestFunc)

namespace {

// "?? " in a pattern stands for any one byte (the black-mark commands' guard bytes).
bool matches(const QString& hex, const QString& pattern) {
    QString re = QRegularExpression::escape(pattern);
    re.replace("\\?\\?", "[0-9A-F]{2}");
    return QRegularExpression("^" + re + "$").match(hex).hasMatch();
}

// What an integer or item dialog showed, and how it was answered.
struct AskedDialog {
    // Title and label are filled for both kinds of dialog. Value, minimum, maximum and step are
    // filled only for integer input; items, item and editable only for the other kind.
    QString title;
    QString label;
    int value = 0;
    int minimum = 0;
    int maximum = 0;
    int step = 0;
    QStringList items;
    QString item;
    // Starts true, so a false after the density dialog shows that the dialog itself made its combo
    // box fixed.
    bool editable = true;
};

// Answers the one input dialog of a test: with answer (an int, or an item's text), or
// cancels it when answer is null.
ModalAnswerer::Handler answerInput(const QVariant& answer, AskedDialog* seen) {
    // Copies answer but keeps seen as a pointer, so the AskedDialog must outlive the answerer. Any
    // other modal that shows up is closed without being recorded.
    return [answer, seen](QWidget* modal) {
        auto* d = qobject_cast<QInputDialog*>(modal);
        if (!d) {
            modal->close();
            return;
        }
        seen->title = d->windowTitle();
        seen->label = d->labelText();
        if (d->inputMode() == QInputDialog::IntInput) {
            seen->value = d->intValue();
            seen->minimum = d->intMinimum();
            seen->maximum = d->intMaximum();
            seen->step = d->intStep();
        } else {
            seen->items = d->comboBoxItems();
            seen->item = d->textValue();
            seen->editable = d->isComboBoxEditable();
        }
        // The dialog is recorded before it is answered, so seen holds what it offered rather than
        // the answer.
        if (answer.isNull()) {
            d->reject();
            return;
        }
        // An int answer goes through the spin box, which clamps it to the dialog's range; this is
        // how 1000 for the find length ends up sent as 500. Any other answer selects a combo item
        // by its text.
        if (answer.type() == QVariant::Int)
            d->setIntValue(answer.toInt());
        else
            d->setTextValue(answer.toString());
        d->accept();
    };
}

}  // namespace

// Each case drives one catalogue entry or test function against a memory port and compares the
// bytes taken from it, the dialogs shown and the warnings raised.
class DeviceTestsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void singleCommands_data();
    void singleCommands();
    void askedValues_data();
    void askedValues();
    void density_data();
    void density();
    void heatDialog();
    void heatValues_data();
    void heatValues();
    void onlyTheSelfTestPageDecides();

private:
    // Made once in initTestCase and shared by every case; each case wraps it in its own
    // MemoryPortWindow.
    std::unique_ptr<Widget> window;
};

void DeviceTestsTest::initTestCase() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    // The tests reach the window only through its catalogue lists: one window serves all.
    window = tessuro::test::makeWindow();
}

void DeviceTestsTest::cleanupTestCase() {
    // Destroys the window while the application object of QTEST_MAIN still exists.
    window.reset();
}

void DeviceTestsTest::singleCommands_data() {
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<FunctionTestFunc>("func");
    QTest::addColumn<QString>("bytes");
    // The entry name serves both as the row tag and as the catalogue entry to run; group names the
    // list that holds it.
    auto row = [](const char* group, const char* entry, FunctionTestFunc func, const char* bytes) {
        QTest::newRow(entry) << group << entry << func << bytes;
    };
    row("Basic", "PrintSelfTestPage", testPrintSelfTestPage, "12 54");
    row("Basic", "ResetPrinter", testResetPrinter, "1B 40");
    row("Hardware", "KickOutDrawer1", testKickOutDrawer1, "1B 70 00 64 64");
    row("Hardware", "KickOutDrawer2", testKickOutDrawer2, "1B 70 01 64 64");
    row("Hardware", "Beep", testBeep, "1B 42 03 03");
    row("Hardware", "FeedAndHalfCutPaper", testFeedAndHalfCutPaper, "1D 56 42 00");
    row("Hardware", "FullCutPaper", testFullCutPaper, "1B 69");
    row("Hardware", "HalfCutPaper", testHalfCutPaper, "1B 6D");
    row("BlackMark", "EnableBlackMarkMode", testEnableBlackMarkMode, "1F 1B 1F 80 ?? ?? ?? 44");
    row("BlackMark", "DisableBlackMarkMode", testDisableBlackMarkMode, "1F 1B 1F 80 ?? ?? ?? 66");
    row("BlackMark", "FindBlackMark", testFindBlackMark, "1D 0C");
    // Three runs of the digits 1 to 0, followed by CR LF.
    row("BlackMark", "PrintOnBlackMark", testPrintOnBlackMark,
        "31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 "
        "31 32 33 34 35 36 37 38 39 30 0D 0A");
    row("BlackMark", "FullCutBlackMarkPaper", testFullCutBlackMarkPaper, "1D 56 00");
    row("BlackMark", "HalfCutBlackMarkPaper", testHalfCutBlackMarkPaper, "1D 56 01");
    row("LabelMode", "EnableLabelMode", testEnableLabelMode, "1F 28 4C 01 00 31");
    row("LabelMode", "DisableLabelMode", testDisableLabelMode, "1F 28 4C 01 00 00");
    row("LabelMode", "CalibrateLabel", testCalibrateLabel, "1F 63");
    row("LabelMode", "FeedLabel", testFeedLabel, "1A 0C 00");
}

void DeviceTestsTest::singleCommands() {
    QFETCH(QString, group);
    QFETCH(QString, entry);
    QFETCH(FunctionTestFunc, func);
    QFETCH(QString, bytes);
    // Each row gets a fresh port on the shared window, so bytes from earlier rows cannot show up
    // in take().
    MemoryPortWindow port(window.get());
    ModalAnswerer answerer;
    QVERIFY(runCatalogueEntry(port.w, group, entry));
    // First the entry runs through the window's list on a working port: the bytes must match and
    // no warning may appear.
    const QString sent = hexPairs(port.take());
    QVERIFY2(matches(sent, bytes), qPrintable(sent));
    QVERIFY(answerer.messageBoxes.isEmpty());

    // Without an open port behind the handle: one warning each time.
    func(nullptr);
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(1));
    func(closedHandle());
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(2));
    // A port too small for the command: the write fails as a whole.
    void* tiny = YbPort_OpenMemory(1);
    func(tiny);
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(3));
    QCOMPARE(YbPort_GetMemoryLength(tiny), 0);
    YbPort_Close(tiny);
}

void DeviceTestsTest::askedValues_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("bytes");
    // A null QVariant makes answerInput cancel the dialog. Such rows expect an empty pattern,
    // which matches only an empty send.
    const QVariant cancel;
    // The find length goes in millimetres, the positions in dots (8 per millimetre).
    QTest::newRow("find length 300") << "SetBlackMarkFindLength"
                                     << "BlackMark"
                                     << "MaxFindLength(mm): " << 300 << 1 << 500 << QVariant(300)
                                     << "1F 1B 1F 81 ?? ?? ?? 2C 01";
    // 300 is sent low byte first as 2C 01. With an answer of 1000, F4 01 (0x01F4) is 500, the
    // dialog's maximum.
    QTest::newRow("find length kept at 500") << "SetBlackMarkFindLength"
                                             << "BlackMark"
                                             << "MaxFindLength(mm): " << 300 << 1 << 500
                                             << QVariant(1000) << "1F 1B 1F 81 ?? ?? ?? F4 01";
    QTest::newRow("find length cancelled")
        << "SetBlackMarkFindLength"
        << "BlackMark"
        << "MaxFindLength(mm): " << 300 << 1 << 500 << cancel << "";
    // -100 mm is 800 dots, 0x0320, sent as 20 03. In these rows the byte after 04 00 is 01 for the
    // print position and 02 for the cut position. The next byte is 01 below zero and 00 otherwise.
    QTest::newRow("print position -100") << "SetBlackMarkPaperPrintPosition"
                                         << "BlackMark"
                                         << "Print Position(mm): " << 0 << -100 << 100
                                         << QVariant(-100) << "1D 28 46 04 00 01 01 20 03";
    QTest::newRow("print position 0") << "SetBlackMarkPaperPrintPosition"
                                      << "BlackMark"
                                      << "Print Position(mm): " << 0 << -100 << 100 << QVariant(0)
                                      << "1D 28 46 04 00 01 00 00 00";
    // -500 lies below the minimum of -100, so the spin box sends the bytes for -100.
    QTest::newRow("print position kept at -100") << "SetBlackMarkPaperPrintPosition"
                                                 << "BlackMark"
                                                 << "Print Position(mm): " << 0 << -100 << 100
                                                 << QVariant(-500) << "1D 28 46 04 00 01 01 20 03";
    QTest::newRow("cut position 100") << "SetBlackMarkPaperCutPosition"
                                      << "BlackMark"
                                      << "Print Position(mm): " << 0 << -100 << 100 << QVariant(100)
                                      << "1D 28 46 04 00 02 00 20 03";
    QTest::newRow("cut position cancelled")
        << "SetBlackMarkPaperCutPosition"
        << "BlackMark"
        << "Print Position(mm): " << 0 << -100 << 100 << cancel << "";
    // A setting, then the self-test page that shows it.
    QTest::newRow("speed 20") << "SetPrintSpeed"
                              << "SetPrintSpeed"
                              << "Speed(mm/s): " << 20 << 1 << 300 << QVariant(20)
                              << "1F 28 73 02 00 14 00 12 54";
    // 300 mm/s is 0x012C, sent as 2C 01. The trailing 12 54 is the self-test page, the same bytes
    // as in the PrintSelfTestPage row.
    QTest::newRow("speed 300") << "SetPrintSpeed"
                               << "SetPrintSpeed"
                               << "Speed(mm/s): " << 20 << 1 << 300 << QVariant(300)
                               << "1F 28 73 02 00 2C 01 12 54";
    QTest::newRow("speed cancelled") << "SetPrintSpeed"
                                     << "SetPrintSpeed"
                                     << "Speed(mm/s): " << 20 << 1 << 300 << cancel << "";
}

void DeviceTestsTest::askedValues() {
    QFETCH(QString, entry);
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(int, value);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QVariant, answer);
    QFETCH(QString, bytes);
    MemoryPortWindow port(window.get());
    AskedDialog seen;
    ModalAnswerer answerer(answerInput(answer, &seen));
    // SetPrintSpeed sits in the Hardware list; every other entry here is in BlackMark.
    const QString group = entry == "SetPrintSpeed" ? "Hardware" : "BlackMark";
    QVERIFY(runCatalogueEntry(port.w, group, entry));
    // Exactly one dialog per row, recorded as its class, title and label joined by "|".
    QCOMPARE(answerer.dialogs, QStringList{"QInputDialog|" + title + "|" + label});
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.label, label);
    QCOMPARE(seen.value, value);
    QCOMPARE(seen.minimum, minimum);
    QCOMPARE(seen.maximum, maximum);
    QCOMPARE(seen.step, 1);
    const QString sent = hexPairs(port.take());
    // Cancelled rows expect nothing taken from the port.
    QVERIFY2(matches(sent, bytes), qPrintable(sent));
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void DeviceTestsTest::density_data() {
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("0.Light") << QVariant("0.Light") << "1F 28 73 01 00 00 12 54";
    QTest::newRow("1.Normal") << QVariant("1.Normal") << "1F 28 73 01 00 01 12 54";
    QTest::newRow("2.Dark") << QVariant("2.Dark") << "1F 28 73 01 00 02 12 54";
    QTest::newRow("cancelled") << QVariant() << "";
}

void DeviceTestsTest::density() {
    QFETCH(QVariant, answer);
    QFETCH(QString, bytes);
    MemoryPortWindow port(window.get());
    AskedDialog seen;
    ModalAnswerer answerer(answerInput(answer, &seen));
    QVERIFY(runCatalogueEntry(port.w, "Hardware", "SetPrintDensity"));
    QCOMPARE(seen.title, QString("SetPrintDensity"));
    QCOMPARE(seen.label, QString("Density: "));
    QCOMPARE(seen.items, (QStringList{"0.Light", "1.Normal", "2.Dark"}));
    // The dialog opens on the last item and does not accept typed text.
    QCOMPARE(seen.item, QString("2.Dark"));
    QVERIFY(!seen.editable);
    // Compared exactly, since these commands carry no wildcard bytes. "0.Light" sends 00 before
    // the page, "2.Dark" sends 02, and cancelling sends nothing.
    QCOMPARE(hexPairs(port.take()), bytes);
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void DeviceTestsTest::heatDialog() {
    MemoryPortWindow port(window.get());
    QRect geometry;
    QString title;
    QStringList labels;
    QStringList cut;
    int labelWidth = 0;
    int widestText = 0;
    QStringList fields;
    QStringList buttons;
    // The handler records the heat dialog's layout and then cancels it, so the case checks both
    // the layout and that a cancel sends nothing.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* d = qobject_cast<WqInputDialog*>(modal);
        if (!d) {
            modal->close();
            return;
        }
        geometry = d->geometry();
        title = d->windowTitle();
        auto rect = [](QWidget* c) {
            const QRect r = c->geometry();
            return QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        for (QLabel* l : d->findChildren<QLabel*>()) {
            labels << l->text() + "@" + rect(l);
            // Only the last label's width is kept; the expected label list below uses it for all
            // three.
            labelWidth = l->width();
            // The whole text shows at the default font.
            const int advance = l->fontMetrics().horizontalAdvance(l->text());
            widestText = std::max(widestText, advance);
            // Collects every label whose text needs more pixels than its contents rect gives.
            if (advance > l->contentsRect().width())
                cut << QString("%1 needs %2 of %3 pixels")
                           .arg(l->text())
                           .arg(advance)
                           .arg(l->contentsRect().width());
        }
        for (QLineEdit* e : d->findChildren<QLineEdit*>())
            fields << e->text() + "@" + rect(e);
        for (QPushButton* b : {d->btnOk, d->btnCancel})
            buttons << b->text() + "@" + rect(b);
        // Cancels through the dialog's own button rather than by closing the window.
        d->btnCancel->click();
    });
    QVERIFY(runCatalogueEntry(port.w, "Hardware", "SetPrintHeatPara"));
    QCOMPARE(answerer.dialogs, QStringList{"WqInputDialog|HeatPara"});
    // The labels are 100 pixels wide unless their texts need more at the font in use; the
    // fields start where the labels end and the dialog grows by as much.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    // w may exceed 100 only by what the widest text needs plus up to 4 pixels. For a text of 110
    // pixels, the allowed widths are 100 to 114.
    const int w = labelWidth;
    QVERIFY(w >= 100);
    QVERIFY2(w == 100 || w <= widestText + 4,
             qPrintable(QString("labels of %1 pixels for texts of %2").arg(w).arg(widestText)));
    const int added = w - 100;
    const QRect desktop = QApplication::desktop()->geometry();
    // With w = 112, added is 12 and the dialog is 252 by 200, centred. On a 1920 by 1080 desktop
    // at 0,0, that puts it at x = (1920 - 252) / 2 = 834 and y = (1080 - 200) / 2 = 440.
    QCOMPARE(geometry, QRect(desktop.left() + (desktop.width() - 240 - added) / 2,
                             desktop.top() + (desktop.height() - 200) / 2, 240 + added, 200));
    QCOMPARE(title, QString("HeatPara"));
    // Fields start at 20 + w, which is 120 + added, and keep a width of 100. The labels stay at x
    // 20 and the buttons do not move.
    const QString x = QString::number(120 + added);
    const QString lw = QString::number(w);
    QCOMPARE(labels,
             (QStringList{"HeatDots: @20,20," + lw + ",30", "HeatOnTime(us): @20,60," + lw + ",30",
                          "HeatOffTime(us): @20,100," + lw + ",30"}));
    QCOMPARE(fields, (QStringList{"80@" + x + ",20,100,30", "800@" + x + ",60,100,30",
                                  "20@" + x + ",100,100,30"}));
    QCOMPARE(buttons, (QStringList{"OK@20,140,90,30", "CANCEL@120,140,90,30"}));
    QVERIFY(port.take().isEmpty());  // cancelled: nothing sent
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void DeviceTestsTest::heatValues_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("bytes");
    // d = dots / 8 - 1, then the times in 10 microsecond steps.
    QTest::newRow("defaults") << QStringList{"80", "800", "20"} << "ok"
                              << "1B 37 09 50 02 12 54";
    // 64 dots give 64 / 8 - 1 = 7, 800 us gives 80 (0x50), and 80 us gives 8. The defaults 80,
    // 800, 20 give 09, 50, 02.
    QTest::newRow("64, 800, 80") << QStringList{"64", "800", "80"} << "ok"
                                 << "1B 37 07 50 08 12 54";
    // FF and 00 are what the rule gives for zero dots (0 / 8 - 1 = -1, held in one byte) and for
    // zero microseconds.
    QTest::newRow("letters and an empty field") << QStringList{"abc", "", "20"} << "ok"
                                                << "1B 37 FF 00 02 12 54";
    QTest::newRow("closed with the window's control") << QStringList{"80", "800", "20"} << "close"
                                                      << "";
}

void DeviceTestsTest::heatValues() {
    QFETCH(QStringList, texts);
    QFETCH(QString, how);
    QFETCH(QString, bytes);
    MemoryPortWindow port(window.get());
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* d = qobject_cast<WqInputDialog*>(modal);
        if (!d) {
            modal->close();
            return;
        }
        // Fills the line edits in the order findChildren returns them; the expected bytes read
        // that order as dots, on-time and off-time.
        const QList<QLineEdit*> edits = d->findChildren<QLineEdit*>();
        for (int i = 0; i < edits.size() && i < texts.size(); ++i)
            edits[i]->setText(texts[i]);
        // "close" shuts the dialog without using either button, and that row expects nothing sent.
        if (how == "ok")
            d->btnOk->click();
        else
            d->close();
    });
    // The function returns 0 whether the dialog is accepted or closed.
    QCOMPARE(testSetPrintHeatPara(port.handle()), 0);
    QCOMPARE(hexPairs(port.take()), bytes);
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void DeviceTestsTest::onlyTheSelfTestPageDecides() {
    // Room for the self-test page only: the setting is lost, silently.
    MemoryPortWindow port(window.get(), 2);
    AskedDialog seen;
    ModalAnswerer answerer(answerInput(QVariant(20), &seen));
    QCOMPARE(testSetPrintSpeed(port.handle()), 0);
    QCOMPARE(hexPairs(port.take()), QString("12 54"));
    QVERIFY(answerer.messageBoxes.isEmpty());
    // No port: the setting and the page fail, one warning.
    QCOMPARE(testSetPrintSpeed(nullptr), 0);
    QCOMPARE(answerer.messageBoxes, writeFailedBoxes(1));
}

QTEST_MAIN(DeviceTestsTest)
#include "test_device_tests.moc"
