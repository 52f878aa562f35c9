#pragma once
// PLACEHOLDER until the network printer search lands.

#include "YbEnumerator.h"
