/*
 * YbIOHolder forwards every port call to a YbIO pointer that it is given but does not own. When no
 * pointer is set, each call answers false or YbErrPortClosed, or does nothing. YbCommandBlock owns
 * one malloc'd buffer whose length is checked in 64 bits and refused above INT_MAX, and it frees
 * that buffer on destruction. YbPrinter::WriteCommand is the write that the command methods go
 * through; it compares the bytes the port took with the length asked. The printer classes here
 * have only default construction and destruction.
 */
#include "YbPrinter.h"

#include <cstdlib>

#include "YbStrings.h"

YbIOHolder::YbIOHolder() = default;
YbIOHolder::~YbIOHolder() = default;

// The pointer is replaced without closing or freeing the previous port. Setting nullptr makes
// every forward below take its no-port branch.
void YbIOHolder::SetIO(YbIO* port) {
    io = port;
}
YbIO* YbIOHolder::GetIO() {
    return io;
}

bool YbIOHolder::Open(const char* name) {
    return io ? io->Open(name) : false;
}
bool YbIOHolder::Open(const std::string& name) {
    return io ? io->Open(name) : false;
}

// The narrowed name is released with free after Open returns, whether or not the port opened.
bool YbIOHolder::Open(const char16_t* name) {
    if (!io) return false;
    char* narrow = WideToNarrow(name);
    // No name (or no memory for it) opens nothing; no port is handed a null name.
    if (!narrow) return false;
    bool ok = io->Open(static_cast<const char*>(narrow));
    std::free(narrow);
    return ok;
}

bool YbIOHolder::IsOpened() {
    return io ? io->IsOpened() : false;
}
void YbIOHolder::CloseAndNotify() {
    if (io) io->CloseAndNotify();
}
void YbIOHolder::Sleep(int ms) {
    if (io) io->Sleep(ms);
}
int YbIOHolder::RawWrite(const void* buf, int len, std::uint32_t timeoutMs) {
    return io ? io->RawWrite(buf, len, timeoutMs) : YbErrPortClosed;
}
int YbIOHolder::Read(void* buf, int len, std::uint32_t timeoutMs) {
    return io ? io->Read(buf, len, timeoutMs) : YbErrPortClosed;
}
void YbIOHolder::ClearRecv() {
    if (io) io->ClearRecv();
}
// This form behaves exactly as the first one; the tag only selects the overload.
void YbIOHolder::ClearRecv(YbSecondForm) {
    ClearRecv();
}
int YbIOHolder::Write(const void* buf, int len, std::uint32_t timeoutMs) {
    return io ? io->Write(buf, len, timeoutMs) : YbErrPortClosed;
}
int YbIOHolder::Read(unsigned char* buf, int len, std::uint32_t timeoutMs) {
    return io ? io->Read(buf, len, timeoutMs) : YbErrPortClosed;
}
int YbIOHolder::ReadUntilByte(void* buf, int maxLen, std::uint32_t timeoutMs, char terminator) {
    return io ? io->ReadUntilByte(buf, maxLen, timeoutMs, terminator) : YbErrPortClosed;
}
int YbIOHolder::ReadUntilPattern(void* buf, int maxLen, std::uint32_t timeoutMs,
                                 const char* pattern, int patternLen, bool* found) {
    return io ? io->ReadUntilPattern(buf, maxLen, timeoutMs, pattern, patternLen, found)
              : YbErrPortClosed;
}
int YbIOHolder::ReadExact(void* buf, int len, std::uint32_t timeoutMs) {
    return io ? io->ReadExact(buf, len, timeoutMs) : YbErrPortClosed;
}
int YbIOHolder::WriteAll(const void* buf, int len, std::uint32_t timeoutMs) {
    return io ? io->WriteAll(buf, len, timeoutMs) : YbErrPortClosed;
}
int YbIOHolder::Query(const void* cmd, int len, std::uint32_t timeoutMs) {
    return io ? io->Query(cmd, len, timeoutMs) : YbErrPortClosed;
}
int YbIOHolder::WriteThenRead(const void* cmd, int cmdLen, void* reply, int replyLen,
                              std::uint32_t timeoutMs) {
    return io ? io->WriteThenRead(cmd, cmdLen, reply, replyLen, timeoutMs) : YbErrPortClosed;
}
void YbIOHolder::SetReadCallback(YbReadCallback fn, void* user) {
    if (io) io->SetReadCallback(fn, user);
}
void YbIOHolder::SetWriteCallback(YbWriteCallback fn, void* user) {
    if (io) io->SetWriteCallback(fn, user);
}

YbCommandBlock::YbCommandBlock(std::uint64_t length) {
    // Above INT_MAX nothing is allocated: data_ stays null and size_ stays 0, so ok() is false.
    if (length > static_cast<std::uint64_t>(INT_MAX)) return;
    // One spare byte, so that an empty command still has a block to point at.
    data_ = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    // size_ is set only when malloc succeeded, so a failed block reports size 0.
    if (data_) size_ = static_cast<int>(length);
}

YbCommandBlock::~YbCommandBlock() {
    std::free(data_);
}

YbPrinter::YbPrinter() = default;
YbPrinter::~YbPrinter() = default;

bool YbPrinter::WriteCommand(const void* buf, int len, std::int32_t timeoutMs) {
    if (!io) return false;
    // A negative length is refused before any byte is written.
    if (len < 0) return false;
    // A negative time-out converts to a very large unsigned value.
    int n = io->Write(buf, len, static_cast<std::uint32_t>(timeoutMs));
    // A short write and a negative error code both differ from len and give false. A zero-length
    // command that writes nothing gives true.
    return n == len;
}

YbPosPrinter::YbPosPrinter() = default;
YbPosPrinter::~YbPosPrinter() = default;
YbLabelPrinter::YbLabelPrinter() = default;
YbLabelPrinter::~YbLabelPrinter() = default;
