#pragma once
// An enumerator of the tests' own: it lists the entries it was given, through the list
// rules every enumerator shares.

#include <string>
#include <utility>
#include <vector>

#include "YbEnumerator.h"

namespace tessuro::test {

class FixedEnumerator : public YbEnumerator {
public:
    explicit FixedEnumerator(std::vector<std::string> e) : entries(std::move(e)) {}
    using YbEnumerator::EnumA;
    int EnumA(char* buf, unsigned size, int* needed) override {
        YbNarrowListWriter list(buf, size);
        for (const auto& e : entries)
            list.Add(e);
        return list.Finish(needed);
    }
    std::vector<std::string> entries;
};

}  // namespace tessuro::test
