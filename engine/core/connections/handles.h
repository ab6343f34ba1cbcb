/*
 * handles.h — typed handle slots: plain integers that name a compiled-side
 * pointer and a type name, for S code and compiled code alike.
 */
#ifndef VOREL_CONNECTIONS_HANDLES_H
#define VOREL_CONNECTIONS_HANDLES_H

#include "core/s_types.h"

typedef struct S_handle_slot {
  int inuse;   /* 1 while handed out */
  long type;   /* index into the type table; 0 is "handle" */
  void *data;  /* the registered pointer (not owned) */
} S_handle_slot;

S_EXPORT long Shandle_new(void);
S_EXPORT void Shandle_free(long handle);
S_EXPORT void *Shandle_getdata(long handle);
S_EXPORT void Shandle_setdata(long handle, void *data);
S_EXPORT const char *Shandle_gettype(long handle);
S_EXPORT void Shandle_settype(long handle, const char *name);
S_EXPORT long Shandle_addtype(const char *name);
S_EXPORT int Shandle_valid(long handle);
S_EXPORT int Shandle_inuse(long handle);

S_EXPORT void S_handle_new(s_int *handle);
S_EXPORT void S_handle_free(s_int *handle);
S_EXPORT void S_handle_getdata(s_int *handle, void **data);
S_EXPORT void S_handle_setdata(s_int *handle, void **data);
S_EXPORT void S_handle_gettype(s_int *handle, char **type);
S_EXPORT void S_handle_settype(s_int *handle, char **type);
S_EXPORT void S_handle_valid(s_int *handle, s_int *flag);
S_EXPORT void S_handle_inuse(s_int *handle, s_int *flag);
S_EXPORT void S_handle_dump(void);

/* The table sizes, for tests. */
S_EXPORT long Shandle_nslots(void);
S_EXPORT long Shandle_ntypes(void);

#endif
