/*
 * Replaces the whole-seconds source with one shared counter that the test moves on by hand.
 * Constructing a FakeSeconds resets the counter to 1000, and destroying it removes the source.
 */
#include "ScriptedPort.h"

#include <atomic>

#include "winapi_base.h"

namespace tessuro::test {

namespace {
std::atomic<std::uint64_t> g_fakeNow{1000};
std::uint64_t FakeNow() {
    return g_fakeNow.load();
}
}  // namespace

FakeSeconds::FakeSeconds() {
    g_fakeNow.store(1000);
    winapi::SetWholeSecondsSource(&FakeNow);
}
FakeSeconds::~FakeSeconds() {
    winapi::SetWholeSecondsSource(nullptr);
}
void FakeSeconds::Advance(std::uint64_t seconds) {
    g_fakeNow.fetch_add(seconds);
}
std::uint64_t FakeSeconds::Now() const {
    return g_fakeNow.load();
}

}  // namespace tessuro::test
