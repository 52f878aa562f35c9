/*
 * Open(name) creates, truncating and opening for update ("wb+"), while Append opens at the end
 * ("ab+"). Either one closes any earlier stream first. Writes are unbuffered and return fwrite's
 * count, and CanRead is false.
 */
#pragma once
// A write-only port onto a file of the C runtime.

#include <cstdio>

#include "YbIO.h"

class YbFileIO : public virtual YbIO {
public:
    YbFileIO();
    ~YbFileIO() override;

    using YbIO::Open;
    bool Open(const char* name) override;
    bool IsOpened() override;
    bool CanRead() override;
    void Close() override;
    int RawWrite(const void* buf, int len, std::uint32_t timeoutMs) override;

    virtual bool Create(const char* path);
    virtual bool Create(const std::string& path);
    virtual bool Create(const char16_t* path);
    virtual bool Append(const char* path);
    virtual bool Append(const std::string& path);
    virtual bool Append(const char16_t* path);

private:
    bool OpenStream(const char* path, const char* mode, int whence);

    std::FILE* file = nullptr;
};
