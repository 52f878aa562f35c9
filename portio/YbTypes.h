#ifndef YB_TYPES_H
#define YB_TYPES_H
/* Types and result codes shared by the port library, the printer library and the API.
   Plain C: the public API header includes it. */

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#include <uchar.h>
#endif

/* Bytes just read by a port (reader thread, or the caller of the base Read). */
typedef void (*YbReadCallback)(const char* data, int len, void* user);
/* Bytes just written by a port. */
typedef void (*YbWriteCallback)(const void* data, int len, void* user);
/* A port was closed by CloseAndNotify. */
typedef void (*YbClosedCallback)(void* user);
/* One printer found by the network search. */
typedef void (*YbNetPrinterCallback)(const char* localIp, const char* mac, const char* ip,
                                     const char* name, void* user);
typedef void (*YbNetPrinterCallbackW)(const char16_t* localIp, const char16_t* mac,
                                      const char16_t* ip, const char16_t* name, void* user);

/* Result codes of every operation that returns an int. */
enum YbResultCode {
    YbErrPortClosed = -1,
    YbErrWrite = -2,
    YbErrRead = -3,
    YbErrTimeout = -4,
    YbErrPrinterOffline = -102,
    YbErrPrintFailed = -103,
    YbErrUnknownPrinter = -104
};

#endif /* YB_TYPES_H */
