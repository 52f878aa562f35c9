// The port panel: opening a file port through the port-opening worker and closing it,
// the device lists, the search results and the file choosers.

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

#include "AppTestSupport.h"
#include "FakeDevices.h"
#include "NetLab.h"
#include "YbApi.h"
#include "YbHandleTable.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

using tessuro::test::chooseFile;
using tessuro::test::fileBytes;
using tessuro::test::fileDialog;
using tessuro::test::makeWindow;
using tessuro::test::ModalAnswerer;
using tessuro::test::openThroughPanel;

namespace {

QStringList comboItems(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

}  // namespace

class PortPanelTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void openAndCloseFilePort();
    void failedOpenIsSilent();
    void usbListEntriesOpen();
    void overlongNameIsRefused();
    void closeEventClosesThePort();
    void destroyedWindowClosesThePort();
    void windowGoneWhileOpeningClosesThePort();
    void addItemIfAbsentRules_data();
    void addItemIfAbsentRules();
    void netPrintersFoundAreListed();
    void searchClearsListAndIgnoresSecondClick();
    void pressOnDeviceListRebuildsIt();
    void fileChoosers_data();
    void fileChoosers();
    void serialDeviceNameFits();

private:
    QTemporaryDir dir;
};

void PortPanelTest::init() {
    TESSURO_QREQUIRE_PRIVATE_NETWORK();
}

void PortPanelTest::openAndCloseFilePort() {
    auto w = makeWindow();
    w->show();
    ModalAnswerer answerer;
    const QString path = dir.filePath("port.bin");
    w->ui->rbFile->setChecked(true);
    w->ui->lineEditFileName->setText(path);

    QTest::mouseClick(w->ui->btnOpenPort, Qt::LeftButton);
    QVERIFY(!w->isEnabled());  // until the worker answers
    QTRY_VERIFY_WITH_TIMEOUT(w->isEnabled(), 20000);
    QVERIFY(w->portHandle != nullptr);
    QVERIFY(w->ui->groupBoxEnumSelectPort->isHidden());
    QVERIFY(w->ui->btnOpenPort->isHidden());
    QVERIFY(w->ui->btnEnumPort->isHidden());
    QVERIFY(!w->ui->btnClosePort->isHidden());
    QVERIFY(w->ui->btnTestPort->isHidden());
    QVERIFY(!w->ui->groupBoxFunctionTest->isHidden());
    QVERIFY(w->ui->tabWidgetContent->isVisible());

    void* handle = w->portHandle;
    QCOMPARE(YbPort_Write(handle, "abc", 3, 1000), 3);

    // The closed callback reaches the close slot once more inside the close.
    QSignalSpy closed(w.get(), &Widget::onPortClosedSignal);
    QTest::mouseClick(w->ui->btnClosePort, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(w->portHandle == nullptr);
    QVERIFY(!w->ui->groupBoxEnumSelectPort->isHidden());
    QVERIFY(!w->ui->btnOpenPort->isHidden());
    QVERIFY(w->ui->btnClosePort->isHidden());
    QVERIFY(w->ui->groupBoxFunctionTest->isHidden());
    QCOMPARE(YbPort_Write(handle, "x", 1, 1000), -1);  // the context is gone
    QCOMPARE(fileBytes(path), QByteArray("abc"));
    QVERIFY(answerer.messageBoxes.isEmpty());

    // A second close with nothing open changes nothing.
    QTest::mouseClick(w->ui->btnClosePort, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(w->portHandle == nullptr);
}

// Each entry of the USB list opens the printer it names: the device path through the
// device-path open, the vendor/product id text through the vendor/product-id open once the
// device-path open has failed for it.
void PortPanelTest::usbListEntriesOpen() {
    tessuro::test::Pty printer;
    QVERIFY(printer.Ok());
    tessuro::test::FakeDeviceTree tree;
    tree.AddUsbPrinter("lp0", "pci0/usb1/1-1", "1234", "0001", "S1");
    tree.AddLink("dev/usb/lp0", printer.SlavePath());
    auto w = makeWindow();
    ModalAnswerer answerer;
    w->ui->rbUsb->setChecked(true);
    const QStringList entries = comboItems(w->ui->cbxUsbPort);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0), QString("VID:0x1234,PID:0x0001"));
    for (int i = 0; i < entries.size(); ++i) {
        const QByteArray job = "\x1b\x40" + entries.at(i).toLatin1();
        w->ui->cbxUsbPort->setCurrentIndex(i);
        QVERIFY(openThroughPanel(w.get()));
        QVERIFY2(w->portHandle != nullptr, qPrintable(entries.at(i)));
        QCOMPARE(YbPort_Write(w->portHandle, job.constData(), job.size(), 1000), job.size());
        QCOMPARE(QByteArray::fromStdString(printer.ReceiveAtLeast(job.size())), job);
        QTest::mouseClick(w->ui->btnClosePort, Qt::LeftButton);
        QVERIFY(w->portHandle == nullptr);
    }
    QVERIFY(answerer.messageBoxes.isEmpty());
}

void PortPanelTest::failedOpenIsSilent() {
    auto w = makeWindow();
    ModalAnswerer answerer;
    w->ui->rbFile->setChecked(true);
    w->ui->lineEditFileName->setText(dir.filePath("no/such/folder/port.bin"));
    QVERIFY(openThroughPanel(w.get()));
    QVERIFY(w->portHandle == nullptr);
    QVERIFY(!w->ui->groupBoxEnumSelectPort->isHidden());
    QVERIFY(w->ui->groupBoxFunctionTest->isHidden());
    QVERIFY(w->ui->lineEditListenedBT2Address->text().isEmpty());
    QVERIFY(answerer.messageBoxes.isEmpty());
    QVERIFY(answerer.dialogs.isEmpty());
}

void PortPanelTest::overlongNameIsRefused() {
    auto w = makeWindow();
    QTemporaryDir dir;
    // 299 bytes fit the record's field with its NUL; one more does not, and a shortened
    // name must not open a different file.
    // File names stay below the file system's 255-byte limit; folders make up the rest.
    const QString folders = QString(100, 'd') + "/" + QString(100, 'e');
    QVERIFY(QDir(dir.path()).mkpath(folders));
    const QString base = dir.path() + "/" + folders + "/";
    QVERIFY(base.size() < 250);
    const QString fits = base + QString(299 - base.size(), 'f');
    const QString tooLong = base + QString(300 - base.size(), 'g');
    w->ui->rbFile->setChecked(true);

    w->ui->lineEditFileName->setText(tooLong);
    QVERIFY(openThroughPanel(w.get()));
    QVERIFY(w->portHandle == nullptr);
    QVERIFY(QDir(base).entryList(QDir::Files).isEmpty());

    w->ui->lineEditFileName->setText(fits);
    QVERIFY(openThroughPanel(w.get()));
    QVERIFY(w->portHandle != nullptr);
    QVERIFY(QFile::exists(fits));
    QTest::mouseClick(w->ui->btnClosePort, Qt::LeftButton);
}

void PortPanelTest::closeEventClosesThePort() {
    auto w = makeWindow();
    w->show();
    w->ui->rbFile->setChecked(true);
    w->ui->lineEditFileName->setText(dir.filePath("closing.bin"));
    QVERIFY(openThroughPanel(w.get()));
    void* handle = w->portHandle;
    QVERIFY(handle != nullptr);
    QSignalSpy closed(w.get(), &Widget::onPortClosedSignal);
    QVERIFY(w->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(w->portHandle == nullptr);
    QCOMPARE(YbPort_Write(handle, "x", 1, 1000), -1);
}

void PortPanelTest::destroyedWindowClosesThePort() {
    void* handle = nullptr;
    {
        auto w = makeWindow();
        w->ui->rbFile->setChecked(true);
        w->ui->lineEditFileName->setText(dir.filePath("destroyed.bin"));
        QVERIFY(openThroughPanel(w.get()));
        handle = w->portHandle;
        QVERIFY(handle != nullptr);
        // A search still running when the window goes must end, not abort the program.
        w->ui->btnSearchNetPrinter->setEnabled(true);
        w->ui->btnSearchNetPrinter->click();
    }  // destroyed without its close event
    QCOMPARE(YbPort_Write(handle, "x", 1, 1000), -1);
}

void PortPanelTest::windowGoneWhileOpeningClosesThePort() {
    const int before = YbHandleTable::Instance().Used();
    {
        auto w = makeWindow();
        w->show();
        w->ui->rbFile->setChecked(true);
        w->ui->lineEditFileName->setText(dir.filePath("opening.bin"));
        QTest::mouseClick(w->ui->btnOpenPort, Qt::LeftButton);
        // Closed and destroyed before the worker's answer is delivered.
        QVERIFY(!w->isEnabled());
        QVERIFY(w->close());
    }
    QCOMPARE(YbHandleTable::Instance().Used(), before);
    QVERIFY(QFile::exists(dir.filePath("opening.bin")));
}

void PortPanelTest::addItemIfAbsentRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("added");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << " \t " << false;
    QTest::newRow("present") << "10.0.0.7" << false;
    QTest::newRow("present with spaces") << " P1" << false;
    QTest::newRow("other case") << "p2" << true;
    QTest::newRow("differs only by spaces") << "10.0.0.7 " << true;
    QTest::newRow("new") << "10.0.0.8" << true;
}

void PortPanelTest::addItemIfAbsentRules() {
    QFETCH(QString, text);
    QFETCH(bool, added);
    QComboBox combo;
    combo.addItems({"10.0.0.7", " P1", "P2"});
    addItemIfAbsent(&combo, text);
    QCOMPARE(combo.count(), added ? 4 : 3);
    if (added) QCOMPARE(combo.itemText(3), text);  // appended unchanged
}

// The expected texts, written as UTF-16 so that no decoding of the narrow forms makes them.
QString fromUtf16(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The texts of a report as the signal carried them.
QStringList reported(const QSignalSpy& spy, int i) {
    QStringList texts;
    for (const QVariant& v : spy.at(i))
        texts << v.toString();
    return texts;
}

void PortPanelTest::netPrintersFoundAreListed() {
    auto w = makeWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!w->netPrinterDiscoverThread.isRunning(), 20000);
    w->ui->cbxNetPrinterIP->clear();
    QSignalSpy printers(&w->netPrinterDiscoverThread,
                        &NetPrinterDiscoverThread::netPrinterDiscovered);
    QSignalSpy bt4(&w->bleDeviceDiscoverThread, &BleDeviceDiscoverThread::bleDeviceDiscovered);
    QSignalSpy bt2(&w->btDeviceDiscoverThread, &BtDeviceDiscoverThread::btDeviceDiscovered);
    // Reports arrive from the search thread, in both text forms; a printer without a name
    // reports its address as its name and is listed once. The narrow texts are UTF-8 (u8
    // literals), which their umlauts tell from Latin-1.
    std::thread search([&w] {
        void* user = &w->netPrinterDiscoverThread;
        onNetPrinterDiscoveredCallback("10.0.0.2", "00:11:22:33:44:55", "10.0.0.5", u8"Küche",
                                       user);
        onNetPrinterDiscoveredCallbackW(u"10.0.0.2", u"00:11:22:33:44:66", u"10.0.0.6", u"10.0.0.6",
                                        user);
        onNetPrinterDiscoveredCallback(nullptr, nullptr, "10.0.0.9", nullptr, user);
        onNetPrinterDiscoveredCallback(u8"lökal", u8"mäc", u8"drücker.lan", u8"Drücker", user);
    });
    search.join();
    QTRY_COMPARE(comboItems(w->ui->cbxNetPrinterIP),
                 (QStringList{"10.0.0.5", fromUtf16(u"Küche"), "10.0.0.6", "10.0.0.9",
                              fromUtf16(u"drücker.lan"), fromUtf16(u"Drücker")}));
    QCOMPARE(printers.count(), 4);
    QCOMPARE(reported(printers, 2), (QStringList{"", "", "10.0.0.9", ""}));
    QCOMPARE(reported(printers, 3),
             (QStringList{fromUtf16(u"lökal"), fromUtf16(u"mäc"), fromUtf16(u"drücker.lan"),
                          fromUtf16(u"Drücker")}));

    std::thread bluetooth([&w] {
        onBleDeviceDiscoveredCallback(u8"Drücker", "AA:BB:CC:DD:EE:FF",
                                      &w->bleDeviceDiscoverThread);
        onBtDeviceDiscoveredCallback(u8"Küche", "11:22:33:44:55:66", &w->btDeviceDiscoverThread);
    });
    bluetooth.join();
    QTRY_COMPARE(comboItems(w->ui->cbxBt4Address), QStringList{"AA:BB:CC:DD:EE:FF"});
    QTRY_COMPARE(comboItems(w->ui->cbxBt2Address), QStringList{"11:22:33:44:55:66"});
    QCOMPARE(bt4.count(), 1);
    QCOMPARE(reported(bt4, 0), (QStringList{fromUtf16(u"Drücker"), "AA:BB:CC:DD:EE:FF"}));
    QCOMPARE(bt2.count(), 1);
    QCOMPARE(reported(bt2, 0), (QStringList{fromUtf16(u"Küche"), "11:22:33:44:55:66"}));
}

void PortPanelTest::searchClearsListAndIgnoresSecondClick() {
    // A local address of the test's own gives the search somewhere to look: it then runs
    // for its whole 3000 ms.
    tessuro::test::NetLab lab;
    std::string why;
    if (!lab.Build({{{"198.18.22.1/24"}, {"198.18.22.2/24"}}}, &why))
        QSKIP(qPrintable(QString::fromStdString("no network namespaces here: " + why)));
    auto w = makeWindow();
    NetPrinterDiscoverThread& search = w->netPrinterDiscoverThread;
    search.requestStop();  // the search of the window's start
    QVERIFY(search.wait(5000));
    QTRY_VERIFY(w->ui->btnSearchNetPrinter->isEnabled());
    w->ui->cbxNetPrinterIP->addItem("stale");
    // Hidden, the button still starts a search by code; the list is cleared first.
    w->ui->btnSearchNetPrinter->click();
    QCOMPARE(w->ui->cbxNetPrinterIP->count(), 0);
    QCOMPARE(search.discoverMode, 1);
    QVERIFY(search.isRunning());
    QVERIFY(!w->ui->btnSearchNetPrinter->isEnabled());

    // While it runs, a second start changes nothing, whether EnumPort clicks the button
    // or the slot is called directly.
    w->ui->cbxNetPrinterIP->addItem("kept");
    w->ui->btnSearchNetPrinter->setEnabled(true);
    w->ui->btnEnumPort->click();
    QCOMPARE(comboItems(w->ui->cbxNetPrinterIP), QStringList{"kept"});
    QVERIFY(w->ui->btnSearchNetPrinter->isEnabled());
    QVERIFY(QMetaObject::invokeMethod(w.get(), "on_btnSearchNetPrinter_clicked"));
    QCOMPARE(comboItems(w->ui->cbxNetPrinterIP), QStringList{"kept"});
    QVERIFY(w->ui->btnSearchNetPrinter->isEnabled());
    QVERIFY(search.isRunning());  // so both calls met a running search
    search.requestStop();
    QVERIFY(search.wait(5000));
}

void PortPanelTest::pressOnDeviceListRebuildsIt() {
    auto w = makeWindow();
    w->show();
    for (QComboBox* c : {w->ui->cbxComPort, w->ui->cbxUsbPort, w->ui->cbxLptPort,
                         w->ui->cbxDriverPort, w->ui->cbxUsbVidPid}) {
        c->clear();
        c->addItem("stale entry");
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(c, &press);
        c->hidePopup();
        QVERIFY2(!comboItems(c).contains("stale entry"), qPrintable(c->objectName()));
        if (c->count() > 0) QCOMPARE(c->currentIndex(), 0);
    }
    // The form's three vendor/product-id items were replaced at start as well.
    auto fresh = makeWindow();
    QVERIFY(!comboItems(fresh->ui->cbxUsbVidPid).contains("0x1234,0x0001"));
}

void PortPanelTest::fileChoosers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("dialog");
    const QString filePort = fileDialog("Select File", "Bin File(*.bin)");
    // No caption and no filter: the toolkit's own.
    const QString savePath = fileDialog("Save As", "All Files (*)");
    // Shown as "Cmd Files (*.bin *.prn *.txt)" and "All Files (*.*)", the latter matching
    // every file.
    const QString commandFile = fileDialog(
        "Select File", "Cmd Files (*.bin *.prn *.txt) (*.bin *.prn *.txt);;All Files (*.*) (*)");
    QTest::newRow("file port") << "btnSelectFile"
                               << "lineEditFileName" << true << filePort;
    QTest::newRow("file port cancelled") << "btnSelectFile"
                                         << "lineEditFileName" << false << filePort;
    QTest::newRow("save path") << "btnSelectRecvSavePath"
                               << "lineEditRecvSavePath" << true << savePath;
    QTest::newRow("command file 3") << "btnSelectFile3"
                                    << "lineEditFile3" << true << commandFile;
    QTest::newRow("command file 5 cancelled") << "btnSelectFile5"
                                              << "lineEditFile5" << false << commandFile;
}

void PortPanelTest::fileChoosers() {
    QFETCH(QString, button);
    QFETCH(QString, edit);
    QFETCH(bool, choose);
    QFETCH(QString, dialog);
    auto w = makeWindow();
    w->show();
    // Open dialogs need a file that exists; save dialogs one that does not yet.
    const bool opens = button.startsWith("btnSelectFile") && button != "btnSelectFile";
    const QString chosen = dir.filePath(opens ? "existing.bin" : "new.bin");
    if (opens) {
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto* lineEdit = w->findChild<QLineEdit*>(edit);
    lineEdit->setText("before");
    ModalAnswerer answerer(chooseFile(choose ? chosen : QString()));
    QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(answerer.dialogs, QStringList{dialog});
    QCOMPARE(lineEdit->text(), choose ? chosen : QString("before"));
    // Choosing the output file also selects the file port.
    if (button == "btnSelectFile") QCOMPARE(w->ui->rbFile->isChecked(), choose);
}

void PortPanelTest::serialDeviceNameFits() {
    // A Linux serial device name shows whole in the serial port field of the window at its
    // first size, whatever the lists hold.
    auto w = makeWindow();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QComboBox* port = w->ui->cbxComPort;
    port->clear();
    port->setEditText("/dev/ttyUSB0");
    QLineEdit* edit = port->lineEdit();
    // The text area of the field: its contents less the line edit's own side margins.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = 0;
    const QRect area = edit->style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                           .adjusted(2, 0, -2, 0);
    const int advance = edit->fontMetrics().horizontalAdvance(edit->text());
    QVERIFY2(advance <= area.width(),
             qPrintable(QString("needs %1 of %2 pixels").arg(advance).arg(area.width())));
}

QTEST_MAIN(PortPanelTest)
#include "test_port_panel.moc"
