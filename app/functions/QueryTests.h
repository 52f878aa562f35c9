#pragma once
// The catalogue's query tests: each sends one query and shows its outcome in an
// information box.

#include <QString>

int testCheckPrinter(void* handle);
int testQueryPrinterBufferEmpty(void* handle);
int testQueryPrinterStatus(void* handle);
int testQueryPrintResult(void* handle);

// The texts the tests show for a query's result.
QString checkPrinterMessage(int result);
QString printerBufferEmptyMessage(int result);
// "Query Failed" for -1; otherwise the four status bytes (status byte 1 in the lowest bits)
// and one line per condition they report.
QString printerStatusMessage(int status);
QString printResultMessage(int result);
