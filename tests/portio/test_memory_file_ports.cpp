// The memory sink and the file port.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "YbFileIO.h"
#include "YbMemoryIO.h"

namespace {

// With a capacity of 10, a third 4-byte write would reach 12, so it is refused whole and the
// length stays 8; a 2-byte write then fills the block exactly.
TEST(MemoryIO, WritesAreTakenWholeOrNotAtAll) {
    YbMemoryIO m;
    ASSERT_TRUE(m.Create(10));
    EXPECT_EQ(m.Write("aaaa", 4, 0), 4);
    EXPECT_EQ(m.Write("bbbb", 4, 0), 4);
    EXPECT_EQ(m.Write("cccc", 4, 0), YbErrPortClosed);
    EXPECT_EQ(m.GetLength(), 8);
    EXPECT_EQ(m.Write("dd", 2, 0), 2);
    EXPECT_EQ(m.GetLength(), 10);
    EXPECT_EQ(std::string(m.GetBuffer(), 10), "aaaabbbbdd");
    // An empty write is accepted and returns 0.
    EXPECT_EQ(m.Write("", 0, 0), 0);
    EXPECT_EQ(m.RawWrite("x", -1, 0), YbErrPortClosed);  // never wraps the capacity sum
    EXPECT_EQ(m.GetLength(), 10);
    m.Close();
}

// The name is read as a decimal capacity; zero, negative, non-numeric, overlong and null names are
// refused, and with "4096" exactly 4096 bytes fit and one more is refused.
TEST(MemoryIO, OpenReadsADecimalCapacity) {
    struct Case {
        const char* name;
        bool ok;
    };
    for (Case c : {Case{"4096", true}, Case{"0", false}, Case{"-5", false}, Case{"abc", false},
                   Case{"99999999999", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        YbMemoryIO m;
        EXPECT_EQ(m.Open(c.name), c.ok);
        EXPECT_EQ(m.IsOpened(), c.ok);
        if (c.ok) {
            std::string big(4096, 'z');
            EXPECT_EQ(m.Write(big.data(), 4096, 0), 4096);
            EXPECT_EQ(m.Write("z", 1, 0), YbErrPortClosed);
        }
        m.Close();
    }
    YbMemoryIO w;
    EXPECT_TRUE(w.Open(u"16"));  // the wide form converts and forwards
    w.Close();
}

// Reset empties the sink but keeps the same block and leaves it open.
TEST(MemoryIO, ResetKeepsTheBlockAndCloseFreesIt) {
    YbMemoryIO m;
    ASSERT_TRUE(m.Create(8));
    const char* block = m.GetBuffer();
    m.Write("abc", 3, 0);
    m.Reset();
    EXPECT_EQ(m.GetLength(), 0);
    EXPECT_EQ(m.GetBuffer(), block);
    EXPECT_TRUE(m.IsOpened());
    EXPECT_TRUE(m.Create(0));   // 0 allocates nothing and reports the existing block
    EXPECT_TRUE(m.Create(16));  // a second block replaces the first (the sanitizer sees leaks)
    m.Close();
    // After Close the buffer is null, the length is 0, writes are refused, and Create(0) fails
    // because there is no block to report.
    EXPECT_EQ(m.GetBuffer(), nullptr);
    EXPECT_EQ(m.GetLength(), 0);
    EXPECT_EQ(m.Write("a", 1, 0), YbErrPortClosed);
    EXPECT_FALSE(m.Create(0));
}

// Both ports open for writing, yet Read, ReadExact and Query are refused with YbErrPortClosed.
TEST(MemoryAndFileIO, ReadsAreRefused) {
    YbMemoryIO m;
    ASSERT_TRUE(m.Create(8));
    YbFileIO f;
    ASSERT_TRUE(f.Create("/dev/null"));
    char buf[4];
    for (YbIO* p : {static_cast<YbIO*>(&m), static_cast<YbIO*>(&f)}) {
        EXPECT_EQ(p->Read(buf, 4, 100), YbErrPortClosed);
        EXPECT_EQ(p->ReadExact(buf, 4, 100), YbErrPortClosed);
        EXPECT_EQ(p->Query("q", 1, 100), YbErrPortClosed);
    }
    m.Close();
    f.Close();
}

class FileIOTest : public ::testing::Test {
protected:
    // A unique temporary file is made and given "old contents", so truncation and appending can be
    // told apart.
    void SetUp() override {
        char tmpl[] = "/tmp/tessuro-file-XXXXXX";
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path = tmpl;
        std::ofstream(path) << "old contents";
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string Contents() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string path;
};

// Append keeps what the file held, Create truncates it, and Open behaves as Create.
TEST_F(FileIOTest, CreateTruncatesAndAppendKeeps) {
    YbFileIO f;
    ASSERT_TRUE(f.Append(path.c_str()));
    EXPECT_EQ(f.Write("+more", 5, 0), 5);
    EXPECT_EQ(Contents(), "old contents+more");  // written through at once
    f.Close();
    ASSERT_TRUE(f.Create(std::string(path)));
    EXPECT_EQ(Contents(), "");
    EXPECT_EQ(f.Write("new", 3, 0), 3);
    f.Close();
    EXPECT_FALSE(f.IsOpened());
    EXPECT_EQ(Contents(), "new");
    ASSERT_TRUE(f.Open(path.c_str()));  // Open is Create
    f.Close();
    EXPECT_EQ(Contents(), "");
}

// /dev/full refuses writes with ENOSPC, so the port reports fewer than the 6 bytes asked for.
TEST(FileIO, AFullDiskIsAShortWrite) {
    YbFileIO f;
    ASSERT_TRUE(f.Create("/dev/full"));
    EXPECT_LT(f.Write("abcdef", 6, 0), 6);
    f.Close();
}

// Null names in either form and a path in a folder that does not exist all fail, and the port
// stays closed.
TEST(FileIO, MissingTextsAndUnopenablePathsFail) {
    YbFileIO f;
    EXPECT_FALSE(f.Create(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(f.Append(static_cast<const char16_t*>(nullptr)));
    EXPECT_FALSE(f.Create("/nonexistent-dir/x.bin"));
    EXPECT_FALSE(f.IsOpened());
    EXPECT_EQ(f.Write("a", 1, 0), YbErrPortClosed);
}

}  // namespace
