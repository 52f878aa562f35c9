#pragma once
// The two jobs that run on threads of their own: opening a port, and appending received
// bytes to the save file. Each controller owns its thread and a worker living in it; the
// window talks to the worker through the controller's signals (queued into the thread)
// and hears back through the worker's signals (queued back to the window).

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>

// One bit per port kind.
enum PortType {
    PortTypeCom = 1,
    PortTypeTcp = 2,
    PortTypeUsb = 4,
    PortTypeLpt = 8,
    PortTypePrn = 64,
    PortTypeFile = 128,
    PortTypeBt2 = 512,
    PortTypeListenBt2 = 1024,
    PortTypeBt4 = 2048,
    PortTypeUsbVidPid = 4096
};

// A port choice carried by value from the window to the port-opening worker. Plain bytes
// and no pointers, so a queued signal may copy it; only portType and the fields of that
// kind are filled, texts NUL-terminated in the local 8-bit encoding.
struct YbIOPortConfiguration {
    int portType;
    char comPortName[420];
    int comBaudRate;
    int comDataBits;
    int comParity;
    int comStopBits;
    int comFlowControl;
    char tcpAddress[300];
    int tcpPort;
    char usbDevicePath[300];
    char lptPortName[300];
    char filePath[300];
    int fileOpenFlag;
    char prnPrinterName[300];
    char bt2Address[300];
    int bt2ListenTimeout;
    char bt4Address[300];
    char usbVidPid[300];
};
Q_DECLARE_METATYPE(YbIOPortConfiguration)

class Worker : public QObject {
    Q_OBJECT
public slots:
    void doWork(QString parameter);
    void doOpenPort(YbIOPortConfiguration port);
signals:
    void doWorkFinished(QString result);
    void doOpenPortFinished(void* h, QString str);
};

class Controller : public QObject {
    Q_OBJECT
public:
    Controller();
    ~Controller() override;

    QThread workerThread;
    Worker* worker;
signals:
    void doWork(QString parameter);
    void doOpenPort(YbIOPortConfiguration port);
};

class SaveFileWorkObject : public QObject {
    Q_OBJECT
public slots:
    void doSaveData(QString fileName, QByteArray data, qint64 saveID);
signals:
    void onSaveDataFinished(QString fileName, QByteArray data, qint64 saveID, bool result);
};

class SaveFileWorkController : public QObject {
    Q_OBJECT
public:
    SaveFileWorkController();
    ~SaveFileWorkController() override;

    QThread workerThread;
    SaveFileWorkObject workObject;
signals:
    void doSaveData(QString fileName, QByteArray data, qint64 saveID);
};
