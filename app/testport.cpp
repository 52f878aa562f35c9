// The hidden open-and-close loop of the port panel: opens the selected port 520 times,
// each time asking the printer's status and writing it back as a line of text.

#include <QCoreApplication>
#include <QDebug>
#include <cstdio>
#include <cstring>

#include "YbApi.h"
#include "widget.h"

namespace {

const int kPasses = 520;
const int kStatusTimeoutMs = 3000;
const int kLineTimeoutMs = 1000;

}  // namespace

void Widget::on_btnTestPort_clicked() {
    for (int i = 0; i < kPasses; ++i) {
        qDebug("TestPort %d\r\n", i);
        on_btnOpenPort_clicked();
        // The worker's answer, a queued call, enables the window again.
        while (!isEnabled())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const int status = YbPos_QueryPrinterStatus(portHandle, kStatusTimeoutMs);
        char line[64];
        std::snprintf(line, sizeof line, "CheckIndex: %d Status: %08X\r\n", i,
                      static_cast<unsigned>(status));
        YbPort_Write(portHandle, line, static_cast<int>(std::strlen(line)), kLineTimeoutMs);
        YbPort_Close(portHandle);
        portHandle = nullptr;
        refreshUI();
    }
}
