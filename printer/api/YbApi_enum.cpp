// The device lists of the API: each builds the enumerator of its kind for the one call; a
// list that cannot be built (memory running out) has no entries.

#include "YbApi.h"
#include "YbApiCall.h"
#include "YbDeviceEnumerators_win.h"
#include "YbPrnIO_win.h"

extern "C" {

int YbEnum_ComPorts(char16_t* buf, unsigned size, int* needed) {
    return YbNoThrow(0, [&] {
        YbComIOEnumerator_win e;
        return e.EnumW(buf, size, needed);
    });
}

int YbEnum_LptPorts(char16_t* buf, unsigned size, int* needed) {
    return YbNoThrow(0, [&] {
        YbLptIOEnumerator_win e;
        return e.EnumW(buf, size, needed);
    });
}

int YbEnum_Printers(char16_t* buf, unsigned size, int* needed) {
    return YbNoThrow(0, [&] {
        YbPrnIOEnumerator_win e;
        return e.EnumW(buf, size, needed);
    });
}

int YbEnum_UsbPaths(char16_t* buf, unsigned size, int* needed) {
    return YbNoThrow(0, [&] {
        YbUsbIOEnumerator_win e;
        return e.EnumW(buf, size, needed);
    });
}

int YbEnum_UsbVidPids(char16_t* buf, unsigned size, int* needed) {
    return YbNoThrow(0, [&] {
        YbUsbVidPidEnumerator_win e;
        return e.EnumW(buf, size, needed);
    });
}

}  // extern "C"
