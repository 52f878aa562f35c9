#pragma once
// The object behind an API handle: one port object of every kind, the port that was
// opened, both printer objects and the mirrors of the last settings written in full.

#include <cstdint>

#include "AsyncFileIO_win.h"
#include "YbBluetoothIO_win.h"
#include "YbFileIO.h"
#include "YbMemoryIO.h"
#include "YbPrinter.h"
#include "YbPrnIO_win.h"
#include "YbSocketIO_win.h"

// Mirrors of what the library last told the printer (never read back from it), the fixed
// text-cell and baseline values of the page-mode layout, and the transaction counter. A
// setter stores its argument unchanged, and only after its command went out in full.
struct YbContextSettings {
    std::int32_t printResultCounter = 0;
    std::int32_t baselineOffset = 3;
    std::int32_t lineSpacing = 32;
    std::int32_t charScaleWidth = 0;
    std::int32_t charScaleHeight = 0;
    std::int32_t charRightSpacing = 0;
    std::int32_t kanjiLeftSpacing = 0;
    std::int32_t kanjiRightSpacing = 0;
    std::int32_t halfCellWidth = 12;
    std::int32_t halfCellHeight = 24;
    std::int32_t fullCellWidth = 24;
    std::int32_t fullCellHeight = 24;
    std::int32_t barcodeUnitWidth = 2;
    std::int32_t barcodeHeight = 60;
    std::int32_t hriPosition = 2;
    std::int32_t hriFont = 0;
    std::int32_t pageAreaX = 0;
    std::int32_t pageAreaY = 0;
    std::int32_t pageAreaWidth = 0;
    std::int32_t pageAreaHeight = 0;
    std::int32_t pageDirection = 0;
};

class YbPortContext {
public:
    YbPortContext();
    // Waits for the reader and close threads of the opened port before any member goes.
    ~YbPortContext();
    YbPortContext(const YbPortContext&) = delete;
    YbPortContext& operator=(const YbPortContext&) = delete;

    YbMemoryIO memoryIO;
    YbFileIO fileIO;
    YbComIO_win comIO;
    YbUsbIO_win usbIO;
    YbLptIO_win lptIO;
    YbPrnIO_win prnIO;
    YbTcpClientIO_win tcpIO;
    YbUdpClientIO_win udpIO;
    YbUsbBaseOnVidPidIO_win usbVidPidIO;
    YbBtSppBaseIO_win btSppIO;
    YbBtSppServerSocket_win btSppServer;
    YbBleBaseIO_win bleIO;
    YbIO* currentIO = nullptr;
    YbPosPrinter posPrinter;
    YbLabelPrinter labelPrinter;
    YbContextSettings settings;
};
