// The conversion library's interface as the file node uses it.  The
// worksheet, SAS-style and Gauss-form calls belong to format modules that a
// build of the library may lack: they are declared weak, so the node finds
// them when the library has them and reports the missing call when not.
#pragma once

#include "dataconv.h"

extern "C" {
int DCV_SetWksReadMode(int h, int mode) __attribute__((weak));
int DCV_SetWksRange(int h, int firstRow, int firstCol, int lastRow, int lastCol) __attribute__((weak));
int DCV_SetWksNameRow(int h, int mode, int row) __attribute__((weak));
int DCV_SetWksPage(int h, int page) __attribute__((weak));
int DCV_GetWksNPages(int h) __attribute__((weak));
int DCV_GetWksPageName(int h, int page, char *buf) __attribute__((weak));
int DCV_SetSasStyle(int h, int flags) __attribute__((weak));
int DCV_SetGauss96(int h, int on) __attribute__((weak));
}

// Room for a sheet name from the library: its name limit, and never less
// than the 512 bytes sheet names were always given.
constexpr int kDcvMaxPageName = DCV_MAX_NAME > 512 ? DCV_MAX_NAME : 512;
