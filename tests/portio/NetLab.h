#pragma once
// Two network namespaces of a test's own joined by veth pairs: the search side, which the
// test's thread enters, and the printers' side, where a responder answers the broadcast
// queries. Nothing sent in either can leave them. The thread returns to the namespace it
// came from when the lab goes.

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NetGuard.h"

namespace tessuro::test {

class NetLab {
public:
    // One veth pair "ybt<n>s" (search side) / "ybt<n>r" (printers' side).
    struct Link {
        std::vector<std::string> searchAddresses;  // with prefix, e.g. "198.18.1.1/24"
        std::vector<std::string> printerAddresses;
        bool searchUp = true;
    };

    NetLab() = default;
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;
    ~NetLab() {
        if (original >= 0 && ::setns(original, CLONE_NEWNET) != 0) std::perror("setns back");
        for (int fd : {original, search, printers})
            if (fd >= 0) ::close(fd);
    }

    // Builds both namespaces and the links and leaves the calling thread on the search
    // side. False (with the reason) when namespaces cannot be made here.
    bool Build(const std::vector<Link>& links, std::string* why) {
        original = OpenCurrent();
        if (original < 0) return Fail(why, "cannot open the current network namespace");
        if (::unshare(CLONE_NEWNET) != 0) return Fail(why, "cannot make a network namespace");
        search = OpenCurrent();
        if (!Run({"ip", "link", "set", "lo", "up"})) return Fail(why, "ip link set lo up");
        if (::unshare(CLONE_NEWNET) != 0) return Fail(why, "cannot make a network namespace");
        // Held open, so the printers' side outlives the thread's stay in it (its end of a
        // pair going would take the other end with it).
        printers = OpenCurrent();
        if (!Run({"ip", "link", "set", "lo", "up"})) return Fail(why, "ip link set lo up");
        std::string searchPath =
            "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(search);
        for (std::size_t i = 0; i < links.size(); ++i) {
            std::string s = Name(i, 's'), r = Name(i, 'r');
            if (!Run({"ip", "link", "add", s, "type", "veth", "peer", "name", r}) ||
                !Run({"ip", "link", "set", s, "netns", searchPath}))
                return Fail(why, "cannot make veth pair " + s);
            for (const std::string& a : links[i].printerAddresses)
                if (!Run({"ip", "addr", "add", a, "dev", r})) return Fail(why, "address " + a);
            if (!Run({"ip", "link", "set", r, "up"})) return Fail(why, "link " + r);
        }
        if (::setns(search, CLONE_NEWNET) != 0) return Fail(why, "cannot enter the search side");
        for (std::size_t i = 0; i < links.size(); ++i) {
            std::string s = Name(i, 's');
            for (const std::string& a : links[i].searchAddresses)
                if (!Run({"ip", "addr", "add", a, "dev", s})) return Fail(why, "address " + a);
            if (links[i].searchUp && !Run({"ip", "link", "set", s, "up"}))
                return Fail(why, "link " + s);
        }
        return true;
    }

    // Runs work on the printers' side (sockets made there stay there), then comes back.
    template <typename Work>
    bool OnPrintersSide(Work&& work) {
        if (::setns(printers, CLONE_NEWNET) != 0) return false;
        work();
        return ::setns(search, CLONE_NEWNET) == 0;
    }

    static std::string Name(std::size_t index, char side) {
        return std::string(kTestInterfacePrefix) + std::to_string(index + 1) + side;
    }

    // Runs a command (no shell) on the calling thread's network namespace.
    static bool Run(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    static int OpenCurrent() { return ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC); }
    static bool Fail(std::string* why, const std::string& what) {
        if (why) *why = what;
        return false;
    }

    int original = -1;
    int search = -1;
    int printers = -1;
};

}  // namespace tessuro::test
