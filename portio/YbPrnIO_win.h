#pragma once
// PLACEHOLDER until the spooler port lands: only what the port context needs.

#include "YbEnumerator.h"
#include "YbThreadIO.h"

class YbPrnIO_win : public virtual YbThreadIO {};
class YbPrnIOEnumerator_win : public YbEnumerator {};
