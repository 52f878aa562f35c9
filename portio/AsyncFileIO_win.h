#pragma once
// The four device ports that reach their device through an overlapped file handle:
// serial, USB printer class, USB printer chosen by vendor and product id, and parallel.

#include "AsyncFileIOBase_win.h"
#include "YbComIO_win.h"
#include "YbUsbIO_win.h"
