#pragma once
// The search threads of the port panel: network printers by the library's broadcast
// search, and the Bluetooth Low Energy and Bluetooth serial device searches. Each search
// gets the address of stopRequested as its cancel flag, which it reads atomically while
// the window's thread sets it; the window's writes are atomic as well.

#include <QString>
#include <QThread>

inline void storeStopFlag(int* flag, int value) {
    __atomic_store_n(flag, value, __ATOMIC_RELEASE);
}

class NetPrinterDiscoverThread : public QThread {
    Q_OBJECT
public:
    int stopRequested = 0;
    void requestStop() { storeStopFlag(&stopRequested, 1); }
    void clearStop() { storeStopFlag(&stopRequested, 0); }
    // 1 searches with narrow (UTF-8) texts, 2 with wide (UTF-16) texts, others not at all.
    int discoverMode = 0;
signals:
    void netPrinterDiscovered(QString local_ip, QString discovered_mac, QString discovered_ip,
                              QString discovered_name);

protected:
    void run() override;
};

class BleDeviceDiscoverThread : public QThread {
    Q_OBJECT
public:
    int stopRequested = 0;
    void requestStop() { storeStopFlag(&stopRequested, 1); }
    void clearStop() { storeStopFlag(&stopRequested, 0); }
signals:
    void bleDeviceDiscovered(QString device_name, QString device_address);

protected:
    void run() override;
};

class BtDeviceDiscoverThread : public QThread {
    Q_OBJECT
public:
    int stopRequested = 0;
    void requestStop() { storeStopFlag(&stopRequested, 1); }
    void clearStop() { storeStopFlag(&stopRequested, 0); }
signals:
    void btDeviceDiscovered(QString device_name, QString device_address);

protected:
    void run() override;
};

// Reports one device found by a Bluetooth search: name and address as NUL-terminated
// UTF-8 texts, and the user pointer given to the search.
typedef void (*BtDeviceDiscoveredCallback)(const char* name, const char* address, void* user);

// The platform's Bluetooth searches. This platform has no Bluetooth support, so both find
// nothing and return at once; they return the number of devices reported.
int discoverBleDevices(int timeoutMs, int* cancel, BtDeviceDiscoveredCallback callback, void* user);
int discoverBtDevices(int timeoutMs, int* cancel, BtDeviceDiscoveredCallback callback, void* user);

void onNetPrinterDiscoveredCallback(const char* local_ip, const char* discovered_mac,
                                    const char* discovered_ip, const char* discovered_name,
                                    void* user);
void onNetPrinterDiscoveredCallbackW(const char16_t* local_ip, const char16_t* discovered_mac,
                                     const char16_t* discovered_ip, const char16_t* discovered_name,
                                     void* user);
void onBleDeviceDiscoveredCallback(const char* device_name, const char* device_address, void* user);
void onBtDeviceDiscoveredCallback(const char* device_name, const char* device_address, void* user);
