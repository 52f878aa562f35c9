#pragma once
// A write-only port that captures everything written to it in one fixed-size block.

#include <mutex>

#include "YbIO.h"

class YbMemoryIO : public virtual YbIO {
public:
    YbMemoryIO();
    ~YbMemoryIO() override;

    using YbIO::Open;
    bool Open(const char* name) override;
    bool IsOpened() override;
    bool CanRead() override;
    void Close() override;
    int RawWrite(const void* buf, int len, std::uint32_t timeoutMs) override;

    virtual bool Create(int capacity);
    virtual const char* GetBuffer();
    virtual int GetLength();
    virtual void Reset();

private:
    int capacity = 0;
    char* buffer = nullptr;
    int length = 0;
    // Writers on several threads append to one block: each write lands whole, after the
    // others, and the fields are never seen half changed.
    std::mutex lock;
};
