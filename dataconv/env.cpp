// Conversion environments, messages and memory pools.
#include <cstdarg>
#include <cstdlib>
#include <new>

#include "dbglue.h"

namespace dcv {

// The environments by handle; get_handle_to_td reads them inline.
td **env_handles = nullptr;
int env_handles_n = 0;

namespace {
td **&env = env_handles;
int &env_max_allocated = env_handles_n;
int handles_open = 0;
int env_realloc_lock = 0;
size_t huge_total = 0;
}  // namespace

int env_table_size() { return env_max_allocated; }

int td_to_handle(td *t) {
  if (!t || !env) return -1;
  for (int i = 0; i < env_max_allocated; i++)
    if (env[i] == t) return i;
  return -1;
}

[[noreturn]] void Put_err(td *t, const char *format, const char *text) {
  if (!text) {
    snprintf(t->msg_buf, sizeof t->msg_buf, "%s", format);
  } else if (strchr(format, '%')) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(t->msg_buf, sizeof t->msg_buf, format, text);
#pragma GCC diagnostic pop
  } else {
    snprintf(t->msg_buf, sizeof t->msg_buf, "%s%s", format, text);
  }
  t->err_flag = 1;
  t->msg = t->msg_buf;
  throw Jump{};
}

[[noreturn]] void put_err_ext(td *t, const char *format, ...) {
  char work[4096];
  va_list ap;
  va_start(ap, format);
  vsnprintf(work, sizeof work, format, ap);
  va_end(ap);
  memset(t->msg_buf, 0, sizeof t->msg_buf);
  memcpy(t->msg_buf, work, strnlen(work, sizeof t->msg_buf - 1));
  t->err_flag = 1;
  t->msg = t->msg_buf;
  throw Jump{};
}

void set_msg(td *t, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vsnprintf(t->msg_buf, sizeof t->msg_buf, format, ap);
  va_end(ap);
  t->msg = t->msg_buf;
}

int record_cut(td *t, const char *kind, const char *path) {
  set_msg(t, "Error reading %s file %s: the file ends part way through record %lld", kind,
          path ? path : t->in_path.c_str(),
          static_cast<long long>(t->fp.n_read) + 1);
  return -2;
}

void info_msg(td *t, uint32_t cls, const char *prefix, const char *text) {
  if (!t->info_fn || !(t->info_on & 1) || !(t->info_mask & cls)) return;
  std::string s = std::string(prefix) + text;
  t->info_fn(1, s.c_str(), 0, t->info_user);
}

// ---------------------------------------------------------------- pools
struct pmp {
  void *first_block;
  void *cur_block;
  int used;
  void **first_page;
  void **cur_page;
  int count;
  int threshold;
  bool last_large;
};

static constexpr int BLOCK = 4104, ROOM = 4096, PAGE_SLOTS = 1024;

pmp *pmp_create(int threshold) {
  pmp *p = static_cast<pmp *>(calloc(1, sizeof(pmp)));
  if (!p) return nullptr;
  p->first_block = calloc(1, BLOCK);
  p->first_page = static_cast<void **>(calloc(PAGE_SLOTS, sizeof(void *)));
  if (!p->first_block || !p->first_page) {
    free(p->first_block);
    free(p->first_page);
    free(p);
    return nullptr;
  }
  p->cur_block = p->first_block;
  p->used = 8;
  p->cur_page = p->first_page;
  p->threshold = threshold;
  return p;
}

void *pmp_alloc(pmp *p, size_t size, int position) {
  if (position >= 0 && size < static_cast<size_t>(p->threshold)) {
    char *r;
    if (p->used + static_cast<int>(size) > ROOM - 1) {
      void *nb = calloc(1, BLOCK);
      if (!nb) return nullptr;
      *static_cast<void **>(p->cur_block) = nb;
      p->cur_block = nb;
      r = static_cast<char *>(nb) + 8;
      p->used = 8 + static_cast<int>(size);
    } else {
      r = static_cast<char *>(p->cur_block) + p->used;
      p->used += static_cast<int>(size);
    }
    p->used = (p->used + 7) & ~7;
    p->last_large = false;
    return r;
  }
  if (p->count == PAGE_SLOTS - 1) {
    void **np = static_cast<void **>(calloc(PAGE_SLOTS, sizeof(void *)));
    if (!np) return nullptr;
    p->cur_page[0] = np;
    p->cur_page = np;
    p->count = 0;
  }
  void *b = calloc(1, size ? size : 1);
  if (!b) return nullptr;
  p->cur_page[p->count + 1] = b;
  p->count++;
  p->last_large = true;
  return b;
}

void pmp_close(pmp *p) {
  if (!p) return;
  void *b = p->first_block;
  while (b) {
    void *n = *static_cast<void **>(b);
    free(b);
    b = n;
  }
  void **pg = p->first_page;
  while (pg) {
    for (int i = 1; i < PAGE_SLOTS && pg[i]; i++) free(pg[i]);
    void **n = static_cast<void **>(pg[0]);
    free(pg);
    pg = n;
  }
  free(p);
}

pmp_stats pmp_info(const pmp *p) { return {p->used, p->count, p->last_large}; }

int Tpool_init(td *t) {
  if (!t->fp.tpool) t->fp.tpool = pmp_create(255);
  return t->fp.tpool ? 0 : -1;
}
int Dpool_init(td *t) {
  if (!t->fp.dpool) t->fp.dpool = pmp_create(568);
  return t->fp.dpool ? 0 : -1;
}

void *Pool_alloc(td *t, size_t size, int zero, int position) {
  if (Tpool_init(t) < 0) put_err_ext(t, "Out of memory at position %d", position);
  void *r = pmp_alloc(t->fp.tpool, size, position);
  if (!r) put_err_ext(t, "Out of memory at position %d", position);
  if (zero) memset(r, 0, size);
  return r;
}

char *Pool_strdup(td *t, const char *text) {
  if (!text) return nullptr;
  size_t n = strlen(text);
  char *r = static_cast<char *>(Pool_alloc(t, n + 1, 0, 1));
  memcpy(r, text, n + 1);
  return r;
}

dict_var *Dpool_alloc(td *t) {
  if (Dpool_init(t) < 0) Put_err(t, "Out of memory at position %s", "2");
  void *r = pmp_alloc(t->fp.dpool, sizeof(dict_var), 2);
  if (!r) Put_err(t, "Out of memory at position %s", "2");
  memset(r, 0, sizeof(dict_var));
  return static_cast<dict_var *>(r);
}

void Pool_close(td *t) {
  pmp_close(t->fp.tpool);
  pmp_close(t->fp.dpool);
  t->fp.tpool = t->fp.dpool = nullptr;
  huge_total = 0;
}

void *Huge_Alloc(td *t, size_t size) {
  void *r = calloc(1, size ? size : 8);
  if (!r) {
    char text[96];
    snprintf(text, sizeof text, "total %ld - this one %ld", static_cast<long>(huge_total),
             static_cast<long>(size));
    Put_err(t, "Out of memory in huge_alloc - %s", text);
  }
  huge_total += size;
  return r;
}

// The month, day and half-day names: the environment's own where set, the
// built-in ones elsewhere; made again only after set_date_fmt changed one.
const char *const *date_names(td *t) {
  if (!t->date_name_ptrs_ready) {
    for (int i = 0; i < 40; i++)
      t->date_name_ptrs[i] =
          t->date_names[i].empty() ? builtin_date_names[i] : t->date_names[i].c_str();
    t->date_name_ptrs_ready = true;
  }
  return t->date_name_ptrs;
}

}  // namespace dcv

using namespace dcv;

extern "C" {

DCV_API int DCV_OpenEnvironment(void) {
  if (env_realloc_lock) return -2;
  if (!env) {
    env = static_cast<td **>(calloc(255, sizeof(td *)));
    if (!env) return -1;
    env_max_allocated = 255;
  }
  for (;;) {
    for (int i = 0; i < env_max_allocated; i++) {
      if (env[i]) continue;
      td *t = new (std::nothrow) td();
      if (!t) return -2;
      t->vlib = new (std::nothrow) mf_library();
      if (!t->vlib || init_virt_lib(4096, 32, 0, t->vlib) != 0) {
        delete t->vlib;
        delete t;
        return -3;
      }
      t->opt_val[96 - 48] = 1;
      init_ascii_opt(t);
      env[i] = t;
      handles_open++;
      return i;
    }
    env_realloc_lock = 1;
    int n = env_max_allocated + 255;
    td **ne = static_cast<td **>(calloc(n, sizeof(td *)));
    if (!ne) {
      env_realloc_lock = 0;
      return -2;
    }
    memcpy(ne, env, sizeof(td *) * env_max_allocated);
    free(env);
    env = ne;
    env_max_allocated = n;
    env_realloc_lock = 0;
  }
}

DCV_API int DCV_CloseEnvironment(int h) {
  if (env_realloc_lock) return -2;
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  // A pair left open is released here rather than leaked.  Its output was
  // never finished (the client finishes a pair with DCV_CloseFiles), so it
  // is an incomplete file: removed, and a file it was to replace kept.
  try {
    output_stage_scope outputs(&t->fp.stage);
    if (t->fp.out_open && t->fp.mode != 1) t->fp.transfer_failed = true;
    close_files(t);
  } catch (const Jump &) {
  }
  for (int i = 0; i < 64; i++)
    if (t->opt_is_str[i]) free(t->opt_str[i]);
  db_free(t, 1);
  db_free(t, 2);
  de_inint_virt_lib(t->vlib);
  delete t->vlib;
  delete t;
  env[h] = nullptr;
  if (--handles_open == 0) {
    free(env);
    env = nullptr;
    env_max_allocated = 0;
  }
  return 0;
}

DCV_API const char *DCV_GetErrorMsg(int h) {
  td *t = get_handle_to_td(h);
  if (!t) return "";
  return t->msg ? t->msg : "";
}

DCV_API int DCV_CopyErrorMsg(int h, char *buf) {
  td *t = get_handle_to_td(h);
  if (!t || !buf) return -1;
  const char *m = t->msg ? t->msg : "";
  size_t n = strnlen(m, DCV_MAX_ERRMSG - 1);
  memcpy(buf, m, n);
  buf[n] = 0;
  return static_cast<int>(n);
}

DCV_API int DCV_SetInfoCallback(int h, int on, const uint64_t *words, int, int64_t user,
                                dcv_info_fn fn) {
  if (h < 0 || h >= env_max_allocated) return -2;
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  t->info_user = 0;
  t->info_on = 0;
  t->info_fn = nullptr;
  if (!fn) return -3;
  if (!words) return -4;
  t->info_fn = fn;
  t->formats_go_on = static_cast<int>(words[0] & 0xffffffffu);
  t->catalog_go_on = static_cast<int>(words[0] >> 32);
  t->info_mask = static_cast<uint32_t>(words[1] & 0xffffffffu);
  t->info_mask_set = static_cast<int>(words[1] >> 32);
  t->info_on = on;
  t->info_user = user;
  return 0;
}

DCV_API int DCV_SetCallbackFunc(int h, int mask, int64_t user, dcv_query_fn fn) {
  td *t = get_handle_to_td(h);
  if (!t || !fn) return -1;
  t->query_fn = fn;
  t->query_user = user;
  t->query_mask = mask;
  return 0;
}

DCV_API int DCV_SetWindowHandle(int h, int value) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  t->window_handle = value;
  return 0;
}

DCV_API const char *DCV_GetDLLVersion(void) { return "1.0.0.1"; }

DCV_API void *dcvi_calloc(size_t count, size_t size) { return calloc(count, size); }
DCV_API void dcvi_free(void *p) { free(p); }

}  // extern "C"

extern "C" {

DCV_API void *dcvi_Pool_alloc(void *env, size_t size, int zero, int position) {
  td *t = static_cast<td *>(env);
  if (td_to_handle(t) < 0) return nullptr;
  try {
    return Pool_alloc(t, size, zero, position);
  } catch (const Jump &) {
    return nullptr;
  }
}

DCV_API void *dcvi_add_new_var(void *env, void *previous) {
  td *t = static_cast<td *>(env);
  if (td_to_handle(t) < 0) return nullptr;
  try {
    return add_new_var(t, static_cast<dict_var *>(previous));
  } catch (const Jump &) {
    return nullptr;
  }
}

// Makes the selected names of the environment's dictionary legal and unique,
// keeping their case and never splitting; the limit is taken within the
// names' own maximum of 255 characters.  -1 for a record that is no open
// environment, 1 when memory runs out.
DCV_API int dcvi_hs_mangle_names_uni(void *env, int limit, int *total_out, const char *first_set,
                                     const char *other_set, const char *last_set,
                                     const char *suffix_set) {
  td *t = static_cast<td *>(env);
  if (td_to_handle(t) < 0) return -1;
  limit = limit < 0 ? 0 : limit > 255 ? 255 : limit;
  try {
    return hs_mangle_names_uni(t, limit, total_out, first_set, other_set, last_set, suffix_set);
  } catch (const Jump &) {
    return 1;
  } catch (const std::bad_alloc &) {
    return 1;
  }
}

DCV_API void Split_Path(const char *path, char *buf, size_t room) {
  if (!buf || room == 0) return;
  std::string drive, dir;
  splitpath(path ? path : "", &drive, &dir, nullptr, nullptr);
  std::string r = drive + dir;
  if (!dir.empty()) r.pop_back();
  size_t n = std::min(r.size(), room - 1);
  memcpy(buf, r.data(), n);
  buf[n] = 0;
}

}  // extern "C"
