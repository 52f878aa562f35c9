#pragma once
// Our stand-in for the print spooler calls of the spooler port and the printer list, on
// CUPS. Each opened printer has an http connection of its own to the server that libcups
// chooses (CUPS_SERVER, then client.conf, then the local scheduler). A document is one
// CUPS job holding one raw document; the job is only created at the document's first
// write, because the server aborts a job that waits too long for its document, and the
// spooler port keeps a document open for as long as the port is open.

#include <cstdint>

#include "winapi_base.h"

namespace winapi {

// A printer opened by OpenPrinterA: a number that is never reused within the process, so
// a stale handle is refused instead of reaching another printer.
using PrinterHandle = std::intptr_t;
constexpr PrinterHandle kInvalidPrinterHandle = -1;

struct DOC_INFO_1A {
    const char* pDocName;     // the job's title; null gives "Untitled"
    const char* pOutputFile;  // must be null: printing to a file is not offered
    const char* pDatatype;    // "RAW" or null; the bytes reach the printer untouched
};

// The part of a printer record that this system uses; the strings live in the caller's
// buffer after the records.
struct PRINTER_INFO_2A {
    char* pServerName;  // null: the queues are the server's own
    char* pPrinterName;
    char* pComment;
    char* pLocation;
};

constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;

// Connects to the server and checks that the queue exists. Only on success is *handle
// written. defaults must be null.
BOOL OpenPrinterA(const char* printerName, PrinterHandle* handle, const void* defaults);

// Starts a document (level 1) if the queue accepts jobs; returns a number that is never 0
// for the started document, 0 on failure.
DWORD StartDocPrinterA(PrinterHandle printer, DWORD level, const DOC_INFO_1A* docInfo);

// Appends bytes to the open document. A document whose job could not be created or
// whose bytes could not be sent fails every later write until it ends, so a job never
// holds a document with bytes missing in the middle (such a job is cancelled).
BOOL WritePrinter(PrinterHandle printer, const void* buf, DWORD len, DWORD* written);

// CUPS has no back channel for its clients: always fails with ERROR_NOT_SUPPORTED.
BOOL ReadPrinter(PrinterHandle printer, void* buf, DWORD len, DWORD* read);

// Ends the document; its job, if it has bytes, is complete and prints. A document without
// bytes makes no job.
BOOL EndDocPrinter(PrinterHandle printer);

// Ends an open document as EndDocPrinter does, then releases the printer.
BOOL ClosePrinter(PrinterHandle printer);

// The server's own queues (no network browsing), level 2 records
// followed by their strings. With too small a buffer (or none) it fails with
// ERROR_INSUFFICIENT_BUFFER and *needed holds the size the list asks for; an empty list
// succeeds with *needed and *returned 0. Flags other than PRINTER_ENUM_LOCAL list nothing.
BOOL EnumPrintersA(DWORD flags, const char* name, DWORD level, unsigned char* buf, DWORD size,
                   DWORD* needed, DWORD* returned);

}  // namespace winapi
