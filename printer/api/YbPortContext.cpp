#include "YbPortContext.h"

YbPortContext::YbPortContext() {
    posPrinter.cmdTimeoutMs = 10000;
    posPrinter.dataTimeoutMs = 600000;
    labelPrinter.cmdTimeoutMs = 10000;
    labelPrinter.dataTimeoutMs = 600000;
}

YbPortContext::~YbPortContext() {
    // A close thread may still be finishing its closed callback (a YbPort_Close that found
    // the guard raised returned at once): nothing of the context goes before it is done.
    if (auto* threaded = dynamic_cast<YbThreadIO*>(currentIO)) threaded->WaitForThreads();
}
