#pragma once
// The lists of serial ports, parallel ports, USB printer-class device paths and the
// vendor/product ids of those printers.

#include <string>
#include <vector>

#include "YbEnumerator.h"

class YbComIOEnumerator : public YbEnumerator {};
class YbLptIOEnumerator : public YbEnumerator {};
class YbUsbIOEnumerator : public YbEnumerator {};

struct YbVidPidFilterPair {
    int vendorId;
    int productId;
};

// A filter pair member outside 0 to 65534 (negative, or 65535 and above) matches any id.
class YbUsbVidPidEnumerator : public YbEnumerator {
public:
    // No filter: every device is listed.
    YbUsbVidPidEnumerator();
    // A device is listed when at least one of the count pairs matches it; no pairs is no
    // filter.
    YbUsbVidPidEnumerator(const YbVidPidFilterPair* pairs, int count);

protected:
    int filterCount = 0;
    std::vector<YbVidPidFilterPair> filterPairs;
};

// The serial ports of the ports class, as device paths ("/dev/ttyUSB0").
class YbComIOEnumerator_win : public YbComIOEnumerator {
public:
    using YbEnumerator::EnumA;
    int EnumA(char* buf, unsigned size, int* needed) override;
};

// The parallel ports of the ports class, as device paths ("/dev/lp0").
class YbLptIOEnumerator_win : public YbLptIOEnumerator {
public:
    using YbEnumerator::EnumA;
    int EnumA(char* buf, unsigned size, int* needed) override;
};

// The device paths of the present USB printer-class interfaces.
class YbUsbIOEnumerator_win : public YbUsbIOEnumerator {
public:
    using YbEnumerator::EnumA;
    int EnumA(char* buf, unsigned size, int* needed) override;
};

// "VID:0x%04X,PID:0x%04X" of every listed USB printer path that spells both ids.
class YbUsbVidPidEnumerator_win : public YbUsbVidPidEnumerator {
public:
    using YbEnumerator::EnumA;
    using YbUsbVidPidEnumerator::YbUsbVidPidEnumerator;
    int EnumA(char* buf, unsigned size, int* needed) override;

    // Whether one filter pair matches the id field of a device path.
    static bool PairMatches(const YbVidPidFilterPair& pair, const char* path);
};

// The port of a friendly name "... (<marker>...)": the text from after the "(" of the
// last occurrence of the marker (which begins with "(") up to the first ")" after it,
// when at least one character follows the marker and no "(" follows that ")". False
// otherwise. The port is what we append to a description the device may have chosen.
bool YbPortFromFriendlyName(const char* friendlyName, const std::string& marker, std::string* port);
// The id field of a USB printer path, "vid_xxxx&pid_xxxx": from the "vid_" of its first
// "#vid_" up to the next '#' (after which comes the device's serial number, which may spell
// anything) or the end. Empty when the path has none.
std::string YbUsbIdField(const char* path);
// The markers of the two kinds: "(" followed by the device path of "tty" and of "lp".
std::string YbSerialPortMarker();
std::string YbParallelPortMarker();
