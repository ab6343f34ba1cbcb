/*
 * signalled.cpp — the device layer's answer to an interrupt or an error.
 *
 * The error unwinding calls gr_signalled so that a picture half drawn when
 * the error came is abandoned.  While no graphics device is open there is
 * nothing to tell and nothing to reset.
 */
#include "graphics/device/signalled.h"

void gr_signalled(void) {
  /* No device table exists yet: no device can be current, so nothing to do. */
}
