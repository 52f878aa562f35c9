#include "YbThreadIO.h"

#include <cstdio>
#include <thread>

RingBuffer::RingBuffer() : data(new char[kCapacity]) {}
RingBuffer::~RingBuffer() {
    delete[] data;
}

bool RingBuffer::Empty() const {
    return readIndex.load(std::memory_order_acquire) % capacity ==
           writeIndex.load(std::memory_order_acquire) % capacity;
}

bool RingBuffer::Full() const {
    return (writeIndex.load(std::memory_order_acquire) + 1) % capacity ==
           readIndex.load(std::memory_order_acquire) % capacity;
}

std::uint32_t RingBuffer::Size() const {
    std::uint32_t w = writeIndex.load(std::memory_order_acquire);
    std::uint32_t r = readIndex.load(std::memory_order_acquire);
    return (w + capacity - r) % capacity;
}

void RingBuffer::Push(char byte) {
    while (Full())
        std::this_thread::yield();
    std::uint32_t w = writeIndex.load(std::memory_order_relaxed);
    data[w] = byte;
    writeIndex.exchange((w + 1) % capacity);
}

char RingBuffer::Pop() {
    while (Empty())
        std::this_thread::yield();
    std::uint32_t r = readIndex.load(std::memory_order_relaxed);
    char byte = data[r];
    readIndex.exchange((r + 1) % capacity);
    return byte;
}

YbThreadIO::YbThreadIO() : ring(new RingBuffer) {}

// The concrete classes have waited already; here Sleep is YbIO's, so a wait would spin.
YbThreadIO::~YbThreadIO() {
    WaitForThreads();
}

YbThreadIO::Counters YbThreadIO::GetCounters() const {
    return Counters{startRequests.load(), threadsStarted.load(), threadsExited.load(),
                    closeRequests.load(), closeEntered.load(),   closeDone.load()};
}

bool YbThreadIO::ReaderRunning() const {
    return startRequests.load() != threadsExited.load();
}

void YbThreadIO::StopAndWaitForReader() {
    YbStoreFlag(&stopFlag, 1);
    while (startRequests.load() != threadsExited.load())
        Sleep(1);
}

void YbThreadIO::WaitForThreads() {
    StopAndWaitForReader();
    while (closeDone.load() != closeRequests.load())
        Sleep(1);
}

void YbThreadIO::StartReadThread() {
    startRequests.fetch_add(1);
    YbStoreFlag(&stopFlag, 0);
    try {
        std::thread(&YbThreadIO::ReaderLoop, this).detach();
    } catch (...) {
        // No thread could be made (no thread left, or no memory for its start): count a
        // reader that started and ended at once, so the port stays open without one (Read
        // refuses) and no one waits for it.
        threadsStarted.fetch_add(1);
        threadsExited.fetch_add(1);
        return;
    }
    while (threadsStarted.load() != startRequests.load())
        Sleep(1);
}

void YbThreadIO::ReaderLoop() {
    threadsStarted.fetch_add(1);
    try {
        ReaderPasses();
    } catch (...) {
        // A throw here (memory running out in the device read or in the read callback)
        // must not end the process: the port ends as a failed device read ends it.
        StartCloseThread();
    }
    threadsExited.fetch_add(1);  // the thread's last touch of the port
}

void YbThreadIO::ReaderPasses() {
    char chunk[1024];
    if (IsOpened()) {
        while (YbLoadFlag(&stopFlag) == 0) {
            int size = readChunkSize.load();
            if (size < 1) size = 1;
            if (size > static_cast<int>(sizeof chunk)) size = static_cast<int>(sizeof chunk);
            if (!IsOpened() || !CanRead()) {
                StartCloseThread();
                break;
            }
            int n = RawRead(chunk, size, 3600000, &stopFlag);
            if (n < 0) {
                StartCloseThread();
                break;
            }
            if (n == 0) {
                Sleep(1);
            } else {
                NotifyRead(chunk, n);
                for (int i = 0; i < n; ++i) {
                    // A close waits for this thread: once the port is closing (stopFlag) or
                    // closed, the rest of the chunk is dropped instead of waiting for room.
                    bool stored = false;
                    while (!stored) {
                        if (!IsOpened() || YbLoadFlag(&stopFlag) != 0) break;
                        if (ring->Full()) {
                            Sleep(1);
                            continue;
                        }
                        ring->Push(chunk[i]);
                        stored = true;
                    }
                    if (!stored) break;
                }
            }
            if (!IsOpened()) break;
        }
    }
}

void YbThreadIO::StartCloseThread() {
    std::int32_t requests = closeRequests.fetch_add(1) + 1;
    std::printf("StartCloseThread %p started:%d\n", static_cast<void*>(this), requests);
    std::fflush(stdout);
    try {
        std::thread(&YbThreadIO::closeThreadFunc, this).detach();
    } catch (...) {
        // No close thread could be made (no thread left, or no memory for its start): the
        // reader ends without it (Read then refuses), and nobody waits for a close that
        // never runs.
        closeEntered.fetch_add(1);
        closeDone.fetch_add(1);
        return;
    }
    while (closeEntered.load() != closeRequests.load())
        Sleep(1);
}

void YbThreadIO::closeThreadFunc() {
    std::int32_t entered = closeEntered.fetch_add(1) + 1;
    std::printf("closeThreadFunc  %p entered:%d\n", static_cast<void*>(this), entered);
    std::fflush(stdout);
    try {
        CloseAndNotify();
    } catch (...) {
        // A close or closed callback that throws ends this thread's work, not the process;
        // the thread must still count itself done, or the port's owner waits for ever.
    }
    closeDone.fetch_add(1);  // the thread's last touch of the port
}

bool YbThreadIO::ClosedOrClosing() {
    // A close thread still running: its reader has gone and the port is being closed. The
    // count comes before the port, since a close thread counts itself done only after its
    // close: the other way round, a close that ends in between would pass for an open port.
    const std::int32_t done = closeDone.load();
    if (done != closeRequests.load()) return true;
    return YbIO::ClosedOrClosing();
}

int YbThreadIO::TakeHeld(char* out, int len) {
    int i = 0;
    while (i < len && !ring->Empty())
        out[i++] = ring->Pop();
    return i;
}

int YbThreadIO::Read(void* buf, int len, std::uint32_t timeoutMs) {
    if (len < 0) return YbErrPortClosed;  // would never meet the count and run past buf
    char* out = static_cast<char*>(buf);
    if (!IsOpened() || !ReaderRunning() || !CanRead()) {
        // Bytes the reader stored before the port closed are still the caller's; a port
        // that has nothing left refuses, so a loop reading until a refusal ends.
        if (ClosedOrClosing() && !ring->Empty()) return TakeHeld(out, len);
        return YbErrPortClosed;
    }
    YbWholeSecondTimer timer(timeoutMs);
    int i = 0;
    if (!IsOpened()) return TakeHeld(out, len);
    for (;;) {
        if (timer.Expired()) return i;
        if (i == len) return i;
        if (ring->Empty()) {
            Sleep(1);
        } else {
            out[i++] = ring->Pop();
        }
        // The reader may have stored more just before the close: that comes with this read.
        if (!IsOpened()) return i + TakeHeld(out + i, len - i);
    }
}

void YbThreadIO::ClearRecv() {
    while (!ring->Empty())
        ring->Pop();
}

void YbThreadIO::Discard(unsigned n) {
    unsigned dropped = 0;
    while (!ring->Empty() && dropped < n) {
        ring->Pop();
        ++dropped;
    }
}

void YbThreadIO::SetReadChunkSize(unsigned n) {
    if (n == 0) n = 1;
    if (n > 1024) n = 1024;
    readChunkSize.store(static_cast<std::int32_t>(n));
}

void YbThreadIO::StopReadThread() {
    StopAndWaitForReader();
}
