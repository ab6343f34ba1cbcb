/*
 * mode_size.cpp — the element width of each mode.
 *
 * The function itself is inline in mode_size.h, so the allocator's hot
 * calls need no call at all; this file makes sure the library still holds
 * an out-of-line copy under its name, for callers that find it by name.
 */
#include "core/builtins/mode_size.h"

namespace {
[[maybe_unused]] __attribute__((used)) long (*const keep_mode_size)(long) = &mode_size;
}  // namespace
