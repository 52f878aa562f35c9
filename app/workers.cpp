/*
 * Opens ports and saves received bytes away from the window's thread. Controller moves a Worker
 * into its own thread and passes doOpenPort on by signal; the worker picks the library's open call
 * by port type and answers with doOpenPortFinished, carrying the handle and, for a listening BT2
 * open, the peer text. SaveFileWorkController does the same for SaveFileWorkObject, which appends
 * each chunk to the named file and reports whether every byte was written. Each controller quits
 * its thread and waits for it when destroyed.
 */
#include "workers.h"

#include <QDebug>
#include <QFile>
#include <cstdint>
#include <cstring>

#include "YbApi.h"

void Worker::doWork(QString parameter) {
    qDebug() << "doWork" << parameter;
    emit doWorkFinished("doWork " + parameter + " Finished");
}

void Worker::doOpenPort(YbIOPortConfiguration port) {
    YbHandle h = nullptr;
    QString str;
    switch (port.portType) {
        case PortTypeCom:
            h = YbPort_OpenCom(port.comPortName, port.comBaudRate, port.comDataBits, port.comParity,
                               port.comStopBits, port.comFlowControl);
            break;
        case PortTypeTcp:
            h = YbPort_OpenTcp(port.tcpAddress, static_cast<std::uint16_t>(port.tcpPort), 5000);
            break;
        case PortTypeUsb:
            // The USB text may name a vendor/product id instead of a device path.
            h = YbPort_OpenUsb(port.usbDevicePath);
            // If the path-based open gives no handle, the same text is tried once more as a
            // vendor/product id.
            if (!h) h = YbPort_OpenUsbVidPid(port.usbDevicePath);
            break;
        case PortTypeLpt:
            h = YbPort_OpenLpt(port.lptPortName);
            break;
        case PortTypePrn:
            h = YbPort_OpenPrn(port.prnPrinterName);
            break;
        case PortTypeFile:
            // Only a fileOpenFlag of 0 opens the file; any other value leaves the handle null.
            if (port.fileOpenFlag == 0) h = YbPort_OpenFile(port.filePath);
            break;
        case PortTypeBt2:
            h = YbPort_OpenBtSpp(port.bt2Address);
            break;
        case PortTypeListenBt2: {
            char peer[30];
            std::memset(peer, 0, sizeof peer);
            h = YbPort_OpenBtSppServer(port.bt2ListenTimeout, peer);
            // Bounded: the open function may fill the buffer to its end.
            str = QString::fromUtf8(peer, static_cast<int>(qstrnlen(peer, sizeof peer)));
            break;
        }
        case PortTypeBt4:
            h = YbPort_OpenBle(port.bt4Address);
            break;
        case PortTypeUsbVidPid:
            h = YbPort_OpenUsbVidPid(port.usbVidPid);
            break;
        default:
            break;
    }
    // Emitted even with a null handle, so the window always gets an answer and can enable itself
    // again.
    emit doOpenPortFinished(h, str);
}

Controller::Controller() {
    worker = new Worker;
    worker->moveToThread(&workerThread);
    // The worker is deleted on its own thread once the thread finishes, after quit in the
    // destructor.
    connect(&workerThread, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &Controller::doWork, worker, &Worker::doWork);
    connect(this, &Controller::doOpenPort, worker, &Worker::doOpenPort);
    workerThread.start();
}

Controller::~Controller() {
    workerThread.quit();
    workerThread.wait();
}

void SaveFileWorkObject::doSaveData(QString fileName, QByteArray data, qint64 saveID) {
    bool result = false;
    QFile file(fileName);
    // Append keeps earlier chunks, so repeated saves to one path build a single file; a failed
    // open reports false with nothing written.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        result = file.write(data) == data.size();
        file.close();
    }
    emit onSaveDataFinished(fileName, data, saveID, result);
}

SaveFileWorkController::SaveFileWorkController() {
    workObject.moveToThread(&workerThread);
    // Registered so that the qint64 argument can travel through the queued connection to the save
    // thread.
    qRegisterMetaType<qint64>("qint64");
    connect(this, &SaveFileWorkController::doSaveData, &workObject,
            &SaveFileWorkObject::doSaveData);
    workerThread.start();
}

SaveFileWorkController::~SaveFileWorkController() {
    workerThread.quit();
    workerThread.wait();
}
