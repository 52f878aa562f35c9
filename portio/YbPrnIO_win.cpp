/*
 * A port onto a spooler printer. Open opens the printer and starts a raw document, RawWrite adds
 * bytes to it, Flush ends it so the spooler can print it and starts the next, and Close ends it
 * and releases the handle. Close takes the handle out with an exchange, so two closes never end or
 * release the same handle twice. EnumA lists the local printers' names.
 */
#include "YbPrnIO_win.h"

#include <cstdlib>
#include <cstring>

#include "winapi_spooler.h"

namespace {

// Every document of the spooler port.
const winapi::DOC_INFO_1A kDocument = {"Vantrel", nullptr, "RAW"};

}  // namespace

YbPrnIO_win::YbPrnIO_win() = default;

YbPrnIO_win::~YbPrnIO_win() {
    WaitForThreads();
}

bool YbPrnIO_win::Open(const char* printerName) {
    if (!printerName) return false;
    // A second open would otherwise drop the first printer with its document unfinished.
    if (IsOpened()) Close();
    winapi::PrinterHandle handle = winapi::kInvalidPrinterHandle;
    if (!winapi::OpenPrinterA(printerName, &handle, nullptr)) return false;
    // StartDocPrinterA gives 0 on failure; the handle was never stored, so it is released here.
    if (winapi::StartDocPrinterA(handle, 1, &kDocument) == 0) {
        winapi::ClosePrinter(handle);
        return false;
    }
    printerHandle.store(handle);
    return true;
}

bool YbPrnIO_win::IsOpened() {
    return printerHandle.load() != winapi::kInvalidPrinterHandle;
}

void YbPrnIO_win::Close() {
    winapi::PrinterHandle handle = printerHandle.exchange(winapi::kInvalidPrinterHandle);
    if (handle == winapi::kInvalidPrinterHandle) return;
    winapi::EndDocPrinter(handle);
    winapi::ClosePrinter(handle);
}

void YbPrnIO_win::Flush() {
    winapi::PrinterHandle handle = printerHandle.load();
    if (handle == winapi::kInvalidPrinterHandle) return;
    // Ends the job so the spooler can print what was written, then starts another on the same
    // handle for later writes.
    winapi::EndDocPrinter(handle);
    winapi::StartDocPrinterA(handle, 1, &kDocument);
}

int YbPrnIO_win::RawWrite(const void* buf, int len, std::uint32_t) {
    winapi::PrinterHandle handle = printerHandle.load();
    if (handle == winapi::kInvalidPrinterHandle || len < 0) return YbErrPortClosed;
    winapi::DWORD written = 0;
    // Any WritePrinter failure counts as a closed port; a success may still report fewer than len
    // bytes.
    if (!winapi::WritePrinter(handle, buf, static_cast<winapi::DWORD>(len), &written))
        return YbErrPortClosed;
    return static_cast<int>(written);
}

int YbPrnIO_win::RawRead(void* buf, int len, std::uint32_t, volatile char*) {
    winapi::PrinterHandle handle = printerHandle.load();
    if (handle == winapi::kInvalidPrinterHandle || len < 0) return YbErrPortClosed;
    winapi::DWORD got = 0;
    if (!winapi::ReadPrinter(handle, buf, static_cast<winapi::DWORD>(len), &got))
        return YbErrPortClosed;
    return static_cast<int>(got);
}

int YbPrnIOEnumerator_win::EnumA(char* buf, unsigned size, int* needed) {
    YbNarrowListWriter list(buf, size);
    winapi::DWORD bytes = 0;
    winapi::DWORD count = 0;
    // The first call only asks for the size and is expected to fail with
    // ERROR_INSUFFICIENT_BUFFER; any other outcome, success included, finishes an empty list.
    if (winapi::EnumPrintersA(winapi::PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &bytes, &count) ||
        winapi::GetLastError() != winapi::ERROR_INSUFFICIENT_BUFFER)
        return list.Finish(needed);
    // The records and the strings they point to share this one block, so every name is added
    // before it is freed.
    auto* records = static_cast<unsigned char*>(std::malloc(bytes));
    if (!records) return list.Finish(needed);
    if (winapi::EnumPrintersA(winapi::PRINTER_ENUM_LOCAL, nullptr, 2, records, bytes, &bytes,
                              &count)) {
        const auto* info = reinterpret_cast<const winapi::PRINTER_INFO_2A*>(records);
        for (winapi::DWORD i = 0; i < count; ++i) {
            if (info[i].pPrinterName)
                list.Add(info[i].pPrinterName, std::strlen(info[i].pPrinterName));
        }
    }
    std::free(records);
    return list.Finish(needed);
}
