// Database driver glue: driver loading, connection parameters, tables and
// data sources.
#include "dbglue.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace dcv {

// Process-wide default that pload_library consults only when the environment names no directory of
// its own. It is checked at load time by unfit_driver_dir, like the other choices.
std::string db_driver_dir;

// Must agree with the mapping in db_open_file: 23, 24 and 58 use driver kind 1, 25 to 28 use kind
// 2, and 42 to 45 use kinds 3 to 6.
bool is_db_code(int c) { return (c >= 23 && c <= 28) || (c >= 42 && c <= 45) || c == 58; }

// Any odd side means the input and 2 the output; another value gives null. With create, a missing
// side is allocated zeroed, so an unset entry point, parameter or list reads as null. Null also
// comes back when the allocation fails, or when the side does not exist and create is false.
db_side *db_side_of(td *t, int side, bool create) {
  db_side **p = (side & 1) ? &t->db_in : side == 2 ? &t->db_out : nullptr;
  if (!p) return nullptr;
  if (!*p && create) *p = static_cast<db_side *>(calloc(1, sizeof(db_side)));
  return *p;
}

namespace {

// The directory of this library's own module.
std::string own_dir() {
  Dl_info info;
  // Passing the address of this very function makes dladdr name the module that contains it,
  // wherever that was installed.
  if (dladdr(reinterpret_cast<void *>(&own_dir), &info) && info.dli_fname) {
    std::string f = info.dli_fname;
    size_t k = f.rfind('/');
    if (k != std::string::npos) return f.substr(0, k);
  }
  // This fallback is not absolute, so unfit_driver_dir refuses it and the load fails with a
  // message.
  return ".";
}

}  // namespace

// A folder drivers may load from: an absolute directory owned by the user
// or by root and writable by nobody else.  Empty when it is fit, else why not.
std::string unfit_driver_dir(const std::string &dir) {
  struct stat st;
  if (dir.empty() || dir[0] != '/' || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return "driver directory " + dir + " is not an absolute directory";
  // Mode 0755 passes; 0775 is refused for its group write bit.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "driver directory " + dir + " is writable by group or others";
  if (st.st_uid != 0 && st.st_uid != geteuid()) return "driver directory " + dir + " belongs to another user";
  return "";
}

namespace {

// A null name opens the running process itself and skips the directory check. Otherwise the
// directory comes from the environment, then the process-wide default, then the library's own
// location. On failure the result is null and err holds the reason.
void *pload_library(td *t, const char *name, std::string &err) {
  if (!name) {
    void *h = dlopen(nullptr, RTLD_LAZY);
    if (!h) err = dlerror();
    return h;
  }
  // Drivers load only by absolute path from a directory nobody but its owner
  // can write, never through the search path.
  std::string dir = !t->db_driver_dir.empty() ? t->db_driver_dir
                    : !db_driver_dir.empty()   ? db_driver_dir
                                               : own_dir();
  err = unfit_driver_dir(dir);  // checked again at each load: the folder may have changed
  if (!err.empty()) return nullptr;
  std::string path = dir + "/" + name;
  // Clears an earlier error, so that the text read after a failure belongs to this dlopen.
  dlerror();
  void *h = dlopen(path.c_str(), RTLD_LAZY);
  if (!h) {
    const char *e = dlerror();
    err = e ? e : "unknown error";
  }
  return h;
}

void *pload_function(void *lib, const char *name) { return dlsym(lib, name); }

// A loaded driver stays loaded until the process ends.
void pfree_library(void *) {}

// Kind 4 has no file: its null name makes pload_library look for the entry points in the running
// process. Kind 6 has two drivers, chosen by option 80.
const char *library_name(td *t, int kind) {
  switch (kind) {
    case 1: return "DCVODBC16.DLL";
    case 2: return "DCVDBD16.DLL";
    case 3: return "libdcvora.so.1";
    case 4: return nullptr;
    case 5: return "libdcvdb2.so.1";
    case 6: return opt_int(t, 80) ? "libdcvsybct.so.1" : "libdcvsyb.so.1";
  }
  return nullptr;
}

// Overwrites the text up to its terminator before freeing it. The volatile pointer keeps the
// compiler from dropping these writes as dead stores.
void wipe_free(char *p) {
  if (!p) return;
  volatile char *v = p;
  while (*v) *v++ = 0;
  free(p);
}

bool exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

}  // namespace

// Binds one side to a driver and returns 0, or -1 with the side's kind reset; a failed load also
// sets the message. A side that already holds this kind returns at once, so callers can call it
// before every use.
int db_load_func(td *t, int kind, int side) {
  db_side *s = db_side_of(t, side == 2 ? 2 : 1, true);
  if (!s) return -1;
  if (s->kind == kind && s->open_db) return 0;
  if (kind < 1 || kind > 6) return -1;
  s->kind = kind;
  const char *name = library_name(t, kind);
  std::string err;
  void *lib = pload_library(t, name, err);
  if (lib) {
    void *o = pload_function(lib, "open_db");
    if (o) {
      s->lib = lib;
      s->open_db = reinterpret_cast<db_entry>(o);
      // Only open_db is required. The remaining entries may be null when the driver lacks them, so
      // test them before a call, as is done for closer and get_data_sources.
      s->read_dict = reinterpret_cast<db_entry>(pload_function(lib, "read_dict"));
      s->rd_data = reinterpret_cast<db_entry>(pload_function(lib, "rd_data"));
      s->closer = reinterpret_cast<void (*)(td *)>(pload_function(lib, "closer"));
      s->wdict = reinterpret_cast<db_entry>(pload_function(lib, "wdict"));
      s->wcase = reinterpret_cast<db_entry>(pload_function(lib, "wcase"));
      s->closew = reinterpret_cast<db_entry>(pload_function(lib, "closew"));
      s->get_data_sources = reinterpret_cast<db_entry>(pload_function(lib, "get_data_sources"));
      // On a fresh side of kind 2 this stays null, and db_free then makes no release call.
      if (kind != 2) s->do_something = reinterpret_cast<db_release>(pload_function(lib, "do_something"));
      return 0;
    }
    err = "open_db: entry not found";
  }
  // Kind 0 matches no valid request, so the next call tries the load again instead of taking the
  // early return.
  s->kind = 0;
  snprintf(t->msg_buf, sizeof t->msg_buf, "Cannot load library: %s - %s",
           name ? name : "(running process)", err.c_str());
  t->msg = t->msg_buf;
  return -1;
}

int db_open_file(td *t) {
  int code = t->fp.in_type;
  if (code == 23 || code == 24 || code == 58) {
    if (db_load_func(t, 1, 1) < 0) return -1;
    // Code 24 names a data source through parameter 3, not a file, so there is no path to test.
    if (code != 24 && !exists(t->in_path)) {
      snprintf(t->db_msg, sizeof t->db_msg, "Cannot open Access File: %s", t->in_path.c_str());
      t->msg = t->db_msg;
      return -1;
    }
    // Emptied first, so that any text found after open_db came from that call and takes precedence
    // over the general message.
    t->db_msg[0] = 0;
    // For this driver kind 0 counts as failure too; the other kinds fail only below 0.
    if (t->db_in->open_db(t) < 1) {
      if (t->db_msg[0]) t->msg = t->db_msg;
      else {
        if (code == 24)
          snprintf(t->msg_buf, sizeof t->msg_buf, "Cannot open ODBC datasource: %s:", db_get_parm(t, 1, 3, 1));
        else
          snprintf(t->msg_buf, sizeof t->msg_buf, "Cannot open Access File: %s:", t->in_path.c_str());
        t->msg = t->msg_buf;
      }
      return -1;
    }
  } else {
    // Codes 42 to 45 become kinds 3 to 6 (42 - 39 = 3); the remaining codes share kind 2.
    int kind = code >= 42 ? code - 39 : 2;
    if (db_load_func(t, kind, 1) < 0) return -1;
    t->fp.in = nullptr;
    t->db_msg[0] = 0;
    if (t->db_in->open_db(t) < 0) {
      snprintf(t->msg_buf, sizeof t->msg_buf, "Error connecting to Database source");
      t->msg = t->msg_buf;
      return -1;
    }
  }
  const char *table = db_get_parm(t, 1, 5, 0);
  if (table) {
    // A table the driver did not list fails the connection.
    if (db_select_table(t, table) < 0) {
      if (t->db_in->closer) t->db_in->closer(t);
      snprintf(t->msg_buf, sizeof t->msg_buf, "Table not found in the database: %s", table);
      t->msg = t->msg_buf;
      return -1;
    }
  } else {
    // The result is ignored, so a database without tables still opens, with no current table.
    db_select_firsttab(t);
  }
  return 0;
}

// An unset parameter, an index outside 0 to 8 or a missing side gives "" when flag is set, else
// null. The text belongs to the side and lasts until that parameter is set again or db_free runs.
const char *db_get_parm(td *t, int side, int index, int flag) {
  db_side *s = db_side_of(t, side, false);
  const char *p = (s && index >= 0 && index <= 8) ? s->parm[index] : nullptr;
  return p ? p : flag ? "" : nullptr;
}

// Stores a private copy. Null or empty text clears the slot, so db_get_parm then treats it as
// unset.
int db_set_parm(td *t, int side, int index, const char *text) {
  if (index < 0 || index > 8) return -1;
  if (!(side & 1) && side != 2) return -1;
  db_side *s = db_side_of(t, side, true);
  if (!s) return -1;
  wipe_free(s->parm[index]);
  s->parm[index] = nullptr;
  if (text && *text) {
    s->parm[index] = strdup(text);
    if (!s->parm[index]) return -1;
  }
  return 0;
}

// Any side other than 2 means the input here. The pointer in the environment is cleared at the
// end, so a second call does nothing.
void db_free(td *t, int side) {
  db_side **p = side == 2 ? &t->db_out : &t->db_in;
  db_side *s = *p;
  if (!s) return;
  for (db_source *e = s->sources; e;) {
    db_source *n = e->next;
    free(e);
    e = n;
  }
  for (auto &q : s->parm) {
    wipe_free(q);
    q = nullptr;
  }
  // Must run before the side is freed, since both the function pointer and its argument live in
  // it.
  if (s->release_arg && s->do_something) s->do_something(t, 1, s->release_arg, 0);
  pfree_library(s->lib);
  free(s);
  *p = nullptr;
}

int db_read_datasources(td *t) {
  if (db_load_func(t, 1, 1) < 0) return -1;
  if (!t->db_in->get_data_sources) return -1;
  return t->db_in->get_data_sources(t);
}

// Index counts from 0. Each buffer given must hold DCV_MAX_NAME bytes; longer text is cut. Both
// are emptied first, so a failure or a source without a description leaves an empty string.
int db_get_datasource(td *t, int index, char *name, char *desc) {
  if (name) name[0] = 0;
  if (desc) desc[0] = 0;
  db_side *s = t->db_in;
  if (!s || index < 0) return -1;
  db_source *e = s->sources;
  for (int i = 0; e && i < index; i++) e = e->next;
  if (!e) return -1;
  if (name) snprintf(name, DCV_MAX_NAME, "%s", e->text);
  if (desc && e->desc_off > 0) snprintf(desc, DCV_MAX_NAME, "%s", e->text + e->desc_off);
  return 0;
}

int db_get_ntables(td *t) { return t->db_in ? t->db_in->n_tables : -1; }

const char *db_get_curtable(td *t) {
  return t->db_in && t->db_in->cur_table ? t->db_in->cur_table->name : "";
}

// Matches without regard to case and returns the list's own string, not a copy.
const char *db_get_qtname(td *t, const char *name) {
  if (!t->db_in || !name) return nullptr;
  for (db_table *e = t->db_in->tables; e; e = e->next)
    if (strcmpi(e->name, name) == 0) return e->qname;
  return nullptr;
}

int db_get_tname_by_numb(td *t, int index, char *buf) {
  buf[0] = 0;
  if (!t->db_in || index < 0) return -1;
  db_table *e = t->db_in->tables;
  for (int i = 0; e && i < index; i++) e = e->next;
  if (!e) return -1;
  snprintf(buf, DCV_MAX_NAME, "%s", e->name);
  return 0;
}

// A name that is not found returns -1 but still makes the first table current, so callers must
// check the result to notice the miss.
int db_select_table(td *t, const char *name) {
  db_side *s = t->db_in;
  if (!s) return -1;
  for (db_table *e = s->tables; e; e = e->next)
    if (name && strcmpi(e->name, name) == 0) {
      s->cur_table = e;
      return 0;
    }
  s->cur_table = s->tables;
  return -1;
}

int db_select_firsttab(td *t) {
  db_side *s = t->db_in;
  if (!s || !s->tables) return -1;
  s->cur_table = s->tables;
  return 0;
}

}  // namespace dcv

using namespace dcv;

extern "C" {

DCV_API int DCV_DBSetParm(int h, int side, int index, const char *text) {
  return guarded(h, -1, [&](td *t) { return db_set_parm(t, side, index, text); });
}

DCV_API const char *DCV_DBGetParm(int h, int side, int index) {
  td *t = get_handle_to_td(h);
  if (!t || (side != 1 && side != 2)) return nullptr;
  return db_get_parm(t, side, index, 0);
}

// Copies the parameter into the caller's buffer and returns its length. An unset parameter gives
// an empty string and 0; text that does not fit gives an empty string and -1, never a cut value.
DCV_API int DCV_DBGetParmVB(int h, int side, int index, char *buf, int size) {
  td *t = get_handle_to_td(h);
  if (!t || !buf || size < 1) return -1;
  const char *p = db_get_parm(t, side, index, 1);
  int n = static_cast<int>(strlen(p));
  if (n >= size - 1) {
    buf[0] = 0;
    return -1;
  }
  memcpy(buf, p, static_cast<size_t>(n) + 1);
  return n;
}

DCV_API int DCV_DBReadSources(int h, int code) {
  return guarded(h, -1, [&](td *t) { return code == 24 ? db_read_datasources(t) : -1; });
}

DCV_API int DCV_DBGetSource(int h, int index, char *name, char *desc) {
  return guarded(h, -1, [&](td *t) { return db_get_datasource(t, index, name, desc); });
}

DCV_API const char *DCV_GetQualifiedTname(int h, const char *name) {
  td *t = get_handle_to_td(h);
  return t ? db_get_qtname(t, name) : nullptr;
}

}  // extern "C"

// Null or empty text drops the environment's choice, so the defaults apply again. A refused
// directory leaves the previous one in place. The change affects later loads only; a driver
// already bound to a side stays.
extern "C" DCV_API int DCV_DBSetDriverDir(int h, const char *dir) {
  dcv::td *t = dcv::get_handle_to_td(h);
  if (!t) return -1;
  if (!dir || !*dir) {
    t->db_driver_dir.clear();
    return 0;
  }
  std::string why = dcv::unfit_driver_dir(dir);
  if (!why.empty()) {
    dcv::set_msg(t, "Cannot use the %s", why.c_str());
    return -1;
  }
  t->db_driver_dir = dir;
  return 0;
}
