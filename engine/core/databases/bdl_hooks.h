/*
 * bdl_hooks.h — the hooks through which an outside large-data library
 * takes part in the life of its raw blocks (blocks that begin with the
 * marker bytes "!Z9a").  The library installs them; without it they are
 * null and the engine does without.
 */
#ifndef VOREL_CORE_DATABASES_BDL_HOOKS_H
#define VOREL_CORE_DATABASES_BDL_HOOKS_H

#include "core/memory/object.h"

#ifdef __cplusplus
extern "C" {
#endif

/* (data, -1): a marked block is released; (data, 0): is it one of the
 * library's (non-zero: yes); (copy's data, 1): a marked block was copied. */
typedef long (*s_bdl_memref_hook)(void *data, long what);
typedef void *(*s_bdl_read_values_hook)(void *);

extern s_bdl_memref_hook g_bdl_memref_hook_fn;
extern s_bdl_read_values_hook g_bdl_read_values_hook_fn;

/* 1 when the large-data library has installed its hooks. */
S_EXPORT int bdl_is_enabled(void);

/* True when a raw block begins with the large-data marker bytes. */
static inline int s_bdl_marked(const void *data, long bytes) {
  const unsigned char *b = (const unsigned char *)data;
  return data && bytes >= 4 && b[0] == 0x21 && b[1] == 0x5A && b[2] == 0x39 && b[3] == 0x61;
}

#ifdef __cplusplus
}
#endif

#endif
