#pragma once
// The base of every device port: a reader thread fills a single-producer, single-consumer
// ring from the device and hands each chunk to the read callback; a failed device read
// starts a short-lived close thread that closes the port and calls the closed callback.

#include <atomic>
#include <cstdint>
#include <memory>

#include "YbIO.h"

// The cancel flag a reader passes to RawRead is a plain byte owned by the port; every
// thread reads and writes it through these two, so the accesses are atomic.
inline char YbLoadFlag(volatile char* flag) {
    return flag ? __atomic_load_n(flag, __ATOMIC_ACQUIRE) : 0;
}
inline void YbStoreFlag(volatile char* flag, char value) {
    __atomic_store_n(flag, value, __ATOMIC_RELEASE);
}

class RingBuffer {
public:
    static constexpr std::uint32_t kCapacity = 16384;

    RingBuffer();
    ~RingBuffer();
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    bool Empty() const;
    bool Full() const;
    // Bytes held (a snapshot; the other side may move it at once).
    std::uint32_t Size() const;
    // Producer only: waits while full, stores the byte, then publishes writeIndex.
    void Push(char byte);
    // Consumer only: waits while empty, takes the byte, then publishes readIndex.
    char Pop();

private:
    const std::uint32_t capacity = kCapacity;
    char* data;
    std::atomic<std::uint32_t> readIndex{0};
    std::atomic<std::uint32_t> writeIndex{0};
};

class YbThreadIO : public virtual YbIO {
public:
    YbThreadIO();
    ~YbThreadIO() override;

    using YbIO::Read;
    void ClearRecv() override;
    // Takes bytes from the ring. A port that has closed still gives what the ring held
    // when it closed, and refuses only once nothing is left.
    int Read(void* buf, int len, std::uint32_t timeoutMs) override;

    virtual void StartReadThread();
    virtual void StopReadThread();
    virtual void Discard(unsigned n);
    virtual void SetReadChunkSize(unsigned n);

    // For tests and diagnostics: the counters as they stand.
    struct Counters {
        std::int32_t startRequests, threadsStarted, threadsExited;
        std::int32_t closeRequests, closeEntered, closeDone;
    };
    Counters GetCounters() const;
    std::int32_t GetReadChunkSize() const { return readChunkSize.load(); }
    // Bytes held in the ring.
    std::uint32_t RingSize() const { return ring->Size(); }

    // Closing also from the moment the reader starts its close thread until that thread is
    // done: the reader has gone by then while the port is still open.
    bool ClosedOrClosing() override;

    // Every concrete port class calls this first in its destructor, and the owner of a
    // port may call it before destroying anything the port's threads could reach: it
    // waits for the reader and then for the close threads, so that no thread still runs
    // virtual calls on the object while its parts are destroyed.
    void WaitForThreads();

protected:
    // True while a reader runs (started but not yet exited).
    bool ReaderRunning() const;
    // Takes up to len of the bytes the ring holds, without waiting; the count taken.
    int TakeHeld(char* out, int len);
    // Sets stopFlag and waits, through Sleep(1), until every reader has exited; the
    // library's Close operations do this before they release the device.
    void StopAndWaitForReader();
    void ReaderLoop();
    // The reader's passes over the device, until it stops or the port fails.
    void ReaderPasses();
    void StartCloseThread();
    void closeThreadFunc();

    std::unique_ptr<RingBuffer> ring;
    std::atomic<std::int32_t> startRequests{0};
    std::atomic<std::int32_t> threadsStarted{0};
    std::atomic<std::int32_t> threadsExited{0};
    volatile char stopFlag = 0;
    std::atomic<std::int32_t> readChunkSize{64};
    std::atomic<std::int32_t> closeRequests{0};
    std::atomic<std::int32_t> closeEntered{0};
    std::atomic<std::int32_t> closeDone{0};
};
