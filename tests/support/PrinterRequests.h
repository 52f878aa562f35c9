#pragma once
// What a scripted fake printer reacts to and how: the query requests it listens for, and
// reactions (a reply after a delay, a failing read, the loss of the line) to a request.

#include <string>
#include <utility>

#include "HexBytes.h"

namespace tessuro::test {

struct Reaction {
    enum Kind { Send, FailRead, LoseDevice };
    std::string on;      // the request that triggers it
    std::string reply;   // what the printer sends back
    unsigned after = 0;  // delay: seconds or milliseconds, as the printer counts time
    int times = 1;       // triggering requests it answers; -1 every one
    Kind kind = Send;
    int skip = 0;  // triggering requests it lets pass before it answers

    Reaction Skip(int n) && {
        skip = n;
        return std::move(*this);
    }

    static Reaction Reply(std::string on, std::string reply, unsigned after = 0) {
        return Reaction{std::move(on), std::move(reply), after, 1, Send, 0};
    }
    // The next read of the port fails.
    static Reaction Fail(std::string on, unsigned after = 0) {
        return Reaction{std::move(on), std::string(), after, 1, FailRead, 0};
    }
    // The device goes away (a printer on a real line hangs up).
    static Reaction Lose(std::string on, unsigned after = 0) {
        return Reaction{std::move(on), std::string(), after, 1, LoseDevice, 0};
    }
};

// The requests the printer listens for.
inline std::string TicketRequest(unsigned index) {
    std::string r = Hex("1D 28 48 06 00 30 30");
    for (int i = 0; i < 4; ++i)
        r.push_back(static_cast<char>((index >> (8 * i)) & 0xFF));
    return r;
}
inline const std::string kStatusPoll = Hex("10 04 01");
inline const std::string kStatusRequest = Hex("10 04 01 10 04 02 10 04 03 10 04 04");
inline const std::string kBufferEmptyRequest = Hex("1D 72 01");
inline const std::string kMakerRequest = Hex("1D 49 42");

}  // namespace tessuro::test
