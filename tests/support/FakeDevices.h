#pragma once
// Stand-ins for real devices: a sysfs and /dev tree of the test's own (installed as the
// platform's device roots while it lives) and pseudo-terminals as serial or printer
// devices, with the master side kept by the test.

#include <cstddef>
#include <string>

namespace tessuro::test {

class FakeDeviceTree {
public:
    FakeDeviceTree();
    ~FakeDeviceTree();
    FakeDeviceTree(const FakeDeviceTree&) = delete;
    FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

    const std::string& Root() const { return root; }
    std::string Sys() const { return root + "/sys"; }
    std::string Dev() const { return root + "/dev"; }

    // A file under the tree's root (parent directories made), with content and a newline.
    void AddFile(const std::string& relPath, const std::string& content);
    // A symbolic link under the root pointing at target (absolute, or relative to it).
    void AddLink(const std::string& relPath, const std::string& target);

    // <sys>/class/tty/<name>, backed by <sys>/devices/<deviceDir> when deviceDir is not
    // empty; uartType, when given, is its "type" attribute.
    void AddTty(const std::string& name, const std::string& deviceDir,
                const char* uartType = nullptr);
    // <sys>/class/printer/<name>.
    void AddParallel(const std::string& name);
    // <sys>/class/usbmisc/<name> on interface <usbDevice>:1.0 of the USB device
    // <sys>/devices/<usbDevice> with the given attributes (null: no such attribute).
    void AddUsbPrinter(const std::string& name, const std::string& usbDevice, const char* idVendor,
                       const char* idProduct, const char* serial, const char* product = nullptr);

private:
    std::string root;
};

// A pseudo-terminal pair in raw mode. The test holds the master and keeps a slave
// descriptor open, so the master stays readable until it is closed.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool Ok() const { return master >= 0 && slave >= 0; }
    const std::string& SlavePath() const { return slavePath; }
    int Master() const { return master; }

    // Writes all of data to the master.
    bool Send(const std::string& data);
    // Reads from the master until nothing more arrives for quietMs (at most maxMs in all).
    std::string ReceiveAll(int quietMs = 200, int maxMs = 5000);
    // Reads from the master until at least n bytes came (at most maxMs), then until nothing
    // more arrives for quietMs. The pseudo-terminal hands written bytes on asynchronously:
    // a quiet spell alone may end before they come on a busy machine.
    std::string ReceiveAtLeast(std::size_t n, int quietMs = 200, int maxMs = 10000);
    // True once the slave has at least n bytes to read (sent and handed on), false after
    // timeoutMs; nothing is taken.
    bool WaitForInput(std::size_t n, int timeoutMs = 10000);
    void CloseMaster();

private:
    int master = -1;
    int slave = -1;
    std::string slavePath;
};

}  // namespace tessuro::test
