/*
 * db_mmap.cpp — mapping the data of object files into memory.
 *
 * A mapped vector's data is a private map of the pages of its file that
 * hold it: writing into it never changes the file, and the region stays
 * valid when the file is replaced (files are replaced by renaming a new
 * file over them) or removed.  Every region is checked against the size of
 * the file before it is mapped, so no page past the end is ever touched.
 */
#include "core/databases/db_mmap.h"

#include <climits>
#include <cstdio>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/builtins/mode_size.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/mmap.h"
#include "core/parse/tokens.h"

s_data_objects_struct S_data_objects = {nullptr, 0, 0, 0, nullptr, 0, 8};
const char *cur_path = nullptr;

void *db_open_mmap(long count, long size, S_newio_FILE *stream, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (!stream || count <= 0 || size <= 0 || count > LONG_MAX / size) return nullptr;
  if (!mmap_page) mem_init();
  long pos = S_newio_ftell(stream);
  if (pos < 0) return nullptr;
  if (size > 1 && pos % size) {
    if (S_data_objects.map_mode < 2) return nullptr;
    pos += size - pos % size;
    if (S_newio_fseek(stream, pos, SEEK_SET) != 0) return nullptr;
  }
  long bytes = count * size;
  struct stat st;
  int fd = S_newio_fileno(stream);
  // Only data wholly inside the file are mapped: a page past its end
  // cannot be touched.
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || pos > st.st_size ||
      bytes > st.st_size - pos)
    return nullptr;
  long in_page = pos % mmap_page;
  int prot = cur_path && access(cur_path, W_OK) != 0 ? PROT_READ : mmap_protection;
  s_mmap_struct *m = alloc_mmap(static_cast<size_t>(bytes + in_page), prot, mmap_flags, stream,
                                pos - in_page, cur_path, ev);
  S_data_objects.map = m;
  S_data_objects.offset = in_page + bytes;
  return static_cast<char *>(m->ptr) + in_page;
}

void *db_maybe_mmap(long count, long size, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (!S_data_objects.stream || count <= 0 || size <= 0 || count > LONG_MAX / size) return nullptr;
  if (count * size < mmap_threshold) return nullptr;
  if (S_data_objects.swap || S_data_objects.width != 8 || in_error_message) return nullptr;
  void *p = db_open_mmap(count, size, S_data_objects.stream, ev);
  if (p) S_data_objects.keep = 1;
  return p;
}

s_object *s_map_data(S_newio_FILE *stream, long mode, long length, const char *path, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (!stream) S_error_ev(ev, "Null file pointer given to s_map_data");
  if (mode > 20 || !s_is_atomic_mode(static_cast<int>(mode)) || mode == S_MODE_CHARACTER) {
    const char *name = mode >= 0 && mode <= S_LAST_TOKEN ? token_name(mode, ev) : nullptr;
    S_error_ev(ev, "Only atomic modes can be mapped to files, not \"%s\"", name ? name : "<unknown>");
  }
  long size = mode_size(mode);
  s_object *v = alcvec(mode, 0, ev);
  if (length == 0) return v;
  if (length < 0) S_error_ev(ev, "Invalid length (%ld)", length);
  // The map owns a stream of its own over the same open file, so closing
  // the caller's stream leaves the map intact and the map's last release
  // closes only its own.
  long pos = S_newio_ftell(stream);
  int fd = S_newio_fileno(stream);
  int own_fd = fd >= 0 && pos >= 0 ? dup(fd) : -1;
  S_newio_FILE *own = own_fd >= 0 ? S_newio_fdopen(own_fd, "r") : nullptr;
  if (own_fd >= 0 && !own) close(own_fd);
  if (own && S_newio_fseek(own, pos, SEEK_SET) != 0) {
    S_newio_fclose(own);
    own = nullptr;
  }
  s_data_objects_struct saved = S_data_objects;
  const char *saved_path = cur_path;
  cur_path = path;
  void *p = nullptr;
  s_mmap_struct *m = nullptr;
  try {
    p = own ? db_open_mmap(length, size, own, ev) : nullptr;
    m = S_data_objects.map;
  } catch (...) {
    S_data_objects = saved;
    cur_path = saved_path;
    if (own) S_newio_fclose(own);
    throw;
  }
  S_data_objects = saved;
  cur_path = saved_path;
  if (!p) {
    if (own) S_newio_fclose(own);
    const char *name = token_name(mode, ev);
    S_error_ev(ev, "internal error: failed to map to file (mode \"%s\", length %ld)", name ? name : "", length);
  }
  v->value.Long = static_cast<s_int *>(p);
  v->map = m;
  v->nalloc = length;
  v->length = length;
  return v;
}
