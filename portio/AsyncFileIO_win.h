#pragma once
// PLACEHOLDER until the overlapped device ports land: only what the port context needs.

#include "YbThreadIO.h"

class AsyncFileIOBase_win : public virtual YbThreadIO {};
class YbComIO : public virtual YbThreadIO {
public:
    virtual bool Open(const char*, int, int, int, int, int) { return false; }
};
class YbComIO_win : public AsyncFileIOBase_win, public YbComIO {
public:
    using YbComIO::Open;
    using YbIO::Open;
};
class YbUsbIO_win : public AsyncFileIOBase_win {};
class YbLptIO_win : public AsyncFileIOBase_win {};
class YbUsbBaseOnVidPidIO_win : public AsyncFileIOBase_win {};
