// The list rules shared by every enumerator, on an enumerator of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FixedEnumerator.h"
#include "YbEnumerator.h"

namespace {

using tessuro::test::FixedEnumerator;

// Splits count NUL-terminated entries from the start of buf.
std::vector<std::u16string> WideEntries(const char16_t* buf, int count) {
    std::vector<std::u16string> out;
    for (int i = 0; i < count; ++i) {
        std::u16string s(buf);
        buf += s.size() + 1;
        out.push_back(s);
    }
    return out;
}

// Each of "COM1" and "COM3" needs (4 + 2) * 2 = 12 bytes, so needed is 24 at every size: 10 bytes
// hold nothing, 12 bytes hold COM1 and the closing unit.
TEST(Enumerator, WideListByteCounts) {
    FixedEnumerator two({"COM1", "COM3"});
    struct Case {
        unsigned size;
        int count;
    };
    for (Case c : {Case{8192, 2}, Case{10, 0}, Case{12, 1}}) {
        SCOPED_TRACE(c.size);
        std::vector<char16_t> buf(4096, 0x7777);
        int needed = -1;
        EXPECT_EQ(two.EnumW(buf.data(), c.size, &needed), c.count);
        EXPECT_EQ(needed, 24);
        if (c.count == 0) {
            EXPECT_EQ(buf[0], 0x7777);  // untouched, closing unit included
        } else {
            auto entries = WideEntries(buf.data(), c.count);
            EXPECT_EQ(entries[0], u"COM1");
            if (c.count == 2) {
                EXPECT_EQ(entries[1], u"COM3");
            }
            // The closing zero unit follows the last entry written.
            EXPECT_EQ(buf[5 * c.count], 0);
            EXPECT_EQ(buf[5 * c.count + 1], 0x7777);
        }
    }
}

TEST(Enumerator, NarrowListByteCounts) {
    FixedEnumerator two({"COM1", "COM3"});
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    int needed = -1;
    EXPECT_EQ(two.EnumA(buf, 6, &needed), 1);  // COM1 fits exactly, COM3 is skipped
    EXPECT_EQ(needed, 12);
    // The bytes are COM1, its NUL and the closing NUL.
    EXPECT_EQ(std::memcmp(buf, "COM1\0\0", 6), 0);
    EXPECT_EQ(buf[6], 'x');

    // A null buffer of size 0 writes nothing and reports the room needed.
    EXPECT_EQ(two.EnumA(static_cast<char*>(nullptr), 0, &needed), 0);
    EXPECT_EQ(needed, 12);
    unsigned char ubuf[16];
    EXPECT_EQ(two.EnumA(ubuf, 16, nullptr), 2);  // the second form
}

// The 17-character entry needs 19 bytes and cannot fit in 8, so it is skipped; "b" needs 3 and is
// written; needed is 19 + 3 = 22.
TEST(Enumerator, LongEntriesAreSkippedAndStillCounted) {
    FixedEnumerator e({"a-very-long-entry", "b"});
    char buf[8] = {};
    int needed = 0;
    EXPECT_EQ(e.EnumA(buf, sizeof buf, &needed), 1);
    EXPECT_STREQ(buf, "b");
    EXPECT_EQ(needed, 17 + 2 + 1 + 2);
}

TEST(Enumerator, EmptyListsLeaveTheBufferAlone) {
    FixedEnumerator none({});
    char16_t buf[4] = {0x7777, 0x7777, 0x7777, 0x7777};
    int needed = -1;
    EXPECT_EQ(none.EnumW(buf, sizeof buf, &needed), 0);
    EXPECT_EQ(needed, 0);
    EXPECT_EQ(buf[0], 0x7777);
    // The base enumerator lists nothing and reports 0 needed.
    YbEnumerator base;
    EXPECT_EQ(base.EnumW(buf, sizeof buf, &needed), 0);
    EXPECT_EQ(needed, 0);
}

TEST(Enumerator, WideListOfFourVidPidEntriesIn200Bytes) {
    FixedEnumerator five({"VID:0x0483,PID:0x5720", "VID:0x0483,PID:0x5721", "VID:0x0483,PID:0x5722",
                          "VID:0x0483,PID:0x5723", "VID:0x0483,PID:0x5724"});
    std::vector<char16_t> buf(100, 0);
    int needed = 0;
    EXPECT_EQ(five.EnumW(buf.data(), 200, &needed), 4);  // 46 bytes of room each, 44 used
    EXPECT_EQ(needed, 5 * 46);
}

}  // namespace
