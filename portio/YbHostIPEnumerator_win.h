#pragma once
// This machine's own IPv4 addresses, the local ends the network printer search runs on.

#include "YbEnumerator.h"

class YbHostIPEnumerator : public YbEnumerator {};

// Dotted addresses of the interfaces that are up and not loopback, in the kernel's order.
class YbHostIPEnumerator_win : public YbHostIPEnumerator {
public:
    using YbEnumerator::EnumA;
    int EnumA(char* buf, unsigned size, int* needed) override;
};
