// The query tests: one query each, with the printer's answer awaited for up to 3000 ms,
// and every outcome, failures included, told in an information box titled with the
// entry's untranslated name. Each ends its job with a flush, so that on a spooler port the
// request does not wait in the open document and print with a later test's job.

#include "QueryTests.h"

#include <QMessageBox>

#include "YbApi.h"

namespace {

const int kQueryTimeoutMs = 3000;

QString commonFailure(int result) {
    switch (result) {
        case YbErrPortClosed:
            return "Port closed";
        case YbErrWrite:
            return "Write failed";
        case YbErrRead:
            return "Read failed";
        default:
            return QString();
    }
}

int showAndFlush(void* handle, const char* title, const QString& text) {
    QMessageBox::information(nullptr, title, text);
    YbPort_Flush(handle);
    return 0;
}

}  // namespace

QString checkPrinterMessage(int result) {
    if (result == 0) return "Check Success";
    if (result == YbErrTimeout) return "No Response";
    if (result == YbErrUnknownPrinter) return "Unknown Printer";
    const QString failure = commonFailure(result);
    return failure.isEmpty() ? "Other Error" : failure;
}

QString printerBufferEmptyMessage(int result) {
    if (result == 0) return "Empty";
    const QString failure = commonFailure(result);
    return failure.isEmpty() ? "Not empty" : failure;
}

QString printerStatusMessage(int status) {
    // Only -1 is a failure: a fourth status byte of 80 or more makes a valid status
    // negative.
    if (status == -1) return "Query Failed\r\n";
    const unsigned s = static_cast<unsigned>(status);
    const unsigned b1 = s & 0xFF;
    const unsigned b2 = (s >> 8) & 0xFF;
    const unsigned b3 = (s >> 16) & 0xFF;
    const unsigned b4 = (s >> 24) & 0xFF;
    QString text = QString::asprintf("Query Success %02X %02X %02X %02X\r\n", b1, b2, b3, b4);
    if (!(b1 & 0x04)) text += "Drawer opened\r\n";
    if (b1 & 0x08) text += "Printer offline\r\n";
    if (b2 & 0x04) text += "Cover up\r\n";
    if (b2 & 0x08) text += "Feed key pressed\r\n";
    if (b2 & 0x20) text += "No paper\r\n";
    if (b2 & 0x40) text += "Error occured\r\n";
    if (b3 & 0x08) text += "Cutter error\r\n";
    if (b3 & 0x20) text += "Unrecoverable error\r\n";
    if (b3 & 0x40) text += "Degree or voltage overrange\r\n";
    if ((b4 & 0x0C) == 0x0C) text += "Paper near end\r\n";
    if (!(b4 & 0x04)) text += "Paper not takeout\r\n";
    return text;
}

QString printResultMessage(int result) {
    if (result == 0) return "Print success";
    if (result == YbErrPrinterOffline) return "Printer offline";
    if (result == YbErrPrintFailed) return "No paper";
    const QString failure = commonFailure(result);
    return failure.isEmpty() ? "Print failed" : failure;
}

int testCheckPrinter(void* handle) {
    return showAndFlush(handle, "CheckPrinter",
                        checkPrinterMessage(YbPos_CheckPrinter(handle, kQueryTimeoutMs)));
}

int testQueryPrinterBufferEmpty(void* handle) {
    return showAndFlush(
        handle, "QueryPrinterBufferEmpty",
        printerBufferEmptyMessage(YbPos_QueryPrinterBufferEmpty(handle, kQueryTimeoutMs)));
}

int testQueryPrinterStatus(void* handle) {
    return showAndFlush(handle, "QueryPrinterStatus",
                        printerStatusMessage(YbPos_QueryPrinterStatus(handle, kQueryTimeoutMs)));
}

int testQueryPrintResult(void* handle) {
    return showAndFlush(handle, "QueryPrintResult",
                        printResultMessage(YbPos_QueryPrintResult(handle, kQueryTimeoutMs)));
}
