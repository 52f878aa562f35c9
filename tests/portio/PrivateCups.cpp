/*
 * Runs a private cupsd for tests, all under a folder in /tmp named after the test process. Start
 * checks for root, cupsd and the lp user, clears folders left by dead tests, and builds the folder
 * tree. That tree holds a ServerBin of links to the system's programs, a shell capture backend
 * that writes each job's title and bytes into capture/, and the three configuration files; Launch
 * then forks cupsd and waits for its Unix socket before pointing CUPS_SERVER at it. Jobs,
 * WaitForEndedJobs and SetAccepting reach the daemon over that socket through libcups, and Restart
 * is Stop then Launch on the same folder.
 */
#include "PrivateCups.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace tessuro::test {
namespace {

// Unavailable requires this path to be executable; Launch execs it directly, with no search of
// PATH.
constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kSystemServerBin = "/usr/lib/cups";

// The backend receives the job on standard input (or as a file in $6) and the device
// URI "capture:<folder>" in DEVICE_URI. Run without arguments it lists no devices.
constexpr const char* kCaptureBackend =
    "#!/bin/sh\n"
    "[ $# -eq 0 ] && exit 0\n"
    "dir=\"${DEVICE_URI#capture:}\"\n"
    "printf '%s' \"$3\" > \"$dir/job-$1.title\"\n"
    "if [ $# -ge 6 ]; then cat \"$6\" >> \"$dir/job-$1.bin\"; "
    "else cat >> \"$dir/job-$1.bin\"; fi\n"
    "exit 0\n";

// The folders are named after the test process, so that one left by a test that was
// killed can be told from the folders of tests still running.
constexpr const char* kFolderPrefix = "yb-cups-";

// The number after the prefix is read as a pid; strtol stops at the dash, so "yb-cups-1234-aB3xQz"
// gives 1234. A folder goes when no number can be read or kill(pid, 0) reports ESRCH; a pid that
// exists but cannot be signalled (EPERM) keeps its folder.
void RemoveFoldersOfDeadTests() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/tmp", ec)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) != 0) continue;
        long owner = std::strtol(name.c_str() + std::strlen(kFolderPrefix), nullptr, 10);
        if (owner <= 0 || (kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH)) {
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
    }
}

// The stream is closed at the end of the inner block, so the text is flushed before chmod sets the
// mode. False when the file cannot be opened, written or given its mode.
bool WriteFile(const std::string& path, const std::string& text, mode_t mode) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        if (!out) return false;
    }
    return chmod(path.c_str(), mode) == 0;
}

// A file that is missing or not yet written reads as empty text. Launch's error reasons and a
// job's captured bytes rely on this.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A probe of whether cupsd has started listening: each call opens one connection and closes it at
// once. The path is cut to fit sun_path with room left for its NUL.
bool CanConnect(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

// Null when the daemon cannot be reached; Jobs then gives no jobs and SetAccepting gives false.
http_t* ConnectTo(const std::string& socketPath) {
    return httpConnect2(socketPath.c_str(), 631, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000,
                        nullptr);
}

}  // namespace

// An empty result means the daemon can run here; otherwise it is the first unmet need, in this
// order.
std::string PrivateCups::Unavailable() {
    if (geteuid() != 0) return "the private cupsd needs root (it runs its jobs as lp)";
    if (access(kCupsd, X_OK) != 0) return "cupsd is not installed";
    if (!getpwnam("lp")) return "there is no lp user";
    return std::string();
}

PrivateCups::~PrivateCups() {
    // A clean stop can wait a second for the daemon's main loop; nothing is kept anyway.
    Kill();
    // Only unset when it still names this daemon's socket, so a value set by someone else after
    // Launch is left in place.
    const char* server = std::getenv("CUPS_SERVER");
    if (server && socketPath == server) unsetenv("CUPS_SERVER");
    if (!root.empty()) {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
}

bool PrivateCups::Start(const std::vector<CupsQueue>& queues, std::string* why) {
    std::string reason = Unavailable();
    if (!reason.empty()) {
        if (why) *why = reason;
        return false;
    }
    RemoveFoldersOfDeadTests();
    // The pid comes first and mkdtemp fills the six X's, so RemoveFoldersOfDeadTests can read the
    // owner back from the name.
    std::string templ = "/tmp/" + std::string(kFolderPrefix) + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(templ.data())) {
        if (why) *why = "cannot make a temporary folder";
        return false;
    }
    root = templ;
    socketPath = root + "/cups.sock";
    // Not null here: Unavailable has just checked that lp exists.
    passwd* lp = getpwnam("lp");
    // The daemon's lp processes (the backend) walk into the folder.
    chmod(root.c_str(), 0755);
    // chmod after creating each folder, so the process umask cannot leave them narrower than 0755.
    for (const char* dir :
         {"conf", "spool", "spool/tmp", "cache", "state", "log", "capture", "bin", "bin/backend"}) {
        fs::create_directories(root + "/" + dir);
        chmod((root + "/" + dir).c_str(), 0755);
    }
    // What cupsd and its lp children write belongs to lp.
    for (const char* dir : {"spool", "spool/tmp", "cache", "state", "capture"})
        if (chown((root + "/" + dir).c_str(), lp->pw_uid, lp->pw_gid) != 0) {
            if (why) *why = "cannot hand the folders to lp";
            return false;
        }

    // A private ServerBin: the system's programs plus the capture backend.
    std::error_code ec;
    // Link errors are ignored. The backend folder is made real rather than linked, so the capture
    // backend can sit beside the system's backends without touching them.
    for (const auto& entry : fs::directory_iterator(kSystemServerBin, ec)) {
        std::string name = entry.path().filename().string();
        if (name == "backend") continue;
        fs::create_symlink(entry.path(), root + "/bin/" + name, ec);
    }
    for (const auto& entry : fs::directory_iterator(std::string(kSystemServerBin) + "/backend", ec))
        fs::create_symlink(entry.path(), root + "/bin/backend/" + entry.path().filename().string(),
                           ec);
    if (!WriteFile(root + "/bin/backend/capture", kCaptureBackend, 0755)) {
        if (why) *why = "cannot write the capture backend";
        return false;
    }

    // Every path the daemon writes is under root, so no system folder or log is touched.
    std::ostringstream files;
    files << "User lp\nGroup lp\nSystemGroup root\n"
          << "ServerRoot " << root << "/conf\n"
          << "RequestRoot " << root << "/spool\n"
          << "TempDir " << root << "/spool/tmp\n"
          << "CacheDir " << root << "/cache\n"
          << "StateDir " << root << "/state\n"
          << "ServerBin " << root << "/bin\n"
          << "ErrorLog " << root << "/log/error_log\n"
          << "AccessLog " << root << "/log/access_log\n"
          << "PageLog " << root << "/log/page_log\n"
          << "FileDevice No\n";
    // Anyone may do anything: the daemon is reachable only through its own socket.
    std::ostringstream conf;
    // extraConfig goes last, so a test can add directives after the defaults.
    conf << "LogLevel warn\n"
         << "Listen " << socketPath << "\n"
         << "Browsing No\nWebInterface No\nDefaultAuthType None\n"
         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
         << "  </Limit>\n</Policy>\n"
         << extraConfig;
    // Every queue captures into the same folder; the backend names files by job id, which the
    // daemon gives out once across queues, so jobs do not overwrite each other.
    std::ostringstream printers;
    for (const CupsQueue& q : queues) {
        printers << "<Printer " << q.name << ">\n"
                 << "Info " << q.name << " queue\n"
                 << "DeviceURI capture:" << root << "/capture\n"
                 << "State Idle\n"
                 << "Accepting " << (q.accepting ? "Yes" : "No") << "\n"
                 << "Shared No\n"
                 << "</Printer>\n";
    }
    // printers.conf is 0600 while the other two are 0644.
    if (!WriteFile(root + "/conf/cups-files.conf", files.str(), 0644) ||
        !WriteFile(root + "/conf/cupsd.conf", conf.str(), 0644) ||
        !WriteFile(root + "/conf/printers.conf", printers.str(), 0600)) {
        if (why) *why = "cannot write the configuration";
        return false;
    }

    return Launch(why);
}

bool PrivateCups::Restart(std::string* why) {
    Stop();
    return Launch(why);
}

// Start has already written the folder and configuration, so Restart can relaunch on the same
// spool and state.
bool PrivateCups::Launch(std::string* why) {
    std::string confPath = root + "/conf/cupsd.conf";
    std::string filesPath = root + "/conf/cups-files.conf";
    std::string outPath = root + "/log/stdout";
    // Taken before fork so the child can tell whether its parent died before PR_SET_PDEATHSIG took
    // effect.
    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        if (why) *why = "fork failed";
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here to exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent is already gone, the death signal would never come, so the child ends at
        // once.
        if (getppid() != parent) _exit(127);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        if (in >= 0) dup2(in, 0);
        // -f keeps cupsd in the foreground, so pid is the daemon itself and waitpid and kill reach
        // it.
        execl(kCupsd, "cupsd", "-f", "-c", confPath.c_str(), "-s", filesPath.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    pid = child;

    // Polls every 5 ms for at most 10 seconds: 10 s with no socket ends in Stop and a failure.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!CanConnect(socketPath)) {
        int status = 0;
        // The daemon exited before listening: its stdout and error log become the reason.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            if (why)
                *why = "cupsd ended at start: " + ReadFile(outPath) +
                       ReadFile(root + "/log/error_log");
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            Stop();
            if (why) *why = "cupsd did not start listening: " + ReadFile(root + "/log/error_log");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Set only once the socket accepts, so libcups calls in the test go to a daemon that is ready.
    setenv("CUPS_SERVER", socketPath.c_str(), 1);
    return true;
}

// SIGTERM first, SIGKILL after 5 seconds; the process is always reaped, and pid -1 makes a second
// Stop or Kill do nothing.
void PrivateCups::Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
}

void PrivateCups::Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

// Sorted by id. A job's bytes come from the capture file, so a job the backend has not run yet has
// empty bytes.
std::vector<CupsJob> PrivateCups::Jobs() const {
    std::vector<CupsJob> result;
    http_t* http = ConnectTo(socketPath);
    if (!http) return result;
    cups_job_t* jobs = nullptr;
    int n = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < n; ++i) {
        CupsJob job;
        job.id = jobs[i].id;
        job.title = jobs[i].title ? jobs[i].title : "";
        job.state = static_cast<int>(jobs[i].state);
        job.bytes = ReadFile(root + "/capture/job-" + std::to_string(job.id) + ".bin");
        result.push_back(job);
    }
    cupsFreeJobs(n, jobs);
    httpClose(http);
    std::sort(result.begin(), result.end(),
              [](const CupsJob& a, const CupsJob& b) { return a.id < b.id; });
    return result;
}

// Ended means a state of canceled or later (canceled, aborted or completed). On timeout the last
// list is returned as it stands, so callers must check the states themselves.
std::vector<CupsJob> PrivateCups::WaitForEndedJobs(std::size_t count, int timeoutMs) const {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::vector<CupsJob> jobs = Jobs();
        bool ended =
            jobs.size() >= count && std::all_of(jobs.begin(), jobs.end(), [](const CupsJob& j) {
                return j.state >= static_cast<int>(IPP_JSTATE_CANCELED);
            });
        if (ended || std::chrono::steady_clock::now() > deadline) return jobs;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool PrivateCups::SetAccepting(const std::string& queue, bool accepting) const {
    http_t* http = ConnectTo(socketPath);
    if (!http) return false;
    ipp_t* request = ippNewRequest(accepting ? IPP_OP_CUPS_ACCEPT_JOBS : IPP_OP_CUPS_REJECT_JOBS);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", 0,
                     "/printers/%s", queue.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ipp_t* response = cupsDoRequest(http, request, "/admin/");
    // Any status up to IPP_STATUS_OK_EVENTS_COMPLETE is one of the successful codes; no response
    // counts as failure.
    bool ok = response && ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    ippDelete(response);
    httpClose(http);
    return ok;
}

}  // namespace tessuro::test
