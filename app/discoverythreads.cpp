/*
 * Turns the C-style search callbacks into Qt signals. Each callback casts its user pointer back to
 * the thread that started the search, then emits that thread's signal with the texts converted to
 * QString. run hands the search a timeout, the address of stopRequested and this as the user
 * pointer, so the signals are emitted on the worker thread. A receiver in the window's thread gets
 * them through Qt's queued delivery under the default connection. The two Bluetooth searches
 * return 0 without calling back, so those threads end at once.
 */
#include "discoverythreads.h"

#include "YbApi.h"

namespace {

// A null field becomes an empty QString, so one missing text still lets the other three be
// emitted.
QString fromUtf8OrEmpty(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

QString fromUtf16OrEmpty(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

}  // namespace

void onNetPrinterDiscoveredCallback(const char* local_ip, const char* discovered_mac,
                                    const char* discovered_ip, const char* discovered_name,
                                    void* user) {
    // user is the this that run passed, so the cast gets back the same thread object whose signal
    // is emitted.
    auto* thread = static_cast<NetPrinterDiscoverThread*>(user);
    emit thread->netPrinterDiscovered(fromUtf8OrEmpty(local_ip), fromUtf8OrEmpty(discovered_mac),
                                      fromUtf8OrEmpty(discovered_ip),
                                      fromUtf8OrEmpty(discovered_name));
}

void onNetPrinterDiscoveredCallbackW(const char16_t* local_ip, const char16_t* discovered_mac,
                                     const char16_t* discovered_ip, const char16_t* discovered_name,
                                     void* user) {
    auto* thread = static_cast<NetPrinterDiscoverThread*>(user);
    emit thread->netPrinterDiscovered(fromUtf16OrEmpty(local_ip), fromUtf16OrEmpty(discovered_mac),
                                      fromUtf16OrEmpty(discovered_ip),
                                      fromUtf16OrEmpty(discovered_name));
}

void onBleDeviceDiscoveredCallback(const char* device_name, const char* device_address,
                                   void* user) {
    auto* thread = static_cast<BleDeviceDiscoverThread*>(user);
    emit thread->bleDeviceDiscovered(fromUtf8OrEmpty(device_name), fromUtf8OrEmpty(device_address));
}

void onBtDeviceDiscoveredCallback(const char* device_name, const char* device_address, void* user) {
    auto* thread = static_cast<BtDeviceDiscoverThread*>(user);
    emit thread->btDeviceDiscovered(fromUtf8OrEmpty(device_name), fromUtf8OrEmpty(device_address));
}

int discoverBleDevices(int, int*, BtDeviceDiscoveredCallback, void*) {
    return 0;
}

int discoverBtDevices(int, int*, BtDeviceDiscoveredCallback, void*) {
    return 0;
}

// When discoverMode is neither 1 nor 2, run returns at once and the thread finishes without
// searching or emitting.
void NetPrinterDiscoverThread::run() {
    if (discoverMode == 1)
        YbEnum_DiscoverNetPrinters(3000, &stopRequested, onNetPrinterDiscoveredCallback, this);
    else if (discoverMode == 2)
        YbEnum_DiscoverNetPrintersW(3000, &stopRequested, onNetPrinterDiscoveredCallbackW, this);
}

void BleDeviceDiscoverThread::run() {
    discoverBleDevices(12000, &stopRequested, onBleDeviceDiscoveredCallback, this);
}

void BtDeviceDiscoverThread::run() {
    discoverBtDevices(12000, &stopRequested, onBtDeviceDiscoveredCallback, this);
}
