/*
 * Implements the Bluetooth port operations for this platform. The narrow Open with a service, the
 * _win server's Listen with a service, and the _win server's Accept all refuse. Every other
 * overload converts its arguments and forwards to one of them, so with the _win server socket each
 * path ends in false. The wide overloads convert with WideToNarrow and release the copies with
 * std::free after the call. The port destructors call WaitForThreads.
 */
#include "YbBluetoothIO_win.h"

#include <cstdlib>
#include <cstring>

#include "YbStrings.h"

bool YbBtSppBaseIO::Open(const char* address) {
    // A virtual call, so a subclass's two-argument Open receives the standard serial-port-profile
    // UUID.
    return Open(address, kYbSerialPortProfileUuid);
}

bool YbBtSppBaseIO::Open(const char*, const char*) {
    return false;
}

bool YbBtSppBaseIO::Open(const std::string& address, const std::string& serviceUuid) {
    return Open(address.c_str(), serviceUuid.c_str());
}

bool YbBtSppBaseIO::Open(const char16_t* address, const char16_t* serviceUuid) {
    // Both strings are converted before the call and freed after it, whatever the result.
    char* narrowAddress = WideToNarrow(address);
    char* narrowUuid = WideToNarrow(serviceUuid);
    bool ok = Open(static_cast<const char*>(narrowAddress), static_cast<const char*>(narrowUuid));
    std::free(narrowAddress);
    std::free(narrowUuid);
    return ok;
}

bool YbBtSppBaseIO::Accept(YbBtSppServerSocket* server, int timeoutMs, char* remoteAddressOut) {
    if (!server) return false;
    // The server listens only for this one accept; a failed Listen returns before Accept and
    // leaves remoteAddressOut untouched.
    if (!server->Listen(kYbSerialPortProfileUuid)) return false;
    bool accepted = server->Accept(timeoutMs, this, remoteAddressOut);
    // Closed whether or not a client arrived, so the server never stays listening after the call.
    server->Close();
    return accepted;
}

bool YbBtSppBaseIO::Accept(YbBtSppServerSocket* server, int timeoutMs,
                           unsigned char* remoteAddressOut) {
    return Accept(server, timeoutMs, reinterpret_cast<char*>(remoteAddressOut));
}

bool YbBtSppBaseIO::Accept(YbBtSppServerSocket* server, int timeoutMs, char16_t* remoteAddressOut) {
    char narrow[kYbBtAddressBufferSize];
    // Zeroed so that all 18 widened units are defined and NUL-terminated even when the narrow
    // Accept writes nothing.
    std::memset(narrow, 0, sizeof(narrow));
    bool accepted = Accept(server, timeoutMs, narrow);
    if (remoteAddressOut) {
        // The whole buffer is copied, not just up to the NUL, so remoteAddressOut needs room for
        // kYbBtAddressBufferSize units; a byte such as 0xE9 passes through signed char as -23 and
        // lands as 0xFFE9.
        for (int i = 0; i < kYbBtAddressBufferSize; ++i)
            remoteAddressOut[i] = static_cast<char16_t>(static_cast<signed char>(narrow[i]));
    }
    return accepted;
}

YbBtSppBaseIO_win::YbBtSppBaseIO_win() = default;
YbBtSppBaseIO_win::~YbBtSppBaseIO_win() {
    // WaitForThreads runs before the base parts are torn down.
    WaitForThreads();
}

YbBtSppServerSocket::~YbBtSppServerSocket() = default;

YbBtSppServerSocket_win::YbBtSppServerSocket_win() = default;
YbBtSppServerSocket_win::~YbBtSppServerSocket_win() = default;

bool YbBtSppServerSocket_win::Listen() {
    return Listen(kYbSerialPortProfileUuid);
}

bool YbBtSppServerSocket_win::Listen(const char*) {
    return false;
}

bool YbBtSppServerSocket_win::Listen(const std::string& serviceUuid) {
    return Listen(serviceUuid.c_str());
}

bool YbBtSppServerSocket_win::Listen(const char16_t* serviceUuid) {
    char* narrow = WideToNarrow(serviceUuid);
    bool ok = Listen(static_cast<const char*>(narrow));
    std::free(narrow);
    return ok;
}

void YbBtSppServerSocket_win::Close() {}

bool YbBtSppServerSocket_win::Accept(int, YbBtSppBaseIO*, char*) {
    return false;
}

bool YbBleBaseIO::SelectGattService(const void*) {
    return false;
}

void YbBleBaseIO::SetConnectionParameters(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

YbBleBaseIO_win::YbBleBaseIO_win() = default;
YbBleBaseIO_win::~YbBleBaseIO_win() {
    WaitForThreads();
}
