#pragma once
// A window whose port is a memory port: the exact bytes every print function sends can be
// read back, and a small capacity makes any write that does not fit fail.

#include <QByteArray>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <memory>

#include "AppTestSupport.h"
#include "YbApi.h"
#include "ui_widget.h"
#include "widget.h"

namespace tessuro::test {

struct MemoryPortWindow {
    // A window of its own, or (building a window takes a while) one the test keeps for
    // several cases, which gets its port back as it was.
    explicit MemoryPortWindow(int capacity = 1 << 20) : MemoryPortWindow(nullptr, capacity) {}
    MemoryPortWindow(Widget* window, int capacity = 1 << 20)
        : owned(window ? nullptr : makeWindow()), w(window ? window : owned.get()) {
        previous = w->portHandle;
        w->portHandle = YbPort_OpenMemory(capacity);
    }
    ~MemoryPortWindow() {
        YbPort_Close(w->portHandle);
        w->portHandle = previous;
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
    std::unique_ptr<Widget> owned;
    Widget* w;
    void* previous = nullptr;
};

// "1B 40" -> the bytes 1B 40.
inline QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// What a ModalAnswerer records for n write-failure boxes.
inline QStringList writeFailedBoxes(int n) {
    QStringList boxes;
    for (int i = 0; i < n; ++i)
        boxes << warningBox("Warning", "Write failed");
    return boxes;
}

// Runs a catalogue entry as the operator would: a click on its group, then on the entry.
// False when the window lists no such group or entry.
inline bool runCatalogueEntry(Widget* w, const QString& group, const QString& entry) {
    QListWidget* groups = w->ui->listWidgetFunctionTest;
    QListWidget* entries = w->ui->listWidgetDetailTest;
    const QList<QListWidgetItem*> g = groups->findItems(group, Qt::MatchExactly);
    if (g.size() != 1) return false;
    groups->setCurrentItem(g.first());
    emit groups->itemClicked(g.first());
    const QList<QListWidgetItem*> e = entries->findItems(entry, Qt::MatchExactly);
    if (e.size() != 1) return false;
    entries->setCurrentItem(e.first());
    emit entries->itemClicked(e.first());
    return true;
}

// A handle that once was valid: the API finds it in no table entry.
inline void* closedHandle() {
    void* h = YbPort_OpenMemory(16);
    YbPort_Close(h);
    return h;
}

}  // namespace tessuro::test
