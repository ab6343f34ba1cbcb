// The conversion library's interface as the file node uses it.
#pragma once

#include "dataconv.h"

// Room for a sheet name from the library: its name limit, and never less
// than the 512 bytes sheet names were always given.
constexpr int kDcvMaxPageName = DCV_MAX_NAME > 512 ? DCV_MAX_NAME : 512;
