// PLACEHOLDER until the network printer search lands: searches nothing.

#include "YbApi.h"

extern "C" {

int YbEnum_DiscoverNetPrinters(int, int*, YbNetPrinterCallback, void*) {
    return 0;
}
int YbEnum_DiscoverNetPrintersW(int, int*, YbNetPrinterCallbackW, void*) {
    return 0;
}

}  // extern "C"
