#pragma once
// PLACEHOLDER until the Bluetooth kinds land: only what the port context needs.

#include "YbThreadIO.h"

class YbBtSppBaseIO_win : public virtual YbThreadIO {};
class YbBtSppServerSocket_win {
public:
    virtual ~YbBtSppServerSocket_win() = default;
    virtual bool Listen(const char*) { return false; }
    virtual void Close() {}
    virtual bool Accept(int, YbBtSppBaseIO_win*, char*) { return false; }
};
class YbBleBaseIO_win : public virtual YbThreadIO {};
