/*
 * handles.cpp — typed handle slots.
 *
 * A handle is the clock's seconds at the first handle made plus a slot
 * number.  Slots are reused lowest first; the slot and type tables only
 * grow (by 10 slots and by 32 type entries).  The registry never owns the
 * pointers it holds.  A handle that names no slot is simply ignored: reads
 * give null or 0 and writes do nothing.
 */
#include "core/connections/handles.h"

#include <cstring>
#include <ctime>

#include "core/connections/newio.h"
#include "core/memory/heap.h"
#include "core/memory/append.h"
#include "core/memory/object.h"

S_handle_slot *handles = nullptr;
long nhandles = 0;
char **handle_types = nullptr;
long nhandle_types = 0;
int handle_base = 0;

namespace {

// Zeroes count slots from first on, cut at the end of the table.
void Shandle_clearslots(long first, long count) {
  if (first < 0) return;
  if (first + count > nhandles) count = nhandles - first;
  if (count > 0) std::memset(handles + first, 0, count * sizeof(S_handle_slot));
}

// Takes the lowest free slot, growing the table by 10 when none is free.
long Shandle_newslot() {
  long s = 0;
  while (s < nhandles && handles[s].inuse) s++;
  if (s == nhandles) {
    long grown = nhandles + 10;
    handles = static_cast<S_handle_slot *>(
        handles ? S_ok_realloc(handles, grown * sizeof(S_handle_slot), S_evaluator)
                : S_ok_calloc(grown, sizeof(S_handle_slot), S_evaluator));
    long old = nhandles;
    nhandles = grown;
    Shandle_clearslots(old, 10);
  }
  handles[s].inuse = 1;
  return s;
}

// Fixes the base at the clock's seconds and enters the type "handle".
void Shandle_firsttime() {
  handle_base = static_cast<int>(time(nullptr));
  Shandle_addtype("handle");
}

long Shandle_fromslot(long s) {
  if (s < 0 || s >= nhandles) return -1;
  if (handle_base == 0) Shandle_firsttime();
  return s + handle_base;
}

long Shandle_toslot(long h) {
  long s = h - handle_base;
  return handle_base != 0 && s >= 0 && s < nhandles ? s : -1;
}

}  // namespace

long Shandle_addtype(const char *name) {
  if (!name || !*name) return -1;
  long i = 0;
  for (; i < nhandle_types && handle_types[i]; i++)
    if (std::strcmp(handle_types[i], name) == 0) return i;
  if (i == nhandle_types) {
    long grown = nhandle_types + 32;
    handle_types = static_cast<char **>(
        handle_types ? S_ok_realloc(handle_types, grown * sizeof(char *), S_evaluator)
                     : S_ok_calloc(grown, sizeof(char *), S_evaluator));
    for (long k = nhandle_types; k < grown; k++) handle_types[k] = nullptr;
    nhandle_types = grown;
  }
  size_t n = std::strlen(name) + 1;  // a permanent copy, outside storage frames
  char *copy = static_cast<char *>(S_ok_calloc(n, 1, S_evaluator));
  std::memcpy(copy, name, n);
  handle_types[i] = copy;
  return i;
}

long Shandle_new(void) { return Shandle_fromslot(Shandle_newslot()); }

void Shandle_free(long h) { Shandle_clearslots(Shandle_toslot(h), 1); }

void *Shandle_getdata(long h) {
  long s = Shandle_toslot(h);
  return s < 0 ? nullptr : handles[s].data;
}

void Shandle_setdata(long h, void *data) {
  long s = Shandle_toslot(h);
  if (s >= 0) handles[s].data = data;
}

const char *Shandle_gettype(long h) {
  long s = Shandle_toslot(h);
  if (s < 0) return nullptr;
  long t = handles[s].type;
  return t >= 0 && t < nhandle_types ? handle_types[t] : nullptr;
}

void Shandle_settype(long h, const char *name) {
  long s = Shandle_toslot(h);
  if (s >= 0) handles[s].type = Shandle_addtype(name);
}

int Shandle_valid(long h) { return Shandle_toslot(h) >= 0; }

int Shandle_inuse(long h) {
  long s = Shandle_toslot(h);
  return s < 0 ? 0 : handles[s].inuse;
}

long Shandle_nslots(void) { return nhandles; }
long Shandle_ntypes(void) { return nhandle_types; }

void S_handle_new(s_int *handle) { *handle = Shandle_new(); }
void S_handle_free(s_int *handle) { Shandle_free(*handle); }
void S_handle_getdata(s_int *handle, void **data) { data[0] = Shandle_getdata(*handle); }
void S_handle_setdata(s_int *handle, void **data) { Shandle_setdata(*handle, data[0]); }

void S_handle_gettype(s_int *handle, char **type) {
  const char *t = Shandle_gettype(*handle);
  type[0] = c_s_cpy(t ? t : "handle", S_evaluator);
}

void S_handle_settype(s_int *handle, char **type) {
  Shandle_settype(*handle, type ? type[0] : nullptr);
}

void S_handle_valid(s_int *handle, s_int *flag) { *flag = Shandle_valid(*handle) ? 1 : 0; }
void S_handle_inuse(s_int *handle, s_int *flag) { *flag = Shandle_inuse(*handle) ? 1 : 0; }

void S_handle_dump(void) {
  S_newio_FILE *e = S_newio_stderr;
  S_newio_fprintf(e, "S_handle_dump: nhandle_types=%ld; handle_types=%p\n", nhandle_types,
                  static_cast<void *>(handle_types));
  for (long i = 0; i < nhandle_types; i++)
    S_newio_fprintf(e, "  handle_types[%d] = %p/\"%s\"\n", static_cast<int>(i),
                    static_cast<void *>(handle_types[i]),
                    handle_types[i] ? handle_types[i] : "<NULL>");
  S_newio_fprintf(e, "S_handle_dump: nhandles=%ld; handles=%p\n", nhandles,
                  static_cast<void *>(handles));
  for (long i = 0; i < nhandles; i++)
    S_newio_fprintf(e, "handles[%d] = { inuse=%d; type=%ld; data=%p; }\n", static_cast<int>(i),
                    handles[i].inuse, handles[i].type, handles[i].data);
  S_newio_fflush(e);
}
