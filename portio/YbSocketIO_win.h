#pragma once
// PLACEHOLDER until the socket ports land: only what the port context needs to compile.

#include "YbThreadIO.h"

class YbSocketIO : public virtual YbThreadIO {};
class YbTcpClientIO : public virtual YbSocketIO {
public:
    virtual bool Connect(const char*, const char*, int, int) { return false; }
    virtual bool SetKeepAliveValues(bool, unsigned, unsigned, int) { return false; }
};
class YbUdpClientIO : public virtual YbSocketIO {};
class YbSocketIO_win : public virtual YbSocketIO {};
class YbTcpClientIO_win : public YbSocketIO_win, public YbTcpClientIO {};
class YbUdpClientIO_win : public YbSocketIO_win, public YbUdpClientIO {};
