// The window at start with the shipped selection, the build-time selection rules, closing
// and the settings store.

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "NetLab.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::makeWindow;

namespace {

// Collects a combo box's item texts in order, so that a whole list can be checked with one
// QCOMPARE; an empty combo gives an empty list.
QStringList comboItems(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Lists the object names of a tab widget's pages in tab order; object names, unlike tab titles, do
// not change under a translation.
QStringList pageNames(QTabWidget* tabs) {
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i)
        names << tabs->widget(i)->objectName();
    return names;
}

// The folder of the default paths: the desktop folder, or the home folder without one.
QString desktop() {
    // When writableLocation gives an empty string or a path that is not an existing folder, isDir
    // is false and the home folder is used, so the checks on data.bin and recv.bin hold on
    // machines with or without a desktop folder.
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(d).isDir() ? d : QDir::homePath();
}

}  // namespace

// Each private slot is one Qt Test case; a slot ending in _data feeds its rows to the slot of the
// same name without the suffix.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void startShowsPortSelectionOnly();
    void startFillsListsAndDefaults();
    void startKeepsShippedTabs();
    void formatRadiosSplitInTwoGroups();
    void portSelection_data();
    void portSelection();
    void tabSelection_data();
    void tabSelection();
    void titleStaysUntranslated();
    void closingWithoutPort();
    void settingsDefaultsOnEmptyStore();
    void settingsRoundTrip();
    void settingsKeptWhenWindowNotClosed();
};

void WindowTest::startShowsPortSelectionOnly() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    Ui::Widget* ui = w->ui;
    // The title is a fixed text; titleStaysUntranslated checks the same text with a translation in
    // place.
    QCOMPARE(w->windowTitle(), QString("Tessuro-V1.0.8.20230815"));
    // The window opens no port on its own at start.
    QVERIFY(w->portHandle == nullptr);
    // Every control of the shipped kinds (driver, COM, TCP, USB, LPT, file), the enumerate group
    // and the open button must be visible; the object name is the failure message, so a failing
    // run names the control.
    for (QWidget* shown : std::initializer_list<QWidget*>{
             ui->rbDriver, ui->cbxDriverPort, ui->rbCom, ui->cbxComPort, ui->cbxComFlowControl,
             ui->rbTcp, ui->cbxNetPrinterIP, ui->lineEditTcpPort, ui->rbUsb, ui->cbxUsbPort,
             ui->rbLpt, ui->cbxLptPort, ui->rbFile, ui->lineEditFileName, ui->btnSelectFile,
             ui->groupBoxEnumSelectPort, ui->btnEnumPort, ui->btnOpenPort})
        QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
    // The controls of the kinds that are not shipped (USB by ids, both Bluetooth kinds, listening)
    // stay hidden, as do the search, close, test and ratio buttons and the function test group.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             ui->btnSearchNetPrinter, ui->rbUsbVidPid, ui->cbxUsbVidPid, ui->rbBt2,
             ui->cbxBt2Address, ui->btnSearchBT2Printer, ui->rbListenBt2,
             ui->lineEditListenedBT2Address, ui->rbBt4, ui->chkBt4HighSpeed, ui->cbxBt4Address,
             ui->btnSearchBT4Printer, ui->btnClosePort, ui->btnTestPort, ui->groupBoxFunctionTest,
             ui->btnCaculateCompressionRatio})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    // USB is the default kind, from the "[USB]" default of the shipped row in portSelection_data.
    QVERIFY(ui->rbUsb->isChecked());
    // All three group boxes must show no title.
    for (QGroupBox* g :
         {ui->groupBoxEnumSelectPort, ui->groupBoxOpenClosePort, ui->groupBoxFunctionTest})
        QVERIFY(g->title().isEmpty());

    // The searches were started by the programmatic EnumPort click; the Bluetooth ones find
    // nothing here and end at once, giving their buttons back.
    QTRY_VERIFY_WITH_TIMEOUT(
        !w->bleDeviceDiscoverThread.isRunning() && !w->btDeviceDiscoverThread.isRunning(), 20000);
    // The buttons may come back after the threads end, so this waits again instead of checking
    // once.
    QTRY_VERIFY(ui->btnSearchBT2Printer->isEnabled() && ui->btnSearchBT4Printer->isEnabled());
    QCOMPARE(w->netPrinterDiscoverThread.discoverMode, 1);
    // No Bluetooth device is found here, so both address lists stay empty.
    QCOMPARE(ui->cbxBt2Address->count(), 0);
    QCOMPARE(ui->cbxBt4Address->count(), 0);
}

void WindowTest::startFillsListsAndDefaults() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    Ui::Widget* ui = w->ui;
    // Fourteen baud rates, 115200 selected, and the last one, at index 13, is 1500000.
    QCOMPARE(ui->cbxComBaudrate->count(), 14);
    QCOMPARE(ui->cbxComBaudrate->currentText(), QString("115200"));
    QCOMPARE(ui->cbxComBaudrate->itemText(13), QString("1500000"));
    // Data bits run from 4 to 8, with 8 selected.
    QCOMPARE(comboItems(ui->cbxComDatabits), (QStringList{"4", "5", "6", "7", "8"}));
    QCOMPARE(ui->cbxComDatabits->currentText(), QString("8"));
    QCOMPARE(ui->cbxComParity->currentText(), QString("NOPARITY"));
    QCOMPARE(ui->cbxComStopbits->itemText(1), QString("ONE5STOPBITS"));
    QCOMPARE(ui->cbxComFlowControl->currentText(), QString("No FlowControl"));
    QCOMPARE(ui->lineEditFileName->text(), desktop() + "/data.bin");

    // The barcode list must hold exactly barcodeTypes in that order, and there must be one sample
    // for each type, so that every type has a sample to show when chosen.
    QCOMPARE(comboItems(ui->cbxBarcodeType), w->barcodeTypes);
    QCOMPARE(w->barcodeSamples.size(), w->barcodeTypes.size());
    QCOMPARE(ui->lineEditBarcode->text(), QString("12345678901"));
    QCOMPARE(ui->cbxBarcodeUnitWidth->currentText(), QString("2"));
    QCOMPARE(ui->cbxBarcodeUnitWidth->count(), 6);
    QCOMPARE(ui->cbxQRCodeUnitWidth->currentText(), QString("8"));
    QCOMPARE(comboItems(ui->cbxQRCodeErrorCorrectionLevel), (QStringList{"L", "M", "Q", "H"}));
    QCOMPARE(ui->cbxQRCodeErrorCorrectionLevel->currentIndex(), 0);
    QCOMPARE(comboItems(ui->cbxImageBinarizationMethod),
             (QStringList{"Dithering", "Thresholding", "ErrorDiffusion"}));
    // Index 1, Thresholding, is the default binarization.
    QCOMPARE(ui->cbxImageBinarizationMethod->currentIndex(), 1);
    QCOMPARE(ui->cbxImageCmdConversionMethod->count(), 4);
    QCOMPARE(ui->cbxImageCmdConversionMethod->currentIndex(), 0);
    // The ":/" prefix points into the Qt resource system, so these default images need no file on
    // disk.
    QCOMPARE(ui->lineEditImageFile->text(), QString(":/RasterImage/blackwhite.png"));
    QCOMPARE(ui->lineEditImagePrintWidth->text(), QString("384"));
    QCOMPARE(ui->lineEditImagePrintHeight->text(), QString("558"));
    QCOMPARE(ui->lineEditUserKanjiImage->text(), QString(":/UserKanji24x24/3.bmp"));
    QCOMPARE(comboItems(ui->cbxJsonSample), QStringList{"JsonSample1"});
    // The JSON sample is only checked for holding an "itemType" key, not compared as a whole.
    QVERIFY(ui->plainTextEditJsonSample->toPlainText().contains("\"itemType\""));
    QCOMPARE(comboItems(ui->comboBoxDisplayCache), (QStringList{"No Limit", "4K"}));
    // Index 1, the 4K limit, is the default display cache.
    QCOMPARE(ui->comboBoxDisplayCache->currentIndex(), 1);
    // Hex is the default format for sending and for receiving.
    QVERIFY(ui->radioButtonHexSend->isChecked());
    QVERIFY(ui->radioButtonHexRecv->isChecked());
    QCOMPARE(ui->plainTextEditRecvCmd->minimumHeight(), 22);

    // Choosing a barcode type replaces what was typed with that type's sample.
    ui->lineEditBarcode->setText("typed");
    // Index 8 is the type whose sample is "NO.123456". Index -1 clears the selection, and the text
    // is then emptied rather than left as it was.
    ui->cbxBarcodeType->setCurrentIndex(8);
    QCOMPARE(ui->lineEditBarcode->text(), QString("NO.123456"));
    ui->cbxBarcodeType->setCurrentIndex(-1);
    QVERIFY(ui->lineEditBarcode->text().isEmpty());

    // Twenty lists open as list views with taller rows; the display-cache list does not.
    const QString tall = " QAbstractItemView::item { min-height: 3em; } ";
    // These four lists are a sample of the twenty. Each must use a QListView popup and carry
    // exactly the tall stylesheet, spaces included.
    for (QComboBox* c : {ui->cbxDriverPort, ui->cbxLptPort, ui->cbxJsonSample, ui->cbxBarcodeType})
        QVERIFY(qobject_cast<QListView*>(c->view()) && c->styleSheet() == tall);
    // The function test list widget carries the same stylesheet.
    QCOMPARE(ui->listWidgetFunctionTest->styleSheet(), tall);
    QVERIFY(ui->comboBoxDisplayCache->styleSheet().isEmpty());
    // The port configuration type must be registered with Qt's meta-type system at start; a queued
    // signal carrying it needs that.
    QVERIFY(QMetaType::type("YbIOPortConfiguration") != QMetaType::UnknownType);
}

void WindowTest::startKeepsShippedTabs() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    // Eight pages in shipped order. UserKanji and File are not named in the shipped supported
    // text, yet they are present here and in every tabSelection row.
    QCOMPARE(
        pageNames(w->ui->tabWidgetContent),
        (QStringList{"tabContentNormal", "tabContentText", "tabContentBarcode", "tabContentQRCode",
                     "tabContentImage", "tabContentUserKanji", "tabContentCmd", "tabContentFile"}));
    // Text is current, from the "[Text]" default.
    QCOMPARE(w->ui->tabWidgetContent->currentWidget(), w->ui->tabContentText);
    // Removed from the tabs, the JSON and label pages still exist with their controls.
    QVERIFY(w->ui->tabContentJson && w->ui->btnPrintJsonSample);
    QVERIFY(w->ui->tabContentBarcodeLabel && w->ui->btnBarcodeLabelTabPrintBarcode);
}

// The radios form two separate exclusive groups: checking ASCII send unchecks hex send but leaves
// hex receive checked, and checking UTF-8 receive leaves ASCII send as it was.
void WindowTest::formatRadiosSplitInTwoGroups() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    w->ui->radioButtonAsciiSend->setChecked(true);
    QVERIFY(!w->ui->radioButtonHexSend->isChecked());
    QVERIFY(w->ui->radioButtonHexRecv->isChecked());
    w->ui->radioButtonUtf8Recv->setChecked(true);
    QVERIFY(!w->ui->radioButtonHexRecv->isChecked());
    QVERIFY(w->ui->radioButtonAsciiSend->isChecked());
}

// Each row gives the supported-kinds text, the default text, the object names of the radios
// expected to be visible, and the one radio expected to be checked.
void WindowTest::portSelection_data() {
    QTest::addColumn<QString>("supported");
    QTest::addColumn<QString>("defaults");
    QTest::addColumn<QStringList>("shownRadios");
    QTest::addColumn<QString>("checkedRadio");
    QTest::newRow("shipped") << "[PRN],[COM],[TCP],[USB],[LPT],[FILE]"
                             << "[USB]" << QStringList{"rbDriver", "rbTcp", "rbCom",
                                                       "rbUsb",    "rbLpt", "rbFile"}
                             << "rbUsb";
    // Checked although hidden.
    QTest::newRow("default not supported") << "[COM]"
                                           << "[BT2]" << QStringList{"rbCom"} << "rbBt2";
    // With an empty default no rule checks a radio, so USB, checked in the form, stays checked
    // even though it is hidden.
    QTest::newRow("no default keeps the form's")
        << "[USBVIDPID],[BT2],[BT4]"
        << "" << QStringList{"rbUsbVidPid", "rbBt2", "rbListenBt2", "rbBt4"} << "rbUsb";
    // Plain substring search: no separators needed; the last tag of the table wins.
    QTest::newRow("last default wins")
        << "[PRN][COM]"
        << "[FILE] [COM]" << QStringList{"rbDriver", "rbCom"} << "rbFile";
    // With nothing supported every radio is hidden, and USB still stays checked.
    QTest::newRow("nothing") << ""
                             << "" << QStringList{} << "rbUsb";
}

void WindowTest::portSelection() {
    QFETCH(QString, supported);
    QFETCH(QString, defaults);
    QFETCH(QStringList, shownRadios);
    QFETCH(QString, checkedRadio);
    // A bare host widget with the generated form tests the selection rule without building the
    // whole window and its search threads.
    QWidget host;
    Ui::Widget ui;
    ui.setupUi(&host);
    applyPortSelection(&ui, supported, defaults);
    QStringList shown;
    // Every radio in the port group is visited, and any radio found checked must be the expected
    // one.
    for (QRadioButton* r : ui.groupBoxEnumSelectPort->findChildren<QRadioButton*>()) {
        if (!r->isHidden()) shown << r->objectName();
        if (r->isChecked()) QCOMPARE(r->objectName(), checkedRadio);
    }
    // The compared order is the order findChildren returns (rbTcp before rbCom in the shipped
    // row), not the order of the tags in the text.
    QCOMPARE(shown, shownRadios);
    // The controls of a kind follow its radio.
    QCOMPARE(ui.cbxComStopbits->isHidden(), ui.rbCom->isHidden());
    QCOMPARE(ui.btnSelectFile->isHidden(), ui.rbFile->isHidden());
    QCOMPARE(ui.chkBt4HighSpeed->isHidden(), ui.rbBt4->isHidden());
}

void WindowTest::tabSelection_data() {
    QTest::addColumn<QString>("supported");
    QTest::addColumn<QString>("defaults");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("current");
    QTest::newRow("shipped") << "[Normal],[Text],[Barcode],[QRCode],[Image],[Cmd]"
                             << "[Text]" << QStringList{"tabContentNormal",  "tabContentText",
                                                        "tabContentBarcode", "tabContentQRCode",
                                                        "tabContentImage",   "tabContentUserKanji",
                                                        "tabContentCmd",     "tabContentFile"}
                             << "tabContentText";
    // Json is not supported, so its page is removed, and the current page is then File, one of the
    // two pages that always remain.
    QTest::newRow("default names a removed tab")
        << "[Text]"
        << "[Json]" << QStringList{"tabContentText", "tabContentUserKanji", "tabContentFile"}
        << "tabContentFile";
    // With nothing supported only UserKanji and File remain, and File is current.
    QTest::newRow("nothing kept") << ""
                                  << "" << QStringList{"tabContentUserKanji", "tabContentFile"}
                                  << "tabContentFile";
    // The table's order decides, not the order in the text.
    QTest::newRow("last of the table wins")
        << "[Json],[Cmd],[BarcodeLabel]"
        << "[Cmd],[Json]"
        << QStringList{"tabContentUserKanji", "tabContentJson", "tabContentCmd",
                       "tabContentBarcodeLabel", "tabContentFile"}
        << "tabContentCmd";
}

void WindowTest::tabSelection() {
    QFETCH(QString, supported);
    QFETCH(QString, defaults);
    QFETCH(QStringList, pages);
    QFETCH(QString, current);
    QWidget host;
    Ui::Widget ui;
    ui.setupUi(&host);
    // Like portSelection, this runs on a bare form, so only the tab rule is exercised.
    applyTabSelection(&ui, supported, defaults);
    QCOMPARE(pageNames(ui.tabWidgetContent), pages);
    // The current page is compared by its object name, like the page list.
    QCOMPARE(ui.tabWidgetContent->currentWidget()->objectName(), current);
}

void WindowTest::titleStaysUntranslated() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    tessuro::test::ChineseTranslation chinese;
    auto w = makeWindow();
    // With the Chinese translation in place the title keeps its fixed text, while the button and
    // list texts are translated. "4K" and the parity names stay as they are.
    QCOMPARE(w->windowTitle(), QString("Tessuro-V1.0.8.20230815"));
    QCOMPARE(w->ui->btnOpenPort->text(), QString("打开端口"));
    QCOMPARE(w->ui->cbxImageBinarizationMethod->itemText(0), QString("抖动算法"));
    QCOMPARE(w->ui->comboBoxDisplayCache->itemText(0), QString("无限制"));
    QCOMPARE(w->ui->comboBoxDisplayCache->itemText(1), QString("4K"));
    QCOMPARE(w->ui->cbxComParity->itemText(1), QString("ODDPARITY"));
}

void WindowTest::closingWithoutPort() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    // A local address of the test's own gives the search started by the window somewhere
    // to look, so that it still runs when the window closes.
    tessuro::test::NetLab lab;
    // Build reports its reason for failing in why. Without the lab network the search cannot be
    // kept running, so the test is skipped and gives that reason.
    std::string why;
    if (!lab.Build({{{"198.18.21.1/24"}, {"198.18.21.2/24"}}}, &why))
        QSKIP(qPrintable(QString::fromStdString("no network namespaces here: " + why)));
    auto w = makeWindow();
    w->show();
    // Once shown, the periodic save timer and the network search are both running.
    QVERIFY(w->saveTimer.isActive());
    QVERIFY(w->netPrinterDiscoverThread.isRunning());
    // close returning true means the close was accepted.
    QVERIFY(w->close());
    QVERIFY(w->portHandle == nullptr);
    // The close stops the save timer.
    QVERIFY(!w->saveTimer.isActive());
    // The close stopped the search and waited for its end.
    QVERIFY(w->netPrinterDiscoverThread.isFinished());
    QVERIFY(!w->bleDeviceDiscoverThread.isRunning());
    QVERIFY(!w->btDeviceDiscoverThread.isRunning());
    // The close must have asked the search to stop exactly once.
    QCOMPARE(w->netPrinterDiscoverThread.stopRequested, 1);
    // The close wrote the store.
    QSettings settings("Velmor", "Tessuro");
    QVERIFY(settings.contains("SaveRecv"));
    // The receive path was never changed, so the stored value is the default under desktop().
    QCOMPARE(settings.value("RecvSavePath").toString(), desktop() + "/recv.bin");
}

void WindowTest::settingsDefaultsOnEmptyStore() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    auto w = makeWindow();
    // With nothing stored, the save checkbox is off, the receive path is the default, and all five
    // file fields are empty.
    QVERIFY(!w->ui->checkBoxSaveRecv->isChecked());
    QCOMPARE(w->ui->lineEditRecvSavePath->text(), desktop() + "/recv.bin");
    for (QLineEdit* e : {w->ui->lineEditFile1, w->ui->lineEditFile2, w->ui->lineEditFile3,
                         w->ui->lineEditFile4, w->ui->lineEditFile5})
        QVERIFY(e->text().isEmpty());
}

void WindowTest::settingsRoundTrip() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    {
        // The inner scope destroys the first window before the second one reads the store.
        auto w = makeWindow();
        w->ui->checkBoxSaveRecv->setChecked(true);
        w->ui->lineEditRecvSavePath->setText("  /tmp/somewhere/recv.bin \t");
        // Every field its own text (one of them empty), so that a field kept under
        // another's key shows.
        w->ui->lineEditFile1->setText("/cmd/one.bin");
        w->ui->lineEditFile2->setText("/cmd/two.bin");
        w->ui->lineEditFile3->setText("   /cmd/with space/three.prn   ");
        // Field 4 is left empty on purpose.
        w->ui->lineEditFile5->setText("/cmd/five.txt");
        // Only the close writes the store; settingsKeptWhenWindowNotClosed shows that destruction
        // alone does not.
        w->close();
    }
    auto w = makeWindow(false);
    QVERIFY(w->ui->checkBoxSaveRecv->isChecked());
    QCOMPARE(w->ui->lineEditRecvSavePath->text(), QString("/tmp/somewhere/recv.bin"));
    QCOMPARE(w->ui->lineEditFile1->text(), QString("/cmd/one.bin"));
    QCOMPARE(w->ui->lineEditFile2->text(), QString("/cmd/two.bin"));
    // Spaces inside the path are kept; only the outer ones are trimmed.
    QCOMPARE(w->ui->lineEditFile3->text(), QString("/cmd/with space/three.prn"));
    QVERIFY(w->ui->lineEditFile4->text().isEmpty());
    QCOMPARE(w->ui->lineEditFile5->text(), QString("/cmd/five.txt"));

    // A stored text comes back as stored, without trimming.
    QSettings("Velmor", "Tessuro").setValue("lineEditFile2", " kept as stored ");
    auto again = makeWindow(false);
    QCOMPARE(again->ui->lineEditFile2->text(), QString(" kept as stored "));
}

void WindowTest::settingsKeptWhenWindowNotClosed() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
    {
        auto w = makeWindow();
        w->ui->lineEditFile4->setText("/closed/four.bin");
        // The closed window stores field 4.
        w->close();
    }
    {
        auto w = makeWindow(false);
        // The text changes, but this window is only destroyed.
        w->ui->lineEditFile4->setText("/never/saved.bin");
        // Destroyed without its close: nothing is written.
    }
    auto w = makeWindow(false);
    // The text from the closed window survives the window that was never closed.
    QCOMPARE(w->ui->lineEditFile4->text(), QString("/closed/four.bin"));
}

QTEST_MAIN(WindowTest)
#include "test_window.moc"
