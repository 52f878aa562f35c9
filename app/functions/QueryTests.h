#pragma once
// The catalogue's query tests: each sends one query and shows its outcome in an
// information box.

int testCheckPrinter(void* handle);
int testQueryPrinterBufferEmpty(void* handle);
int testQueryPrinterStatus(void* handle);
int testQueryPrintResult(void* handle);
