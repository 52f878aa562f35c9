// The open functions and the port-level functions of the API.

#include <algorithm>
#include <cstdint>
#include <new>

#include "YbApiCall.h"

namespace {

constexpr const char* kSerialPortProfileUuid = "00001101-0000-1000-8000-00805F9B34FB";

// Creates a context, opens its member with open (true when the member's own open succeeded)
// and registers the context. Any failure, also a throw (memory running out), gives null and
// leaves no context behind; a member that a throw left open is closed first, since destroying
// a port never closes it.
template <typename Member, typename Open>
YbHandle OpenContext(Member YbPortContext::*member, Open&& open) noexcept {
    YbPortContext* context = nullptr;
    YbHandle handle = YbNoThrow<YbHandle>(nullptr, [&]() -> YbHandle {
        context = new YbPortContext;
        if (!open(*context)) return nullptr;
        YbIO* port = &(context->*member);
        context->currentIO = port;
        // Both printers point at the port before the handle can be found in the table, so
        // a stale handle never sees a half-built context.
        context->posPrinter.SetIO(port);
        context->labelPrinter.SetIO(port);
        if (!YbHandleTable::Instance().Add(context)) {
            port->CloseAndNotify();  // no callback is installed yet: this only closes
            return nullptr;
        }
        return context;
    });
    if (!handle && context) {
        YbIO& port = context->*member;
        YbNoThrow(false, [&] {
            if (port.IsOpened()) port.CloseAndNotify();
            return true;
        });
        delete context;
    }
    return handle;
}

}  // namespace

extern "C" {

YbHandle YbPort_OpenCom(const char* name, int baudRate, int dataBits, int parity, int stopBits,
                        int flowControl) {
    return OpenContext(&YbPortContext::comIO, [&](YbPortContext& c) {
        return c.comIO.Open(name, baudRate, dataBits, parity, stopBits, flowControl);
    });
}

YbHandle YbPort_OpenUsb(const char* devicePath) {
    return OpenContext(&YbPortContext::usbIO,
                       [&](YbPortContext& c) { return c.usbIO.Open(devicePath); });
}

YbHandle YbPort_OpenUsbVidPid(const char* vidPidText) {
    return OpenContext(&YbPortContext::usbVidPidIO,
                       [&](YbPortContext& c) { return c.usbVidPidIO.Open(vidPidText); });
}

YbHandle YbPort_OpenLpt(const char* name) {
    return OpenContext(&YbPortContext::lptIO, [&](YbPortContext& c) { return c.lptIO.Open(name); });
}

YbHandle YbPort_OpenPrn(const char* printerName) {
    return OpenContext(&YbPortContext::prnIO,
                       [&](YbPortContext& c) { return c.prnIO.Open(printerName); });
}

YbHandle YbPort_OpenTcp(const char* host, int port, int timeoutMs) {
    return YbPort_OpenTcpEx(host, port, nullptr, timeoutMs);
}

YbHandle YbPort_OpenTcpEx(const char* host, int port, const char* localIp, int timeoutMs) {
    return OpenContext(&YbPortContext::tcpIO, [&](YbPortContext& c) {
        if (!c.tcpIO.Connect(localIp, host, port, timeoutMs)) return false;
        c.tcpIO.SetKeepAliveValues(true, 60000, 20000, 3);
        return true;
    });
}

YbHandle YbPort_OpenFile(const char* path) {
    return OpenContext(&YbPortContext::fileIO,
                       [&](YbPortContext& c) { return c.fileIO.Create(path); });
}

YbHandle YbPort_OpenMemory(int capacity) {
    return OpenContext(&YbPortContext::memoryIO,
                       [&](YbPortContext& c) { return c.memoryIO.Create(capacity); });
}

YbHandle YbPort_OpenBtSpp(const char* address) {
    return OpenContext(&YbPortContext::btSppIO,
                       [&](YbPortContext& c) { return c.btSppIO.Open(address); });
}

YbHandle YbPort_OpenBtSppServer(int timeoutMs, char* remoteAddressOut) {
    return OpenContext(&YbPortContext::btSppIO, [&](YbPortContext& c) {
        if (!c.btSppServer.Listen(kSerialPortProfileUuid)) return false;
        bool accepted = c.btSppServer.Accept(timeoutMs, &c.btSppIO, remoteAddressOut);
        c.btSppServer.Close();
        return accepted;
    });
}

YbHandle YbPort_OpenBle(const char* address) {
    return OpenContext(&YbPortContext::bleIO,
                       [&](YbPortContext& c) { return c.bleIO.Open(address); });
}

void YbPort_Close(YbHandle handle) {
    if (!handle) return;
    auto* context = static_cast<YbPortContext*>(handle);
    YbHandleTable& table = YbHandleTable::Instance();
    if (!YbNoThrow(false, [&] { return table.Acquire(context); })) return;
    // A close or closed callback that throws still gives the handle up.
    YbNoThrow(false, [&] {
        context->currentIO->CloseAndNotify();
        return true;
    });
    // The handle's own reference goes first, while this call's reference still keeps the
    // context: the release that may destroy it is then the last look at the table, so a
    // new context that takes the freed address is never mistaken for this one.
    YbNoThrow(false, [&] { return table.ReleaseHandleReference(context); });
    YbNoThrow(false, [&] { return table.Release(context); });
}

int YbPort_Read(YbHandle handle, void* buf, int len, int timeoutMs) {
    if (len < 0 || (!buf && len > 0)) return YbErrPortClosed;
    // A read whose time-out runs out before its turn has read nothing.
    return YbWithConsumer(handle, static_cast<int>(YbErrPortClosed),
                          static_cast<std::uint32_t>(timeoutMs), 0,
                          [&](YbPortContext& c, std::uint32_t leftMs) {
                              return c.currentIO->Read(buf, len, leftMs);
                          });
}

int YbPort_Discard(YbHandle handle, int count) {
    if (count < 0) return YbErrPortClosed;
    // A drop does not wait: while another call takes bytes, it drops none.
    return YbWithConsumerNow(handle, static_cast<int>(YbErrPortClosed), 0, [&](YbPortContext& c) {
        // Only the reader-thread ports receive anything.
        auto* port = dynamic_cast<YbThreadIO*>(c.currentIO);
        if (!port) return static_cast<int>(YbErrPortClosed);
        // The caller is the ring's one consumer now, so all that it holds stays to be taken.
        const std::uint32_t held = port->RingSize();
        // A closed port still holds what came before the close, to be dropped as it would
        // be read; with nothing left it refuses.
        if ((!port->IsOpened() || !port->CanRead()) && held == 0)
            return static_cast<int>(YbErrPortClosed);
        const std::uint32_t n = std::min(held, static_cast<std::uint32_t>(count));
        port->Discard(n);
        return static_cast<int>(n);
    });
}

int YbPort_Write(YbHandle handle, const void* buf, int len, int timeoutMs) {
    if (len < 0 || (!buf && len > 0)) return YbErrPortClosed;
    return YbWithContext(handle, static_cast<int>(YbErrPortClosed), [&](YbPortContext& c) {
        return c.currentIO->Write(buf, len, static_cast<std::uint32_t>(timeoutMs));
    });
}

void YbPort_Flush(YbHandle handle) {
    YbWithContextVoid(handle, [](YbPortContext& c) { c.currentIO->Flush(); });
}

int YbPort_SetReadCallback(YbHandle handle, YbReadCallback fn, void* user) {
    return YbWithContext(handle, 0, [&](YbPortContext& c) {
        c.currentIO->SetReadCallback(fn, user);
        return 1;
    });
}

int YbPort_SetClosedCallback(YbHandle handle, YbClosedCallback fn, void* user) {
    return YbWithContext(handle, 0, [&](YbPortContext& c) {
        c.currentIO->SetClosedCallback(fn, user);
        return 1;
    });
}

void YbPort_ResetMemory(YbHandle handle) {
    YbWithContextVoid(handle, [](YbPortContext& c) {
        if (c.currentIO == &c.memoryIO) c.memoryIO.Reset();
    });
}

const char* YbPort_GetMemoryBuffer(YbHandle handle) {
    return YbWithContext(handle, static_cast<const char*>(nullptr),
                         [](YbPortContext& c) -> const char* {
                             return c.currentIO == &c.memoryIO ? c.memoryIO.GetBuffer() : nullptr;
                         });
}

int YbPort_GetMemoryLength(YbHandle handle) {
    return YbWithContext(handle, 0, [](YbPortContext& c) {
        return c.currentIO == &c.memoryIO ? c.memoryIO.GetLength() : 0;
    });
}

}  // extern "C"

YB_SECOND_NAME(YbPortClose, YbPort_Close);
YB_SECOND_NAME(YbPortWrite, YbPort_Write);
YB_SECOND_NAME(YbPortOpenMemory, YbPort_OpenMemory);
YB_SECOND_NAME(YbPortGetMemoryBuffer, YbPort_GetMemoryBuffer);
YB_SECOND_NAME(YbPortGetMemoryLength, YbPort_GetMemoryLength);
