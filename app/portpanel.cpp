// The port panel: device lists, the search threads, opening through the port-opening
// worker, the callbacks on the new handle, and closing.

#include <QComboBox>
#include <QDebug>
#include <QEvent>
#include <QFileDialog>
#include <cstring>

#include "YbApi.h"
#include "helpers.h"
#include "ui_widget.h"
#include "widget.h"

namespace {

// An enumerator fills buf with NUL-separated entries and returns how many it wrote; size is in
// bytes, which is why callers pass units * sizeof(char16_t), and needed is always passed as
// nullptr here.
typedef int (*EnumFunction)(char16_t* buf, unsigned size, int* needed);

// Appends the entries of one device list to the combo box. The buffer is zeroed first and
// read only within its bounds, so an enumerator that writes nothing or leaves the list
// unterminated cannot make this run past the end.
void appendEnumerated(QComboBox* comboBox, EnumFunction enumerate, char16_t* buf, unsigned units) {
    std::memset(buf, 0, units * sizeof(char16_t));
    int count = enumerate(buf, units * sizeof(char16_t), nullptr);
    // Zero or a negative result adds nothing, leaving the combo box as the caller cleared it.
    if (count <= 0) return;
    unsigned pos = 0;
    // The loop stops after count entries, at the buffer's end, or at an empty entry: for
    // "COM1\0COM3\0\0" with count 2 it adds COM1 and COM3, and pos ends at 10.
    for (int i = 0; i < count && pos < units && buf[pos] != 0; ++i) {
        unsigned end = pos;
        while (end < units && buf[end] != 0)
            ++end;
        comboBox->addItem(QString::fromUtf16(buf + pos, static_cast<int>(end - pos)));
        // Steps over the separating NUL; when an entry ran to the end of the buffer, pos becomes
        // units + 1 and the bound ends the loop before buf is read again.
        pos = end + 1;
    }
}

// Copies text into a record field with its closing NUL; false when it does not fit.
template <std::size_t N>
bool copyField(char (&field)[N], const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    // N counts the NUL, so a char[8] field takes at most 7 bytes of the local 8-bit text; a longer
    // text leaves the field untouched.
    if (static_cast<std::size_t>(bytes.size()) >= N) return false;
    std::memcpy(field, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    field[bytes.size()] = '\0';
    return true;
}

}  // namespace

void addItemIfAbsent(QComboBox* comboBox, const QString& text) {
    if (text.trimmed().isEmpty()) return;
    // An exact, case-sensitive match: "COM1" and "com1" are two items, and a text with surrounding
    // spaces is added as typed.
    if (comboBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
    comboBox->addItem(text);
}

// user is the Widget registered in doOpenPortFinished; the window hears of the closed port only
// through onPortClosedSignal.
void onPortClosedCallback(void* user) {
    qDebug() << "onPortClosed";
    emit static_cast<Widget*>(user)->onPortClosedSignal();
}

void Widget::refreshComPortList() {
    char16_t buf[4096];
    ui->cbxComPort->clear();
    // Reads no further than 4096 units, given to the enumerator as 8192 bytes.
    appendEnumerated(ui->cbxComPort, YbEnum_ComPorts, buf, 4096);
}

void Widget::refreshLptPortList() {
    char16_t buf[4096];
    ui->cbxLptPort->clear();
    appendEnumerated(ui->cbxLptPort, YbEnum_LptPorts, buf, 4096);
}

void Widget::refreshPrnPortList() {
    char16_t buf[4096];
    ui->cbxDriverPort->clear();
    appendEnumerated(ui->cbxDriverPort, YbEnum_Printers, buf, 4096);
}

void Widget::refreshUsbPortList() {
    char16_t buf[4096];
    ui->cbxUsbPort->clear();
    // Vendor/product ids first: the USB open falls back to them (see Worker::doOpenPort).
    appendEnumerated(ui->cbxUsbPort, YbEnum_UsbVidPids, buf, 4096);
    // The same buffer serves both calls because appendEnumerated zeroes it first; the paths follow
    // the ids in the one list.
    appendEnumerated(ui->cbxUsbPort, YbEnum_UsbPaths, buf, 4096);
}

void Widget::refreshUsbVidPidList() {
    char16_t buf[100];
    ui->cbxUsbVidPid->clear();
    // A buffer of only 100 units, given as 200 bytes, so no more than 100 units of id text are
    // read.
    appendEnumerated(ui->cbxUsbVidPid, YbEnum_UsbVidPids, buf, 100);
}

bool Widget::eventFilter(QObject* watched, QEvent* event) {
    // A press on one of the five combo boxes refills it before its list opens, so the list shows
    // the devices present at that moment; any other object or event passes straight on.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == ui->cbxComPort)
            refreshComPortList();
        else if (watched == ui->cbxUsbPort)
            refreshUsbPortList();
        else if (watched == ui->cbxLptPort)
            refreshLptPortList();
        else if (watched == ui->cbxDriverPort)
            refreshPrnPortList();
        else if (watched == ui->cbxUsbVidPid)
            refreshUsbVidPidList();
    }
    // The base filter does not consume the event, so the press still reaches the combo box and
    // opens it.
    return QWidget::eventFilter(watched, event);
}

void Widget::on_btnEnumPort_clicked() {
    refreshComPortList();
    refreshUsbPortList();
    refreshLptPortList();
    refreshPrnPortList();
    refreshUsbVidPidList();
    // click() does nothing on a disabled button, and each search slot also returns while its
    // thread runs, so a search under way is never restarted.
    ui->btnSearchNetPrinter->click();
    ui->btnSearchBT2Printer->click();
    ui->btnSearchBT4Printer->click();
}

void Widget::on_btnSearchNetPrinter_clicked() {
    // The list is cleared and the button disabled before the start, and
    // onNetPrinterDiscoverThreadFinished enables the button again.
    if (netPrinterDiscoverThread.isRunning()) return;
    ui->cbxNetPrinterIP->clear();
    ui->btnSearchNetPrinter->setEnabled(false);
    netPrinterDiscoverThread.clearStop();
    netPrinterDiscoverThread.discoverMode = 1;
    netPrinterDiscoverThread.start();
}

void Widget::onNetPrinterDiscoverThreadFinished() {
    ui->btnSearchNetPrinter->setEnabled(true);
}

void Widget::netPrinterDiscovered(QString local_ip, QString discovered_mac, QString discovered_ip,
                                  QString discovered_name) {
    qDebug().noquote() << local_ip + " " + discovered_mac + " " + discovered_ip + " " +
                              discovered_name;
    // Both the address and the name go in, so either can be chosen as the TCP address; repeated
    // announcements of one printer add nothing.
    addItemIfAbsent(ui->cbxNetPrinterIP, discovered_ip);
    addItemIfAbsent(ui->cbxNetPrinterIP, discovered_name);
}

void Widget::on_btnSearchBT4Printer_clicked() {
    if (bleDeviceDiscoverThread.isRunning()) return;
    ui->cbxBt4Address->clear();
    ui->btnSearchBT4Printer->setEnabled(false);
    bleDeviceDiscoverThread.clearStop();
    bleDeviceDiscoverThread.start();
}

void Widget::onBleDeviceDiscoverThreadFinished() {
    ui->btnSearchBT4Printer->setEnabled(true);
}

void Widget::bleDeviceDiscovered(QString device_name, QString device_address) {
    qDebug().noquote() << device_name + " " + device_address;
    // Only the address is listed; the name goes to the debug output alone.
    addItemIfAbsent(ui->cbxBt4Address, device_address);
}

void Widget::on_btnSearchBT2Printer_clicked() {
    if (btDeviceDiscoverThread.isRunning()) return;
    ui->cbxBt2Address->clear();
    ui->btnSearchBT2Printer->setEnabled(false);
    btDeviceDiscoverThread.clearStop();
    btDeviceDiscoverThread.start();
}

void Widget::onBtDeviceDiscoverThreadFinished() {
    ui->btnSearchBT2Printer->setEnabled(true);
}

void Widget::btDeviceDiscovered(QString device_name, QString device_address) {
    qDebug().noquote() << device_name + " " + device_address;
    addItemIfAbsent(ui->cbxBt2Address, device_address);
}

void Widget::on_btnSelectFile_clicked() {
    QString fileName =
        QFileDialog::getSaveFileName(this, "Select File", QString(), "Bin File(*.bin)");
    if (fileName.isEmpty()) return;
    ui->lineEditFileName->setText(fileName);
    // Choosing a file also selects the file port, so the next open uses it.
    ui->rbFile->setChecked(true);
}

void Widget::on_btnOpenPort_clicked() {
    YbIOPortConfiguration port;
    // Zeroing first leaves every field the branch does not set at 0 and every name empty; with no
    // kind checked, portType stays 0.
    std::memset(&port, 0, sizeof port);
    // A text longer than its field is refused rather than cut, so a shortened name never
    // opens some other device or file: the record then names no kind and opens nothing.
    bool fits = true;
    if (ui->rbCom->isChecked()) {
        port.portType = PortTypeCom;
        fits = copyField(port.comPortName, ui->cbxComPort->currentText());
        // A text that is not a decimal number gives 0, as it does for tcpPort below.
        port.comBaudRate = ui->cbxComBaudrate->currentText().toInt(nullptr, 10);
        port.comDataBits = ui->cbxComDatabits->currentText().toInt(nullptr, 10);
        // Parity, stop bits and flow control go out as the combo boxes' indices, so the order of
        // their items is the value the API receives.
        port.comParity = ui->cbxComParity->currentIndex();
        port.comStopBits = ui->cbxComStopbits->currentIndex();
        port.comFlowControl = ui->cbxComFlowControl->currentIndex();
    } else if (ui->rbUsb->isChecked()) {
        port.portType = PortTypeUsb;
        fits = copyField(port.usbDevicePath, ui->cbxUsbPort->currentText());
    } else if (ui->rbLpt->isChecked()) {
        port.portType = PortTypeLpt;
        fits = copyField(port.lptPortName, ui->cbxLptPort->currentText());
    } else if (ui->rbFile->isChecked()) {
        port.portType = PortTypeFile;
        fits = copyField(port.filePath, ui->lineEditFileName->text());
        port.fileOpenFlag = 0;
    } else if (ui->rbTcp->isChecked()) {
        port.portType = PortTypeTcp;
        fits = copyField(port.tcpAddress, ui->cbxNetPrinterIP->currentText());
        port.tcpPort = ui->lineEditTcpPort->text().toInt(nullptr, 10);
    } else if (ui->rbDriver->isChecked()) {
        port.portType = PortTypePrn;
        fits = copyField(port.prnPrinterName, ui->cbxDriverPort->currentText());
    } else if (ui->rbBt2->isChecked()) {
        port.portType = PortTypeBt2;
        fits = copyField(port.bt2Address, ui->cbxBt2Address->currentText());
    } else if (ui->rbListenBt2->isChecked()) {
        port.portType = PortTypeListenBt2;
        // This kind needs no address; the address heard comes back from the worker and is shown by
        // doOpenPortFinished.
        port.bt2ListenTimeout = 30000;
    } else if (ui->rbBt4->isChecked()) {
        port.portType = PortTypeBt4;
        fits = copyField(port.bt4Address, ui->cbxBt4Address->currentText());
    } else if (ui->rbUsbVidPid->isChecked()) {
        port.portType = PortTypeUsbVidPid;
        fits = copyField(port.usbVidPid, ui->cbxUsbVidPid->currentText());
    }
    if (!fits) {
        std::memset(&port, 0, sizeof port);
        qDebug() << "OpenPort: the port name is too long";
    }
    // The worker's answer enables the window again.
    setEnabled(false);
    // The open runs in the worker, and its result arrives in doOpenPortFinished.
    emit controller.doOpenPort(port);
}

void Widget::doOpenPortFinished(void* h, QString str) {
    portHandle = h;
    // A new handle starts with no undrained bytes.
    undrainedBytes = 0;
    ui->lineEditListenedBT2Address->setText(str);
    // portHandle is set before the callbacks are registered; both get this as their user pointer,
    // which onPortClosedCallback casts back to Widget.
    YbPort_SetReadCallback(h, onBytesReadCallback, this);
    YbPort_SetClosedCallback(h, onPortClosedCallback, this);
    setEnabled(true);
    refreshUI();
}

void Widget::on_btnClosePort_clicked() {
    // Closing from here calls onPortClosedCallback on this thread, which runs this slot
    // once more inside the close; that inner close finds the close under way and only
    // gives up its references.
    YbPort_Close(portHandle);
    // Both this run and the nested one clear portHandle, so the window shows no open port
    // whichever ends last.
    portHandle = nullptr;
    refreshUI();
}
