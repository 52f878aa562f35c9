// The API frame on memory handles: open, write, read back, close, a full table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "YbApi.h"
#include "YbHandleTable.h"

namespace {

TEST(ApiFrameSmoke, MemoryHandleCapturesWrites) {
    YbHandle h = YbPort_OpenMemory(16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(YbPort_Write(h, "abc", 3, 1000), 3);
    EXPECT_EQ(YbPort_GetMemoryLength(h), 3);
    EXPECT_EQ(std::string(YbPort_GetMemoryBuffer(h), 3), "abc");
    YbPort_ResetMemory(h);
    EXPECT_EQ(YbPortGetMemoryLength(h), 0);  // the second name runs the same code
    char buf[4];
    // A memory handle gives YbErrPortClosed for a read, and also for a write with a null buffer or
    // a negative length, while it is still open.
    EXPECT_EQ(YbPort_Read(h, buf, 4, 100), YbErrPortClosed);
    EXPECT_EQ(YbPort_Write(h, nullptr, 3, 100), YbErrPortClosed);
    EXPECT_EQ(YbPort_Write(h, "x", -1, 100), YbErrPortClosed);
    YbPort_Close(h);
    EXPECT_EQ(YbPort_Write(h, "abc", 3, 1000), YbErrPortClosed);  // refused after close
    // The close gave back the handle's only reference, so nothing stays registered.
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

TEST(ApiFrameSmoke, TableHoldsOneHundredHandles) {
    std::vector<YbHandle> handles;
    for (int i = 0; i < 100; ++i) {
        YbHandle h = YbPort_OpenMemory(8);
        ASSERT_NE(h, nullptr);
        handles.push_back(h);
    }
    // With all 100 entries taken, the 101st open gives null instead of a handle.
    EXPECT_EQ(YbPort_OpenMemory(8), nullptr);
    YbPort_Close(handles[42]);
    // Closing one handle frees its entry, so the next open succeeds again.
    handles[42] = YbPort_OpenMemory(8);
    EXPECT_NE(handles[42], nullptr);
    for (YbHandle h : handles)
        YbPort_Close(h);
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

struct NestedClose {
    YbHandle handle;
    int calls = 0;
    static void OnClosed(void* user) {
        auto* self = static_cast<NestedClose*>(user);
        ++self->calls;
        // This second close of the same handle runs while the first is still in progress; the test
        // expects it to return without a second callback.
        YbPort_Close(self->handle);  // the window's closed callback leads here
    }
};

TEST(ApiFrameSmoke, CloseFromInsideTheClosedCallback) {
    NestedClose nested{YbPort_OpenMemory(8)};
    ASSERT_NE(nested.handle, nullptr);
    EXPECT_EQ(YbPort_SetClosedCallback(nested.handle, &NestedClose::OnClosed, &nested), 1);
    YbPort_Close(nested.handle);
    // The callback ran only once, although it closed the handle again.
    EXPECT_EQ(nested.calls, 1);
    EXPECT_EQ(YbHandleTable::Instance().Used(), 0);
}

}  // namespace
