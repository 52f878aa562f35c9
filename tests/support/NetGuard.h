#pragma once

#include <string>

namespace tessuro::test {

// Interfaces that a test creates for itself carry this prefix (veth pairs and the like).
constexpr const char* kTestInterfacePrefix = "ybt";

// True when the process runs in a network namespace of its own: no interface but the
// loopback and the ones a test made. Tests that could send beyond loopback skip otherwise,
// so running a test binary by hand on a real machine never reaches its network.
bool InPrivateNetwork(std::string* why = nullptr);

}  // namespace tessuro::test

// Skips the current test unless it runs in a private network namespace.
#define TESSURO_REQUIRE_PRIVATE_NETWORK()                                  \
    do {                                                                   \
        std::string why_;                                                  \
        if (!::tessuro::test::InPrivateNetwork(&why_))                     \
            GTEST_SKIP() << "not in a private network namespace (" << why_ \
                         << "); run the tests through scripts/test.sh";    \
    } while (0)
