#pragma once
// The one byte-stream interface behind which every port kind sits.

#include <atomic>
#include <cstdint>
#include <string>

#include "YbTypes.h"

// The "second forms" of a few operations only forward to the first form; C++ needs
// distinct parameter types for them, so text arguments take std::string and byte buffers
// take unsigned char* there.
class YbIO {
public:
    YbIO();
    // Never closes the port: the owner closes it (CloseAndNotify) before destroying it.
    virtual ~YbIO();

    virtual bool Open(const char* name);
    virtual bool Open(const std::string& name);
    virtual bool Open(const char16_t* name);
    virtual bool IsOpened();
    virtual bool CanRead();
    virtual bool CanWrite();
    virtual void Close();
    virtual void CloseAndNotify();
    virtual void Sleep(int ms);
    virtual void ClearRecv();
    virtual void Flush();
    virtual int RawWrite(const void* buf, int len, std::uint32_t timeoutMs);
    virtual int Write(const void* buf, int len, std::uint32_t timeoutMs);
    virtual int RawRead(void* buf, int len, std::uint32_t timeoutMs, volatile char* cancel);
    virtual int ReadCancelable(void* buf, int len, std::uint32_t timeoutMs, volatile char* cancel);
    virtual int Read(void* buf, int len, std::uint32_t timeoutMs);
    virtual int Read(unsigned char* buf, int len, std::uint32_t timeoutMs);
    virtual int ReadUntilByte(void* buf, int maxLen, std::uint32_t timeoutMs, char terminator);
    virtual int ReadUntilPattern(void* buf, int maxLen, std::uint32_t timeoutMs,
                                 const char* pattern, int patternLen, bool* found);
    virtual int ReadExact(void* buf, int len, std::uint32_t timeoutMs);
    virtual int WriteAll(const void* buf, int len, std::uint32_t timeoutMs);
    virtual int Query(const void* cmd, int len, std::uint32_t timeoutMs);
    virtual int WriteThenRead(const void* cmd, int cmdLen, void* reply, int replyLen,
                              std::uint32_t timeoutMs);
    virtual void SetReadCallback(YbReadCallback fn, void* user);
    virtual void SetWriteCallback(YbWriteCallback fn, void* user);
    virtual void SetClosedCallback(YbClosedCallback fn, void* user);
    // True when the port is closed or a close of it is under way: a read that fails then
    // failed because the port went away, and the reads that wait report a closed port.
    virtual bool ClosedOrClosing();
    // What a read that waits for an answer gives when the port refused its read: a closed
    // port when it went away meanwhile, a failed read when it stays open.
    int ReadRefused() { return ClosedOrClosing() ? YbErrPortClosed : YbErrRead; }

protected:
    // Calls the read callback, if one is set, with the bytes just read.
    void NotifyRead(const void* data, int len);
    // Calls the write callback, if one is set, with the bytes just written.
    void NotifyWrite(const void* data, int len);

    // The callbacks are set while a reader may already run. A function and its user
    // pointer change together under callbackChanges (odd while a pair changes), and a
    // caller takes a pair only when the count was even and the same before and after, so a
    // function is never called with the user pointer of another (or with the null one that
    // clears it).
    template <typename Fn>
    void StoreCallback(std::atomic<Fn>& fn, std::atomic<void*>& user, Fn newFn, void* newUser);
    template <typename Fn>
    Fn LoadCallback(const std::atomic<Fn>& fn, const std::atomic<void*>& user, void** userOut);

    std::atomic<YbReadCallback> readCallback{nullptr};
    std::atomic<YbWriteCallback> writeCallback{nullptr};
    std::atomic<YbClosedCallback> closedCallback{nullptr};
    std::atomic<void*> readUser{nullptr};
    std::atomic<void*> writeUser{nullptr};
    std::atomic<void*> closedUser{nullptr};
    std::atomic<std::int32_t> closeGuard{0};
    std::atomic<std::uint32_t> callbackChanges{0};
};

// The whole-second time-out of the composite operations: the limit is
// (timeoutMs + 999) / 1000 seconds in unsigned 32-bit arithmetic, and the time is up once
// more than that many whole seconds have passed since the start, so a limit of L allows
// between L and L + 1 seconds.
class YbWholeSecondTimer {
public:
    explicit YbWholeSecondTimer(std::uint32_t timeoutMs);
    bool Expired() const;

private:
    std::uint32_t limitSeconds;
    std::uint64_t startSeconds;
};
