#pragma once
// The object behind an API handle: one port object of every kind, the port that was
// opened, both printer objects and the mirrors of the last settings written in full.

#include <atomic>
#include <cstdint>

#include "AsyncFileIO_win.h"
#include "YbBluetoothIO_win.h"
#include "YbConsumerTurns.h"
#include "YbFileIO.h"
#include "YbMemoryIO.h"
#include "YbPrinter.h"
#include "YbPrnIO_win.h"
#include "YbSocketIO_win.h"

// One signed 32-bit field of the settings block. Calls on one handle may run on several
// threads at once, and the setters, page mode and the transaction check share the block
// without a lock, so every read and write of a field is atomic. Fields are independent: a
// copy of the block is one atomic read per field, not a snapshot of all of them.
class YbSettingField {
public:
    constexpr YbSettingField(std::int32_t value = 0) noexcept : value_(value) {}
    YbSettingField(const YbSettingField& other) noexcept : value_(other.Load()) {}
    YbSettingField& operator=(const YbSettingField& other) noexcept {
        Store(other.Load());
        return *this;
    }
    YbSettingField& operator=(std::int32_t value) noexcept {
        Store(value);
        return *this;
    }
    operator std::int32_t() const noexcept { return Load(); }

    std::int32_t Load() const noexcept { return value_.load(std::memory_order_relaxed); }
    void Store(std::int32_t value) noexcept { value_.store(value, std::memory_order_relaxed); }
    // Adds 1 and returns the new value as an unsigned number, in one atomic step: two
    // callers never get the same value (until it wraps after 2^32).
    std::uint32_t Increment() noexcept {
        return static_cast<std::uint32_t>(value_.fetch_add(1, std::memory_order_relaxed)) + 1u;
    }

private:
    std::atomic<std::int32_t> value_;
};
static_assert(sizeof(YbSettingField) == sizeof(std::int32_t), "a field is 32 bits");

// Mirrors of what the library last told the printer (never read back from it), the fixed
// text-cell and baseline values of the page-mode layout, and the transaction counter. A
// setter stores its argument unchanged, and only after its command went out in full.
struct YbContextSettings {
    YbSettingField printResultCounter = 0;
    YbSettingField baselineOffset = 3;
    YbSettingField lineSpacing = 32;
    YbSettingField charScaleWidth = 0;
    YbSettingField charScaleHeight = 0;
    YbSettingField charRightSpacing = 0;
    YbSettingField kanjiLeftSpacing = 0;
    YbSettingField kanjiRightSpacing = 0;
    YbSettingField halfCellWidth = 12;
    YbSettingField halfCellHeight = 24;
    YbSettingField fullCellWidth = 24;
    YbSettingField fullCellHeight = 24;
    YbSettingField barcodeUnitWidth = 2;
    YbSettingField barcodeHeight = 60;
    YbSettingField hriPosition = 2;
    YbSettingField hriFont = 0;
    YbSettingField pageAreaX = 0;
    YbSettingField pageAreaY = 0;
    YbSettingField pageAreaWidth = 0;
    YbSettingField pageAreaHeight = 0;
    YbSettingField pageDirection = 0;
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
    // Taken by every call that takes received bytes (a read, a drop, a query from its first
    // write to its last read): the port's ring has room for one consumer, and each byte and
    // each answer belongs to one caller. Writes do not take it.
    YbConsumerTurns consumerTurns;
};
