#pragma once
// The program's main window: the port panel, the tabs with the print functions, the
// function tests and the command console. It owns the form, the port-opening and save
// workers, the search threads, the save timer and the handle of the one open port.

#include <QButtonGroup>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "discoverythreads.h"
#include "functions/FunctionTestCatalogue.h"
#include "workers.h"

class QCloseEvent;
class QComboBox;
class QEvent;
class QListWidgetItem;

namespace Ui {
class Widget;
}

class Widget : public QWidget {
    Q_OBJECT

public:
    explicit Widget(QWidget* parent = nullptr);
    ~Widget() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void refreshComPortList();
    void refreshLptPortList();
    void refreshPrnPortList();
    void refreshUsbPortList();
    void refreshUsbVidPidList();

    void loadSettings();
    void saveSettings();

    Ui::Widget* ui;
    QButtonGroup sendFormatGroup;
    QButtonGroup recvFormatGroup;
    NetPrinterDiscoverThread netPrinterDiscoverThread;
    BleDeviceDiscoverThread bleDeviceDiscoverThread;
    BtDeviceDiscoverThread btDeviceDiscoverThread;
    Controller controller;
    SaveFileWorkController saveFileWorkController;
    qint64 savedBytes;
    qint64 failedBytes;
    QTimer saveTimer;
    QByteArray pendingSaveData;
    // Bytes shown that the drain has not yet taken out of the port's ring.
    int undrainedBytes;
    void* portHandle;
    QList<FunctionTestGroup> functionTestGroups;
    QStringList barcodeTypes;
    QStringList barcodeSamples;

signals:
    void signalForBytesReadedEvent(QByteArray bytes);
    void onPortClosedSignal();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_btnSearchNetPrinter_clicked();
    void onNetPrinterDiscoverThreadFinished();
    void netPrinterDiscovered(QString local_ip, QString discovered_mac, QString discovered_ip,
                              QString discovered_name);
    void on_btnSearchBT4Printer_clicked();
    void onBleDeviceDiscoverThreadFinished();
    void bleDeviceDiscovered(QString device_name, QString device_address);
    void on_btnSearchBT2Printer_clicked();
    void onBtDeviceDiscoverThreadFinished();
    void btDeviceDiscovered(QString device_name, QString device_address);
    void on_btnSelectFile_clicked();
    void on_btnEnumPort_clicked();
    void on_btnOpenPort_clicked();
    void doOpenPortFinished(void* h, QString str);
    void on_btnClosePort_clicked();
    void on_btnTestPort_clicked();

    void refreshUI();

    void on_listWidgetFunctionTest_itemClicked(QListWidgetItem* item);
    void on_listWidgetDetailTest_itemClicked(QListWidgetItem* item);

    void on_rbTextAlignmentLeft_clicked();
    void on_rbTextAlignmentCenter_clicked();
    void on_rbTextAlignmentRight_clicked();
    void on_btnPrintText_clicked();
    void on_cbxBarcodeType_currentIndexChanged(int index);
    void on_btnPrintBarcode_clicked();
    void on_btnPrintQRCode_clicked();

    void on_btnSelectImageFile_clicked();
    void on_btnPrintImage_clicked();
    void on_btnCaculateCompressionRatio_clicked();
    void on_btnSelectUserKanjiImage_clicked();
    void on_btnSetUserKanjiImage_clicked();
    void on_btnPrintUserKanjiImage_clicked();

    void on_cbxJsonSample_currentIndexChanged(int index);
    void on_btnPrintJsonSample_clicked();

    void on_btnSelectRecvSavePath_clicked();

    void on_btnSendCmd_clicked();

    void onBytesReaded(QByteArray bytes);
    void onSaveDataFinished(QString fileName, QByteArray data, qint64 saveID, bool result);
    void onSaveFileTimerTriggered();
    void startSaveFileTimer();
    void stopSaveFileTimer();

    void on_btnBarcodeLabelTabPrintBarcode_clicked();

    void on_btnSelectFile1_clicked();
    void on_btnSelectFile2_clicked();
    void on_btnSelectFile3_clicked();
    void on_btnSelectFile4_clicked();
    void on_btnSelectFile5_clicked();
    void on_btnSendFile1_clicked();
    void on_btnSendFile2_clicked();
    void on_btnSendFile3_clicked();
    void on_btnSendFile4_clicked();
    void on_btnSendFile5_clicked();

private:
    void saveWhatWasReceived();
    void selectCommandFile(int n);
    void sendCommandFile(int n);
};

// Shows the controls of the port kinds whose tags ("[COM]", ...) occur in supportedPorts,
// hides the others, then checks the radio of every tag found in defaultPorts (the last one
// wins, as the port radios are exclusive).
void applyPortSelection(Ui::Widget* ui, const QString& supportedPorts, const QString& defaultPorts);
// Takes the pages whose tags ("[Text]", ...) are absent from supportedTabs out of the tab
// widget, then makes the page of every tag found in defaultTabs current (the last one that
// is still in the tab widget wins). The user-character and file pages always stay.
void applyTabSelection(Ui::Widget* ui, const QString& supportedTabs, const QString& defaultTabs);

// The library's callbacks installed on the open handle; the user pointer is the window.
// Both only emit a signal, which reaches the window on its own thread.
void onBytesReadCallback(const char* data, int len, void* user);
void onPortClosedCallback(void* user);
