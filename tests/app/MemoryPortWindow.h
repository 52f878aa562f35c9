#pragma once
// A window whose port is a memory port: the exact bytes every print function sends can be
// read back, and a small capacity makes any write that does not fit fail.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "AppTestSupport.h"
#include "YbApi.h"
#include "widget.h"

namespace tessuro::test {

struct MemoryPortWindow {
    explicit MemoryPortWindow(int capacity = 1 << 20) : w(makeWindow()) {
        w->portHandle = YbPort_OpenMemory(capacity);
    }
    ~MemoryPortWindow() {
        YbPort_Close(w->portHandle);
        w->portHandle = nullptr;
    }
    void* handle() const { return w->portHandle; }
    // What the port captured since the last call.
    QByteArray take() {
        const char* data = YbPort_GetMemoryBuffer(w->portHandle);
        const int n = YbPort_GetMemoryLength(w->portHandle);
        QByteArray bytes = data && n > 0 ? QByteArray(data, n) : QByteArray();
        YbPort_ResetMemory(w->portHandle);
        return bytes;
    }
    std::unique_ptr<Widget> w;
};

// "1B 40" -> the bytes 1B 40.
inline QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// What a ModalAnswerer records for n write-failure boxes.
inline QStringList writeFailedBoxes(int n) {
    QStringList boxes;
    for (int i = 0; i < n; ++i)
        boxes << "Warning|Write failed";
    return boxes;
}

// A handle that once was valid: the API finds it in no table entry.
inline void* closedHandle() {
    void* h = YbPort_OpenMemory(16);
    YbPort_Close(h);
    return h;
}

}  // namespace tessuro::test
