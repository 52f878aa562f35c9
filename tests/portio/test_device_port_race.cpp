// A writer blocked on a stalled device while another thread closes the port and opens
// files that take the freed descriptor numbers: the writer must see the port closed and
// never write into those files.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "AsyncFileIO_win.h"
#include "FakeDevices.h"
#include "winapi_base.h"

namespace {

using tessuro::test::Pty;

template <typename Port, typename OpenPort>
void RaceWriterAgainstClose(OpenPort open) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    char pattern[] = "/tmp/tessuro-race-XXXXXX";
    std::string dir = mkdtemp(pattern);
    Port port;
    ASSERT_TRUE(open(port, pty.SlavePath()));

    std::string data(4 << 20, 'r');
    std::atomic<int> result{1};
    std::thread writer(
        [&] { result.store(port.Write(data.data(), static_cast<int>(data.size()), 20000)); });
    // Wait until the writer has filled the device's buffers.
    struct pollfd p = {pty.Master(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    winapi::Sleep(20);

    port.CloseAndNotify();
    std::vector<int> files;
    for (int i = 0; i < 16; ++i) {
        std::string name = dir + "/f" + std::to_string(i);
        files.push_back(::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    }
    writer.join();
    EXPECT_EQ(result.load(), -1);
    for (int i = 0; i < 16; ++i) {
        struct stat st;
        ASSERT_EQ(fstat(files[i], &st), 0);
        EXPECT_EQ(st.st_size, 0) << "file " << i;
        ::close(files[i]);
    }
    std::filesystem::remove_all(dir);
}

TEST(DevicePortRace, SerialWriterRacingAClose) {
    RaceWriterAgainstClose<YbComIO_win>([](YbComIO_win& port, const std::string& path) {
        return port.Open(path.c_str(), 115200, 8, 0, 0, 0);
    });
}

TEST(DevicePortRace, ParallelWriterRacingAClose) {
    RaceWriterAgainstClose<YbLptIO_win>(
        [](YbLptIO_win& port, const std::string& path) { return port.Open(path.c_str()); });
}

}  // namespace
