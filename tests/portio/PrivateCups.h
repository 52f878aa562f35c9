#pragma once
// A CUPS daemon of the test's own: its configuration, spool, cache and state live in a
// temporary folder, it listens only on a Unix socket there (no TCP listener, so it needs
// no network and works inside an empty network namespace), and CUPS_SERVER points the
// process at it while it runs. Its queues print through a "capture" backend script that
// stores each job's bytes and title in the capture folder. The daemon dies with the
// thread that started it, so a test that crashes or is killed leaves no cupsd behind.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tessuro::test {

struct CupsQueue {
    std::string name;
    bool accepting = true;
};

struct CupsJob {
    int id = 0;
    std::string title;
    int state = 0;      // IPP job state: 9 completed, 7 cancelled, 8 aborted
    std::string bytes;  // what the backend received
};

class PrivateCups {
public:
    PrivateCups() = default;
    // Kills a running daemon and removes the folder.
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Directives added to cupsd.conf by the next Start.
    std::string extraConfig;

    // Empty when cupsd can run here (root, the daemon installed); otherwise the reason.
    static std::string Unavailable();

    // Writes the folder and the queues and starts the daemon; false with the reason (and
    // the daemon's log) in *why. Sets CUPS_SERVER.
    bool Start(const std::vector<CupsQueue>& queues, std::string* why);
    // Stops the daemon (SIGTERM, then SIGKILL) and waits for it; the folder stays until
    // destruction. Safe to call twice.
    void Stop();
    // Stops the daemon and starts it again on the same folder (its queues and jobs stay).
    bool Restart(std::string* why);
    // Kills the daemon at once, as a crash would.
    void Kill();
    bool Running() const { return pid > 0; }

    const std::string& Socket() const { return socketPath; }
    const std::string& Root() const { return root; }

    // Every job the server knows (any state), in job-id order, with the captured bytes.
    std::vector<CupsJob> Jobs() const;
    // Waits (bounded) until the server knows count jobs and all of them have ended.
    std::vector<CupsJob> WaitForEndedJobs(std::size_t count, int timeoutMs = 15000) const;
    // Lets the queue take jobs, or refuses them, as cupsaccept and cupsreject do.
    bool SetAccepting(const std::string& queue, bool accepting) const;

private:
    bool Launch(std::string* why);

    std::string root;
    std::string socketPath;
    pid_t pid = -1;
};

}  // namespace tessuro::test
