/*
 * signalled.h — what the device layer does after an interrupt or error.
 */
#ifndef VOREL_GRAPHICS_DEVICE_SIGNALLED_H
#define VOREL_GRAPHICS_DEVICE_SIGNALLED_H

#include "core/s_types.h"

/* After an interrupt or error while drawing: tells the current device and
 * resets the graphics state and the picture in progress. */
S_EXPORT void gr_signalled(void);

#endif
