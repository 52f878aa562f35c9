// The device lists of the API: each builds the enumerator of its kind for the one call.

#include "YbApi.h"
#include "YbDeviceEnumerators_win.h"
#include "YbPrnIO_win.h"

extern "C" {

int YbEnum_ComPorts(char16_t* buf, unsigned size, int* needed) {
    YbComIOEnumerator_win e;
    return e.EnumW(buf, size, needed);
}

int YbEnum_LptPorts(char16_t* buf, unsigned size, int* needed) {
    YbLptIOEnumerator_win e;
    return e.EnumW(buf, size, needed);
}

int YbEnum_Printers(char16_t* buf, unsigned size, int* needed) {
    YbPrnIOEnumerator_win e;
    return e.EnumW(buf, size, needed);
}

int YbEnum_UsbPaths(char16_t* buf, unsigned size, int* needed) {
    YbUsbIOEnumerator_win e;
    return e.EnumW(buf, size, needed);
}

int YbEnum_UsbVidPids(char16_t* buf, unsigned size, int* needed) {
    YbUsbVidPidEnumerator_win e;
    return e.EnumW(buf, size, needed);
}

}  // extern "C"
