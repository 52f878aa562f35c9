/*
 * Builds a throwaway device tree and pseudo-terminal pairs for tests. FakeDeviceTree makes
 * sys/class/{tty,printer,usbmisc}, sys/devices and dev/usb under a fresh /tmp folder, points
 * winapi's device roots at its sys and dev while it lives, and removes everything on destruction.
 * Its Add methods write attribute files and symbolic links in the layout sysfs uses. Pty opens a
 * raw master/slave pair with a nonblocking master. Its send and receive loops retry with short
 * sleeps or polls under bounded waits, and WaitForInput inspects the slave's queue without reading
 * it.
 */
#include "FakeDevices.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "winapi_base.h"
#include "winapi_devices.h"

namespace fs = std::filesystem;

namespace tessuro::test {

FakeDeviceTree::FakeDeviceTree() {
    char pattern[] = "/tmp/tessuro-devices-XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created folder; without it
    // no test can run, hence the throw.
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    fs::create_directories(Sys() + "/class/tty");
    fs::create_directories(Sys() + "/class/printer");
    fs::create_directories(Sys() + "/class/usbmisc");
    fs::create_directories(Sys() + "/devices");
    fs::create_directories(Dev() + "/usb");
    // Installed only once the folders exist; the destructor resets the roots to null before
    // removing the tree.
    winapi::SetDeviceRoots(Sys().c_str(), Dev().c_str());
}

FakeDeviceTree::~FakeDeviceTree() {
    winapi::SetDeviceRoots(nullptr, nullptr);
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root, ec);
}

void FakeDeviceTree::AddFile(const std::string& relPath, const std::string& content) {
    fs::path p = fs::path(root) / relPath;
    fs::create_directories(p.parent_path());
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next call.
    std::ofstream(p) << content << "\n";
}

void FakeDeviceTree::AddLink(const std::string& relPath, const std::string& target) {
    fs::path p = fs::path(root) / relPath;
    fs::create_directories(p.parent_path());
    std::error_code ec;
    // create_symlink fails on an existing path, so an earlier entry is removed first and a link
    // can be replaced.
    fs::remove(p, ec);
    fs::create_symlink(target, p);
}

void FakeDeviceTree::AddTty(const std::string& name, const std::string& deviceDir,
                            const char* uartType) {
    std::string entry = "sys/class/tty/" + name;
    fs::create_directories(fs::path(root) / entry);
    AddFile(entry + "/uevent", "MAJOR=188\nMINOR=0\nDEVNAME=" + name);
    if (!deviceDir.empty()) {
        fs::create_directories(fs::path(Sys()) / "devices" / deviceDir);
        AddLink(entry + "/device", Sys() + "/devices/" + deviceDir);
    }
    if (uartType) AddFile(entry + "/type", uartType);
}

void FakeDeviceTree::AddParallel(const std::string& name) {
    std::string entry = "sys/class/printer/" + name;
    AddFile(entry + "/uevent", "MAJOR=6\nMINOR=0\nDEVNAME=" + name);
}

void FakeDeviceTree::AddUsbPrinter(const std::string& name, const std::string& usbDevice,
                                   const char* idVendor, const char* idProduct, const char* serial,
                                   const char* product) {
    std::string device = "sys/devices/" + usbDevice;
    // Example: usbDevice "usb1/1-1" gives the interface folder sys/devices/usb1/1-1/1-1:1.0.
    std::string iface = device + "/" + fs::path(usbDevice).filename().string() + ":1.0";
    fs::create_directories(fs::path(root) / iface);
    if (idVendor) AddFile(device + "/idVendor", idVendor);
    if (idProduct) AddFile(device + "/idProduct", idProduct);
    if (serial) AddFile(device + "/serial", serial);
    if (product) AddFile(device + "/product", product);
    // The device link below climbs three levels from sys/class/usbmisc/<name> to sys and appends
    // iface without its leading "sys/", e.g. ../../../devices/usb1/1-1/1-1:1.0.
    std::string entry = "sys/class/usbmisc/" + name;
    AddFile(entry + "/uevent", "MAJOR=180\nMINOR=0\nDEVNAME=usb/" + name);
    // Relative, as sysfs writes its links.
    AddLink(entry + "/device", "../../../" + iface.substr(4));
}

Pty::Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Each early return leaves master or slave at -1, so Ok() reports the failure instead of the
    // constructor throwing.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return;
    slavePath = name;
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return;
    struct termios tio;
    if (tcgetattr(slave, &tio) == 0) {
        // Raw mode passes bytes unchanged, with no echo or line editing.
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
    }
    int flags = fcntl(master, F_GETFL);
    // Nonblocking, so reads and writes return EAGAIN instead of blocking; Send and ReceiveAll rely
    // on that.
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
}

Pty::~Pty() {
    CloseMaster();
    if (slave >= 0) ::close(slave);
}

bool Pty::Send(const std::string& data) {
    std::size_t done = 0;
    int idle = 0;
    while (done < data.size()) {
        ssize_t n = ::write(master, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            idle = 0;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        // Gives up after 5000 consecutive rounds without progress, each followed by Sleep(1).
        if (++idle > 5000) return false;
        winapi::Sleep(1);
    }
    return true;
}

std::string Pty::ReceiveAll(int quietMs, int maxMs) {
    std::string out;
    winapi::DWORD start = winapi::timeGetTime();
    winapi::DWORD last = start;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(master, buf, sizeof buf);
        winapi::DWORD now = winapi::timeGetTime();
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            last = now;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        // With quietMs and maxMs both 0, as ReceiveAtLeast passes, the loop stops at the first
        // empty read: it drains only what is queued.
        if (static_cast<int>(now - last) >= quietMs || static_cast<int>(now - start) >= maxMs) {
            break;
        }
        struct pollfd p = {master, POLLIN, 0};
        poll(&p, 1, 10);
    }
    return out;
}

std::string Pty::ReceiveAtLeast(std::size_t n, int quietMs, int maxMs) {
    std::string out;
    winapi::DWORD start = winapi::timeGetTime();
    while (out.size() < n && static_cast<int>(winapi::timeGetTime() - start) < maxMs) {
        struct pollfd p = {master, POLLIN, 0};
        poll(&p, 1, 10);
        out += ReceiveAll(0, 0);
    }
    // The final read has its own maxMs, counted afresh, so the whole call may take up to about
    // twice maxMs.
    return out + ReceiveAll(quietMs, maxMs);
}

bool Pty::WaitForInput(std::size_t n, int timeoutMs) {
    winapi::DWORD start = winapi::timeGetTime();
    for (;;) {
        int queued = 0;
        // FIONREAD on the slave counts bytes queued for it without consuming them.
        if (ioctl(slave, FIONREAD, &queued) == 0 && static_cast<std::size_t>(queued) >= n)
            return true;
        if (static_cast<int>(winapi::timeGetTime() - start) >= timeoutMs) return false;
        winapi::Sleep(1);
    }
}

void Pty::CloseMaster() {
    if (master >= 0) ::close(master);
    master = -1;
}

}  // namespace tessuro::test
