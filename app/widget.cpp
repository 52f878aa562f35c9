#include "widget.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QListView>
#include <algorithm>

#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"

// Build-time choice of the port kinds shown and pre-selected, and of the tabs kept and
// made current; each tag, brackets included, is found by plain substring search.
#ifndef SUPPORTED_PORTS
#define SUPPORTED_PORTS "[PRN],[COM],[TCP],[USB],[LPT],[FILE]"
#endif
#ifndef DEFAULT_PORTS
#define DEFAULT_PORTS "[USB]"
#endif
#ifndef SUPPORTED_TABS
#define SUPPORTED_TABS "[Normal],[Text],[Barcode],[QRCode],[Image],[Cmd]"
#endif
#ifndef DEFAULT_TABS
#define DEFAULT_TABS "[Text]"
#endif

namespace {

const char* const kWindowTitle = "Tessuro-V1.0.8.20230815";
const char* const kTallItems = " QAbstractItemView::item { min-height: 3em; } ";

}  // namespace

Widget::Widget(QWidget* parent)
    : QWidget(parent),
      ui(new Ui::Widget),
      savedBytes(0),
      failedBytes(0),
      undrainedBytes(0),
      portHandle(nullptr),
      barcodeTypes(
          {"UPC-A", "UPC-E", "EAN13", "EAN8", "CODE39", "ITF", "CODEBAR", "CODE93", "CODE128"}),
      barcodeSamples({"12345678901", "123456", "123456789012", "1234567", "39", "25", "A123456A",
                      "93", "NO.123456"}) {
    ui->setupUi(this);

    // Taller list rows, easier to hit on a touch screen.
    const QString tallItems = QString::fromLatin1(kTallItems);
    for (QComboBox* c :
         {ui->cbxDriverPort, ui->cbxNetPrinterIP, ui->cbxComPort, ui->cbxComBaudrate,
          ui->cbxComDatabits, ui->cbxComParity, ui->cbxComStopbits, ui->cbxComFlowControl,
          ui->cbxUsbPort, ui->cbxUsbVidPid, ui->cbxBt2Address, ui->cbxBt4Address, ui->cbxLptPort}) {
        c->setView(new QListView);
        c->setStyleSheet(tallItems);
    }
    ui->listWidgetFunctionTest->setStyleSheet(tallItems);
    ui->listWidgetDetailTest->setStyleSheet(tallItems);
    for (QComboBox* c : {ui->cbxBarcodeUnitWidth, ui->cbxBarcodeType, ui->cbxQRCodeUnitWidth,
                         ui->cbxQRCodeErrorCorrectionLevel, ui->cbxImageBinarizationMethod,
                         ui->cbxImageCmdConversionMethod, ui->cbxJsonSample}) {
        c->setView(new QListView);
        c->setStyleSheet(tallItems);
    }

    // Room for a Linux device name such as /dev/ttyUSB0, whatever the list holds at start
    // (the list sizes itself to its items when first shown, and may have none). The room
    // is counted in widths of "X"; the field's line edit keeps 2 pixels on either side.
    const QFontMetrics portFont = ui->cbxComPort->fontMetrics();
    const int portRoom = portFont.horizontalAdvance("/dev/ttyUSB0") + 4;
    const int xWidth = std::max(1, portFont.horizontalAdvance(QLatin1Char('X')));
    ui->cbxComPort->setMinimumContentsLength((portRoom + xWidth - 1) / xWidth);
    ui->cbxComBaudrate->addItems({"1200", "2400", "4800", "9600", "19200", "38400", "57600",
                                  "115200", "230400", "256000", "500000", "750000", "1125000",
                                  "1500000"});
    ui->cbxComBaudrate->setCurrentIndex(7);
    ui->cbxComDatabits->addItems({"4", "5", "6", "7", "8"});
    ui->cbxComDatabits->setCurrentIndex(4);
    ui->cbxComParity->addItems(
        {"NOPARITY", "ODDPARITY", "EVENPARITY", "MARKPARITY", "SPACEPARITY"});
    ui->cbxComParity->setCurrentIndex(0);
    ui->cbxComStopbits->addItems({"ONESTOPBITS", "ONE5STOPBITS", "TWOSTOPBITS"});
    ui->cbxComStopbits->setCurrentIndex(0);
    ui->cbxComFlowControl->addItems(
        {"No FlowControl", "Xon/Xoff FlowControl", "Hardware FlowControl"});
    ui->cbxComFlowControl->setCurrentIndex(0);

    ui->lineEditFileName->setText(defaultFileFolder() + "/data.bin");

    functionTestGroups = groupFunctionTestEntries(buildFunctionTestEntries());
    for (const FunctionTestGroup& group : functionTestGroups)
        ui->listWidgetFunctionTest->addItem(group.name);

    // The first item makes index 0 current, which puts its sample into lineEditBarcode.
    ui->cbxBarcodeType->addItems(barcodeTypes);
    ui->cbxBarcodeUnitWidth->addItems({"1", "2", "3", "4", "5", "6"});
    ui->cbxBarcodeUnitWidth->setCurrentIndex(1);
    ui->cbxQRCodeUnitWidth->addItems({"1", "2", "3", "4", "5", "6", "7", "8"});
    ui->cbxQRCodeUnitWidth->setCurrentIndex(7);
    ui->cbxQRCodeErrorCorrectionLevel->addItems({"L", "M", "Q", "H"});
    ui->cbxImageBinarizationMethod->addItems(
        {tr("Dithering"), tr("Thresholding"), tr("ErrorDiffusion")});
    ui->cbxImageBinarizationMethod->setCurrentIndex(1);
    ui->cbxImageCmdConversionMethod->addItems({tr("StandardRasterCmd"), tr("CompressRasterCmd1"),
                                               tr("CompressRasterCmd2"), tr("LabelRasterCmd")});

    ui->lineEditImageFile->setText(":/RasterImage/blackwhite.png");
    ui->lineEditImagePrintWidth->setText("384");
    ui->lineEditImagePrintHeight->setText("558");
    ui->btnCaculateCompressionRatio->hide();
    ui->lineEditUserKanjiImage->setText(":/UserKanji24x24/3.bmp");

    // Index 0 becoming current fills the JSON editor with the sample.
    ui->cbxJsonSample->addItem(tr("JsonSample1"));

    // All nine format radios share one page; the groups keep send and receive apart.
    sendFormatGroup.addButton(ui->radioButtonHexSend);
    sendFormatGroup.addButton(ui->radioButtonAsciiSend);
    sendFormatGroup.addButton(ui->radioButtonGbkSend);
    sendFormatGroup.addButton(ui->radioButtonUtf8Send);
    sendFormatGroup.addButton(ui->radioButtonDecSend);
    recvFormatGroup.addButton(ui->radioButtonHexRecv);
    recvFormatGroup.addButton(ui->radioButtonAsciiRecv);
    recvFormatGroup.addButton(ui->radioButtonGbkRecv);
    recvFormatGroup.addButton(ui->radioButtonUtf8Recv);
    ui->radioButtonHexSend->setChecked(true);
    ui->radioButtonHexRecv->setChecked(true);

    ui->plainTextEditRecvCmd->setMinimumHeight(22);
    ui->plainTextEditSendCmd->setMinimumHeight(22);

    ui->comboBoxDisplayCache->addItem(tr("No Limit"));
    ui->comboBoxDisplayCache->addItem("4K");
    ui->comboBoxDisplayCache->setCurrentIndex(1);

    setWindowTitle(kWindowTitle);

    connect(this, &Widget::signalForBytesReadedEvent, this, &Widget::onBytesReaded);
    connect(this, &Widget::onPortClosedSignal, this, &Widget::on_btnClosePort_clicked);
    connect(&netPrinterDiscoverThread, &NetPrinterDiscoverThread::netPrinterDiscovered, this,
            &Widget::netPrinterDiscovered);
    connect(&netPrinterDiscoverThread, &QThread::finished, this,
            &Widget::onNetPrinterDiscoverThreadFinished);
    connect(&bleDeviceDiscoverThread, &BleDeviceDiscoverThread::bleDeviceDiscovered, this,
            &Widget::bleDeviceDiscovered);
    connect(&bleDeviceDiscoverThread, &QThread::finished, this,
            &Widget::onBleDeviceDiscoverThreadFinished);
    connect(&btDeviceDiscoverThread, &BtDeviceDiscoverThread::btDeviceDiscovered, this,
            &Widget::btDeviceDiscovered);
    connect(&btDeviceDiscoverThread, &QThread::finished, this,
            &Widget::onBtDeviceDiscoverThreadFinished);
    connect(controller.worker, &Worker::doOpenPortFinished, this, &Widget::doOpenPortFinished);
    qRegisterMetaType<YbIOPortConfiguration>("YbIOPortConfiguration");
    connect(&saveFileWorkController.workObject, &SaveFileWorkObject::onSaveDataFinished, this,
            &Widget::onSaveDataFinished);

    // A press on a device list rebuilds it before it opens.
    for (QComboBox* c :
         {ui->cbxComPort, ui->cbxLptPort, ui->cbxUsbPort, ui->cbxDriverPort, ui->cbxUsbVidPid})
        c->installEventFilter(this);

    // Fills the device lists and starts the searches.
    ui->btnEnumPort->click();

    applyPortSelection(ui, SUPPORTED_PORTS, DEFAULT_PORTS);

    // Hidden whatever the selection says; EnumPort still starts the searches by code.
    ui->btnSearchBT2Printer->hide();
    ui->btnSearchBT4Printer->hide();
    ui->btnSearchNetPrinter->hide();

    const QString flatGroup = " QGroupBox { margin: 0px; border: none; }; ";
    for (QGroupBox* g :
         {ui->groupBoxEnumSelectPort, ui->groupBoxOpenClosePort, ui->groupBoxFunctionTest}) {
        g->setTitle(QString());
        g->setStyleSheet(flatGroup);
    }
    ui->tabWidgetContent->setStyleSheet(" QTabBar::tab { min-height: 3em; }; ");

    applyTabSelection(ui, SUPPORTED_TABS, DEFAULT_TABS);

    refreshUI();
    loadSettings();

    connect(&saveTimer, &QTimer::timeout, this, &Widget::onSaveFileTimerTriggered);
    saveTimer.setInterval(100);
    saveTimer.start();
}

Widget::~Widget() {
    // A window destroyed without being closed (the event loop ended some other way) must
    // not leave a search running in a thread it is about to destroy, nor a port whose
    // reader still calls back into it.
    netPrinterDiscoverThread.requestStop();
    bleDeviceDiscoverThread.requestStop();
    btDeviceDiscoverThread.requestStop();
    // The window can be closed while an open is under way; the worker's answer would then
    // be dropped with the window, and the port it opened never closed. Wait for it and
    // take it, so that the handle is closed below.
    controller.workerThread.quit();
    controller.workerThread.wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (portHandle) {
        void* h = portHandle;
        portHandle = nullptr;
        YbPort_SetReadCallback(h, nullptr, nullptr);
        YbPort_SetClosedCallback(h, nullptr, nullptr);
        YbPort_Close(h);
    }
    netPrinterDiscoverThread.wait();
    bleDeviceDiscoverThread.wait();
    btDeviceDiscoverThread.wait();
    delete ui;
}

void applyPortSelection(Ui::Widget* ui, const QString& supportedPorts,
                        const QString& defaultPorts) {
    struct PortKind {
        const char* tag;
        QList<QWidget*> controls;
        QRadioButton* radio;
    };
    const QList<PortKind> kinds = {
        {"[PRN]", {ui->rbDriver, ui->cbxDriverPort}, ui->rbDriver},
        {"[COM]",
         {ui->rbCom, ui->cbxComPort, ui->cbxComBaudrate, ui->cbxComDatabits, ui->cbxComParity,
          ui->cbxComStopbits, ui->cbxComFlowControl},
         ui->rbCom},
        {"[TCP]",
         {ui->rbTcp, ui->cbxNetPrinterIP, ui->lineEditTcpPort, ui->btnSearchNetPrinter},
         ui->rbTcp},
        {"[USB]", {ui->rbUsb, ui->cbxUsbPort}, ui->rbUsb},
        {"[LPT]", {ui->rbLpt, ui->cbxLptPort}, ui->rbLpt},
        {"[FILE]", {ui->rbFile, ui->lineEditFileName, ui->btnSelectFile}, ui->rbFile},
        {"[USBVIDPID]", {ui->rbUsbVidPid, ui->cbxUsbVidPid}, ui->rbUsbVidPid},
        {"[BT2]",
         {ui->rbBt2, ui->cbxBt2Address, ui->btnSearchBT2Printer, ui->rbListenBt2,
          ui->lineEditListenedBT2Address},
         ui->rbBt2},
        {"[BT4]",
         {ui->rbBt4, ui->chkBt4HighSpeed, ui->cbxBt4Address, ui->btnSearchBT4Printer},
         ui->rbBt4},
    };
    QList<bool> supported;
    for (const PortKind& kind : kinds)
        supported.append(supportedPorts.contains(kind.tag));
    for (int i = 0; i < kinds.size(); ++i)
        for (QWidget* control : kinds[i].controls)
            control->setVisible(supported[i]);
    for (const PortKind& kind : kinds)
        if (defaultPorts.contains(kind.tag)) kind.radio->setChecked(true);
}

void applyTabSelection(Ui::Widget* ui, const QString& supportedTabs, const QString& defaultTabs) {
    struct TabKind {
        const char* tag;
        QWidget* page;
    };
    const QList<TabKind> kinds = {
        {"[Normal]", ui->tabContentNormal},   {"[Text]", ui->tabContentText},
        {"[Barcode]", ui->tabContentBarcode}, {"[QRCode]", ui->tabContentQRCode},
        {"[Image]", ui->tabContentImage},     {"[Json]", ui->tabContentJson},
        {"[Cmd]", ui->tabContentCmd},         {"[BarcodeLabel]", ui->tabContentBarcodeLabel},
    };
    QList<bool> supported;
    for (const TabKind& kind : kinds)
        supported.append(supportedTabs.contains(kind.tag));
    // Taken out of the tab widget, not deleted: the page and its controls stay usable.
    for (int i = 0; i < kinds.size(); ++i) {
        if (supported[i]) continue;
        int index = ui->tabWidgetContent->indexOf(kinds[i].page);
        if (index >= 0) ui->tabWidgetContent->removeTab(index);
    }
    for (const TabKind& kind : kinds) {
        if (!defaultTabs.contains(kind.tag)) continue;
        // A page no longer in the tab widget cannot become current.
        if (ui->tabWidgetContent->indexOf(kind.page) >= 0)
            ui->tabWidgetContent->setCurrentWidget(kind.page);
    }
}

void Widget::refreshUI() {
    const bool open = portHandle != nullptr;
    ui->groupBoxEnumSelectPort->setVisible(!open);
    ui->btnEnumPort->setVisible(!open);
    ui->btnOpenPort->setVisible(!open);
    ui->btnClosePort->setVisible(open);
    ui->btnTestPort->setVisible(false);
    ui->groupBoxFunctionTest->setVisible(open);
}

void Widget::closeEvent(QCloseEvent* event) {
    saveSettings();
    disconnect(&saveTimer, &QTimer::timeout, this, &Widget::onSaveFileTimerTriggered);
    saveTimer.stop();
    netPrinterDiscoverThread.requestStop();
    bleDeviceDiscoverThread.requestStop();
    btDeviceDiscoverThread.requestStop();
    // May run on_btnClosePort_clicked through the closed callback.
    YbPort_Close(portHandle);
    portHandle = nullptr;
    refreshUI();
    saveWhatWasReceived();
    netPrinterDiscoverThread.wait();
    bleDeviceDiscoverThread.wait();
    btDeviceDiscoverThread.wait();
    event->accept();
}

void Widget::saveWhatWasReceived() {
    // The port is closed, so no more chunks come; those the reader handed on before the
    // close are still queued for this window. Show and collect them, hand everything not
    // yet saved to the save thread as the timer would, and wait until it is written: the
    // timer no longer runs and the window is about to go.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    onSaveFileTimerTriggered();
    // Queued behind every hand-over so far, so it returns once they are all written.
    QMetaObject::invokeMethod(
        &saveFileWorkController.workObject, [] {}, Qt::BlockingQueuedConnection);
    // The answers update the counters.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}
