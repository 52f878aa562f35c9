/*
 * Shared behaviour of every port. Each public read or write checks that the port is open and able,
 * refuses a negative length, calls the back end's RawRead or RawWrite and passes each positive
 * count to the read or write callback. The composite operations loop over single calls under a
 * YbWholeSecondTimer that is checked only between calls, so one call may still wait its own full
 * time-out. Callback pairs change under the callbackChanges sequence count. closeGuard lets one
 * CloseAndNotify at a time close the port and announce it.
 */
#include "YbIO.h"

#include <cstdlib>
#include <thread>

#include "YbStrings.h"
#include "winapi_base.h"

// Example: 1500 ms gives (1500 + 999) / 1000 = 2 seconds, expired once 3 whole seconds have
// passed; 0 ms gives 0, expired as soon as the clock moves on by one whole second.
YbWholeSecondTimer::YbWholeSecondTimer(std::uint32_t timeoutMs)
    : limitSeconds((timeoutMs + 999u) / 1000u), startSeconds(winapi::WholeSecondsNow()) {}

// A reading at or before the start never counts as expired, so a clock that steps back delays the
// end until it passes the start again.
bool YbWholeSecondTimer::Expired() const {
    std::uint64_t now = winapi::WholeSecondsNow();
    return now > startSeconds && now - startSeconds > limitSeconds;
}

YbIO::YbIO() = default;
YbIO::~YbIO() = default;

// The std::string and char16_t forms both forward to this virtual, so overriding it changes all
// three.
bool YbIO::Open(const char*) {
    return false;
}

bool YbIO::Open(const std::string& name) {
    return Open(name.c_str());
}

bool YbIO::Open(const char16_t* name) {
    char* narrow = WideToNarrow(name);
    // The narrowed copy is freed right after the call, so Open must not keep the pointer.
    bool ok = Open(static_cast<const char*>(narrow));
    std::free(narrow);
    return ok;
}

bool YbIO::IsOpened() {
    return false;
}
bool YbIO::CanRead() {
    return IsOpened();
}
bool YbIO::CanWrite() {
    return IsOpened();
}
void YbIO::Close() {}

template <typename Fn>
void YbIO::StoreCallback(std::atomic<Fn>& fn, std::atomic<void*>& user, Fn newFn, void* newUser) {
    // Setters on several threads take turns: only one makes the count odd at a time.
    std::uint32_t even = callbackChanges.load();
    // Waits for an even count and claims it by moving it to odd; an odd count or a failed exchange
    // means another setter holds it, so this one yields and reads the count again.
    while (even % 2 != 0 || !callbackChanges.compare_exchange_weak(even, even + 1)) {
        std::this_thread::yield();
        even = callbackChanges.load();
    }
    user.store(newUser);
    fn.store(newFn);
    // Even again, two past the start, so a reader that took its pair during the change sees a
    // different count and retries.
    callbackChanges.store(even + 2);
}

template <typename Fn>
Fn YbIO::LoadCallback(const std::atomic<Fn>& fn, const std::atomic<void*>& user, void** userOut) {
    for (;;) {
        // A reader retries while a change is under way or when the count moved between its two
        // loads; it never holds up a setter, but it spins as long as changes keep coming.
        std::uint32_t before = callbackChanges.load();
        if (before % 2 == 0) {
            Fn f = fn.load();
            void* u = user.load();
            if (callbackChanges.load() == before) {
                *userOut = u;
                return f;
            }
        }
        std::this_thread::yield();
    }
}

void YbIO::CloseAndNotify() {
    // The guard comes down also when the close or the callback throws, so that a later
    // close of the reopened port still closes it.
    struct GuardDown {
        std::atomic<std::int32_t>& guard;
        ~GuardDown() { guard.fetch_sub(1); }
    };
    // Only the caller that raised the guard from zero closes. A concurrent or nested call, such as
    // one made from the closed callback, sees a non-zero value and returns at once, possibly
    // before the close has finished.
    std::int32_t previous = closeGuard.fetch_add(1);
    GuardDown down{closeGuard};
    if (previous == 0 && IsOpened()) {
        Close();
        void* user = nullptr;
        // Taken after Close, so the callback runs with IsOpened already false.
        YbClosedCallback fn = LoadCallback(closedCallback, closedUser, &user);
        if (fn) fn(user);
    }
}

bool YbIO::ClosedOrClosing() {
    // The guard before the port: a guard that is down again has closed the port already.
    return closeGuard.load() != 0 || !IsOpened();
}

void YbIO::Sleep(int) {}
void YbIO::ClearRecv() {}
void YbIO::Flush() {}

int YbIO::RawWrite(const void*, int, std::uint32_t) {
    // A back end that does not override this fails every write: YbErrPortClosed when closed or
    // unwritable, YbErrWrite when open.
    if (!IsOpened() || !CanWrite()) return YbErrPortClosed;
    return YbErrWrite;
}

void YbIO::NotifyRead(const void* data, int len) {
    void* user = nullptr;
    YbReadCallback fn = LoadCallback(readCallback, readUser, &user);
    if (fn) fn(static_cast<const char*>(data), len, user);
}

void YbIO::NotifyWrite(const void* data, int len) {
    void* user = nullptr;
    YbWriteCallback fn = LoadCallback(writeCallback, writeUser, &user);
    if (fn) fn(data, len, user);
}

int YbIO::Write(const void* buf, int len, std::uint32_t timeoutMs) {
    if (!IsOpened() || !CanWrite()) return YbErrPortClosed;
    // A negative length would reach the back end's copy as a huge size.
    if (len < 0) return YbErrPortClosed;
    // One RawWrite only, so the count may be short; the write callback gets just the bytes
    // written.
    int n = RawWrite(buf, len, timeoutMs);
    if (n > 0) NotifyWrite(buf, n);
    return n;
}

int YbIO::RawRead(void*, int, std::uint32_t, volatile char*) {
    if (!IsOpened() || !CanRead()) return YbErrPortClosed;
    return YbErrRead;
}

int YbIO::ReadCancelable(void* buf, int len, std::uint32_t timeoutMs, volatile char* cancel) {
    if (!IsOpened() || !CanRead()) return YbErrPortClosed;
    if (len < 0) return YbErrPortClosed;
    // The base only hands cancel to RawRead; how it is polled is up to the back end.
    int n = RawRead(buf, len, timeoutMs, cancel);
    if (n > 0) NotifyRead(buf, n);
    return n;
}

int YbIO::Read(void* buf, int len, std::uint32_t timeoutMs) {
    // A flag that stays zero, for back ends that poll the cancel pointer.
    volatile char noCancel = 0;
    return ReadCancelable(buf, len, timeoutMs, &noCancel);
}

int YbIO::Read(unsigned char* buf, int len, std::uint32_t timeoutMs) {
    return Read(static_cast<void*>(buf), len, timeoutMs);
}

int YbIO::ReadExact(void* buf, int len, std::uint32_t timeoutMs) {
    if (!IsOpened() || !CanRead()) return YbErrPortClosed;
    if (len < 0) return YbErrPortClosed;
    YbWholeSecondTimer timer(timeoutMs);
    char* out = static_cast<char*>(buf);
    int got = 0;
    if (!IsOpened()) return 0;
    // Each Read may wait the whole timeoutMs and the timer is checked only between reads, so the
    // total can pass the limit by one read's time-out. A zero-byte read just tries again; len 0
    // returns 0 without reading.
    while (got != len) {
        if (timer.Expired()) break;
        int n = Read(static_cast<void*>(out + got), len - got, timeoutMs);
        // Refused because the port went away meanwhile: the read ends as a close ends it.
        if (n < 0) return ClosedOrClosing() ? got : YbErrRead;
        if (n > 0) got += n;
        // A port closed by the last read ends the loop with the bytes already in buf.
        if (!IsOpened()) break;
    }
    return got;
}

int YbIO::ReadUntilByte(void* buf, int maxLen, std::uint32_t timeoutMs, char terminator) {
    if (!IsOpened() || !CanRead()) return YbErrPortClosed;
    if (maxLen < 0) return YbErrPortClosed;
    YbWholeSecondTimer timer(timeoutMs);
    char* out = static_cast<char*>(buf);
    int count = 0;
    if (!IsOpened()) return 0;
    while (count != maxLen) {
        if (timer.Expired()) break;
        // One byte per call, so nothing past the terminator is taken from the port; the terminator
        // itself is stored and counted.
        int n = Read(static_cast<void*>(out + count), 1, timeoutMs);
        // Unlike ReadExact, a refused read returns its own code and drops the bytes counted so
        // far.
        if (n < 0) return n;
        if (n == 1) {
            ++count;
            if (out[count - 1] == terminator) break;
        }
        if (!IsOpened()) break;
    }
    return count;
}

int YbIO::ReadUntilPattern(void* buf, int maxLen, std::uint32_t timeoutMs, const char* pattern,
                           int patternLen, bool* found) {
    if (!IsOpened() || !CanRead()) return YbErrPortClosed;
    if (maxLen < 0 || patternLen < 0 || (patternLen > 0 && !pattern)) return YbErrPortClosed;
    YbWholeSecondTimer timer(timeoutMs);
    char* out = static_cast<char*>(buf);
    int count = 0;
    int matched = 0;
    if (IsOpened()) {
        while (count != maxLen) {
            // An empty pattern is found at once; nothing needs reading for it.
            if (patternLen == 0) break;
            if (timer.Expired()) break;
            char byte = 0;
            // A time-out, failure or closed port ends the search quietly, with the bytes read so
            // far returned.
            if (Read(static_cast<void*>(&byte), 1, timeoutMs) != 1) break;
            out[count++] = byte;
            // On a mismatch the match restarts at one if the byte opens the pattern, else at zero.
            // Example, pattern CR LF and input a, b, CR, LF: matched goes 0, 0, 1, 2 and the call
            // returns 4 with found set.
            if (byte == pattern[matched]) {
                ++matched;
            } else {
                matched = (byte == pattern[0]) ? 1 : 0;
            }
            if (matched == patternLen) {
                if (found) *found = true;
                return count;
            }
            if (!IsOpened()) break;
        }
    }
    // Also reached when maxLen fills first: a pattern only partly matched leaves found false, and
    // an empty pattern leaves it true with a count of 0.
    if (found) *found = (matched == patternLen);
    return count;
}

int YbIO::WriteAll(const void* buf, int len, std::uint32_t timeoutMs) {
    if (!IsOpened() || !CanWrite()) return YbErrPortClosed;
    if (len < 0) return YbErrPortClosed;
    YbWholeSecondTimer timer(timeoutMs);
    const char* in = static_cast<const char*>(buf);
    int sent = 0;
    if (!IsOpened()) return 0;
    while (sent != len) {
        if (timer.Expired()) break;
        // A port that closed between passes keeps what went out: the count, not -1.
        if (!IsOpened() || !CanWrite()) return sent;
        // Each pass offers the whole rest, and every positive chunk is reported before the count
        // is checked; a zero count tries again until the timer runs out.
        int n = RawWrite(in + sent, len - sent, timeoutMs);
        if (n > 0) NotifyWrite(in + sent, n);
        // A refused chunk returns its code, dropping the count of the chunks already sent.
        if (n < 0) return n;
        if (n > 0) sent += n;
        if (!IsOpened()) return sent;
    }
    return sent;
}

int YbIO::Query(const void* cmd, int len, std::uint32_t timeoutMs) {
    if (!IsOpened() || !CanWrite() || !CanRead()) return YbErrPortClosed;
    if (len < 0) return YbErrPortClosed;
    // Stale input is dropped first so the reply byte answers this command.
    ClearRecv();
    YbWholeSecondTimer timer(timeoutMs);
    while (IsOpened()) {
        if (timer.Expired()) return YbErrTimeout;
        if (!IsOpened() || !CanWrite()) return YbErrPortClosed;
        int n = RawWrite(cmd, len, timeoutMs);
        if (n > 0) NotifyWrite(cmd, n);
        if (n < 0) return n;
        // A short write ends the query; the command is never sent in pieces.
        if (n != len) return YbErrWrite;
        unsigned char reply = 0;
        // Each pass waits one second for the reply; silence sends the whole command again until
        // the timer expires, which gives YbErrTimeout.
        int r = Read(static_cast<void*>(&reply), 1, 1000);
        if (r < 0) return ReadRefused();
        if (r == 0) continue;
        // The reply byte comes back as a value from 0 to 255.
        if (r == 1) return reply;
        return YbErrRead;
    }
    return YbErrPortClosed;
}

int YbIO::WriteThenRead(const void* cmd, int cmdLen, void* reply, int replyLen,
                        std::uint32_t timeoutMs) {
    if (!IsOpened() || !CanWrite() || !CanRead()) return YbErrPortClosed;
    if (cmdLen < 0 || replyLen < 0) return YbErrPortClosed;
    // Leftover input is cleared so ReadExact gets only the reply; Write and ReadExact each get the
    // full timeoutMs rather than a share of it.
    ClearRecv();
    int n = Write(cmd, cmdLen, timeoutMs);
    if (n < 0) return n;
    if (n != cmdLen) return YbErrWrite;
    return ReadExact(reply, replyLen, timeoutMs);
}

// A null function stops the callback. The pair changes together, so NotifyRead gets either the old
// pair or the new one.
void YbIO::SetReadCallback(YbReadCallback fn, void* user) {
    StoreCallback(readCallback, readUser, fn, user);
}

void YbIO::SetWriteCallback(YbWriteCallback fn, void* user) {
    StoreCallback(writeCallback, writeUser, fn, user);
}

void YbIO::SetClosedCallback(YbClosedCallback fn, void* user) {
    StoreCallback(closedCallback, closedUser, fn, user);
}
