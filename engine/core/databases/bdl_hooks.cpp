/*
 * bdl_hooks.cpp — the hooks of the outside large-data library.
 */
#include "core/databases/bdl_hooks.h"

s_bdl_memref_hook g_bdl_memref_hook_fn = nullptr;
s_bdl_read_values_hook g_bdl_read_values_hook_fn = nullptr;

int bdl_is_enabled(void) { return g_bdl_read_values_hook_fn != nullptr; }
