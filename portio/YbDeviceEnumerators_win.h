#pragma once
// PLACEHOLDER until the device enumerators land: only what the list functions need.

#include "YbEnumerator.h"

class YbComIOEnumerator_win : public YbEnumerator {};
class YbLptIOEnumerator_win : public YbEnumerator {};
class YbUsbIOEnumerator_win : public YbEnumerator {};
class YbUsbVidPidEnumerator_win : public YbEnumerator {};
