/*
 * loader.cpp — routine lookup and the load table.
 *
 * Every compiled routine that S code reaches by name is found through
 * get_entry: first in the load table (the cache of addresses found), then in
 * the libraries opened at run time (newest first), in the libraries of the
 * attached databases, and last among the program's own exported symbols
 * (the global scope, or the engine library when a host loaded it privately).
 * Only hits are cached; closing a library drops exactly the names that were
 * found in it.  The load table is process-wide, outside every storage frame.
 */
#include "core/interface/loader.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/binding.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"

/* A library's own record of the names found in it: an engine name table. */
struct dl_names {
  s_name_table *table;
};

dl_library *dl_libs = nullptr;

/* Searched when the libraries of attached databases are asked (the databases' side). */
extern "C" void *do_dl_search(const char *symbol, s_evaluator *ev) __attribute__((weak));

namespace {
// The load table: interned linker symbol -> address, in permanent storage.
s_name_table *load_table = nullptr;

void *main_handle = nullptr;     // the process's global scope
void *engine_handle = nullptr;   // libVorel.so when its routines are not global
bool program_opened = false;

// The symbols the compilers give a routine named foo on this platform.
const char C_PROBE[] = "foo";
const char FTN_PROBE[] = "foo_";

s_evaluator *evaluator() {
  if (!S_evaluator) S_init(0, nullptr);
  return S_evaluator;
}

s_name_table *table() {
  if (!load_table) load_table = name_table_alloc(150, S_FRAME_PERMANENT, evaluator(), 2.5);
  return load_table;
}

// Interns the name in permanent storage and enters it with the value.
void enter(s_name_table *t, const char *name, long probe, void *value) {
  s_evaluator *ev = evaluator();
  long old = set_alloc(S_FRAME_PERMANENT, ev);
  s_name *nm = probe >= 0 ? make_name_p(name, probe, ev) : make_name(name, ev);
  int pos = -1;
  if (!name_lookup(nm, t, &pos)) name_enter(nm, t, -1, (s_index)(uintptr_t)value, ev);
  set_alloc(old, ev);
}

// The main program's scope, and the engine library when the engine is not global.
void *program_lookup(const char *name) {
  if (!program_opened) {
    program_opened = true;
    main_handle = dlopen(nullptr, RTLD_LAZY | RTLD_GLOBAL);
    if (!main_handle || !dlsym(main_handle, c_symbol_text("S_paste").c_str())) {
      engine_handle = dlopen("libVorel.so", RTLD_LAZY | RTLD_GLOBAL);
      if (!engine_handle) {
        const char *why = dlerror();
        std::string msg = std::string("Error in dlopen(libVorel.so): ") + (why ? why : "");
        S_terminate(msg.c_str());
      }
    }
  }
  void *p = main_handle ? dlsym(main_handle, name) : nullptr;
  if (!p && engine_handle) p = dlsym(engine_handle, name);
  return p;
}

void record_name(dl_library *lib, const char *name) {
  if (!lib->names) lib->names = new dl_names{name_table_alloc(-17, S_FRAME_PERMANENT, evaluator(), 2.5)};
  enter(lib->names->table, name, -1, (void *)1);
}

// Drops a library's names from the load table and empties its own table.
void dl_unhash(dl_library *lib) {
  if (!lib->names) return;
  s_evaluator *ev = evaluator();
  if (load_table) {
    long pos = 0;
    s_name *nm;
    s_index v;
    while (name_table_walk(lib->names->table, &pos, &nm, &v, ev), pos >= 0) name_unhash(nm, load_table, ev);
  }
  name_table_clear(lib->names->table);
}

void free_record(dl_library *lib) {
  if (lib->names) name_tableDelete(lib->names->table, evaluator());
  delete lib->names;
  std::free(lib->path);
  delete lib;
}

// Same file: the same device and inode when both exist, equal resolved paths when neither does.
bool same_file(const char *a, const char *b) {
  struct stat sa, sb;
  bool ea = stat(a, &sa) == 0, eb = stat(b, &sb) == 0;
  if (ea && eb) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (ea != eb) return false;
  char ra[PATH_MAX], rb[PATH_MAX];
  const char *pa = realpath(a, ra) ? ra : a;
  const char *pb = realpath(b, rb) ? rb : b;
  return std::strcmp(pa, pb) == 0;
}
}  // namespace

std::string c_symbol_text(const char *name) {
  std::string s;
  if (C_PROBE[0] == '_') s += '_';
  return s + name;
}

std::string ftn_symbol_text(const char *name) {
  std::string s;
  if (FTN_PROBE[0] == '_') s += '_';
  std::string body = name;
  if (FTN_PROBE[2] == 'O')
    for (char &c : body) c = (char)toupper((unsigned char)c);
  s += body;
  if (FTN_PROBE[sizeof FTN_PROBE - 2] == '_') s += '_';
  return s;
}

/* Entry names: letters and digits stand for themselves, "." is "_8", "#" is
 * "_9", every other byte "_" and two lower-case hexadecimal digits; "X_" in
 * front when the first code does not begin with a letter. */
std::string entry_name_text(const char *name) {
  std::string out;
  for (const unsigned char *p = (const unsigned char *)name; *p; p++) {
    unsigned char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += (char)c;
    else if (c == '.') out += "_8";
    else if (c == '#') out += "_9";
    else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02x", c);
      out += hex;
    }
  }
  if (out.empty() || !((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z'))) out = "X_" + out;
  return out;
}

bool load_table_has(const char *name) {
  long probe = -1;
  return load_table && text_lookup(name, &probe, load_table, nullptr, evaluator()) != 0;
}

bool load_table_holds_address(const void *address) {
  if (!load_table || !address) return false;
  s_evaluator *ev = evaluator();
  long pos = 0;
  s_name *nm;
  s_index v;
  while (name_table_walk(load_table, &pos, &nm, &v, ev), pos >= 0)
    if ((uintptr_t)v == (uintptr_t)address) return true;
  return false;
}

/* The address of a linker symbol, or null; never raises an error for a missing name. */
void *get_entry(const char *name, s_evaluator *ev) {
  if (!name) return nullptr;
  s_name_table *t = table();
  long probe = -1;
  s_index hit = text_lookup(name, &probe, t, nullptr, ev ? ev : evaluator());
  if (hit) return reinterpret_cast<void *>(hit);
  void *p = nullptr;
  for (dl_library *lib = dl_libs; lib && !p; lib = lib->next) {
    p = dlsym(lib->handle, name);
    if (p) record_name(lib, name);
  }
  if (!p && do_dl_search) p = do_dl_search(name, ev);
  if (!p) p = program_lookup(name);
  if (p) enter(t, name, probe, p);
  return p;
}

void S_get_entry(char **name, s_int *address) {
  *address = (s_int)(intptr_t)get_entry(name[0], nullptr);
}

void S_get_entries(char **names, s_int *addresses, s_int *n) {
  for (s_int i = 0; i < *n; i++) addresses[i] = (s_int)(intptr_t)get_entry(names[i], nullptr);
}

dl_library *dl_find_lib(const char *path, s_evaluator *) {
  for (dl_library *lib = dl_libs; lib; lib = lib->next)
    if (same_file(lib->path, path)) return lib;
  return nullptr;
}

/* Opens a library (once per file), runs its initialiser, and lists it when asked. */
dl_library *dl_open_library(const char *path, const char *init, int on_list, s_evaluator *ev) {
  if (dl_library *found = dl_find_lib(path, ev)) return found;
  std::string file = std::strchr(path, '/') ? std::string(path) : std::string("./") + path;
  if (access(file.c_str(), F_OK) != 0) return nullptr;
  dlerror();
  void *h = dlopen(file.c_str(), RTLD_LAZY | RTLD_GLOBAL);
  if (!h) {
    const char *why = dlerror();
    S_warning_ev(ev, "%s: %s", path, why ? why : "unknown error loading library");
    return nullptr;
  }
  s_clear_entry_points();
  // (a call to a routine defined nowhere would end the session when bound)
  dl_note_unbound(h, file.c_str(), path, ev);
  if (init && *init && std::strcmp(init, NO_DL_INITIALIZE) != 0) {
    void *f = dlsym(h, c_symbol_text(init).c_str());
    if (!f) {
      if (std::strcmp(init, STANDARD_LIB_NAME) != 0)
        S_warning_ev(ev, "Initializer routine \"%s\" not found", init);
    } else if (dl_check_callable(f, init, ev), reinterpret_cast<long (*)(void)>(f)() == 0) {
      S_error_ev(ev, "Library initializer routine returned FALSE");
    }
  }
  dl_library *lib = new dl_library{h, strdup(path), nullptr, nullptr};
  if (on_list) {
    lib->next = dl_libs;
    dl_libs = lib;
  }
  return lib;
}

/* The "S.so" beside a database directory. */
dl_library *dl_open_S_library(const char *path, const char *init, s_evaluator *ev) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  std::string so = slash == std::string::npos ? std::string("S.so") : p.substr(0, slash + 1) + "S.so";
  return dl_open_library(so.c_str(), init, 0, ev);
}

/* Closes a library and forgets the names found in it. */
void dl_close_library(dl_library *lib, s_evaluator *) {
  if (!lib) return;
  if (lib->handle) {
    dlclose(lib->handle);
    dl_forget_unbound(std::strchr(lib->path, '/') ? lib->path : (std::string("./") + lib->path).c_str());
  }
  s_clear_entry_points();
  dl_unhash(lib);
  dl_library *unlinked = nullptr;
  for (dl_library **pp = &dl_libs; *pp; pp = &(*pp)->next) {
    if ((*pp)->handle == lib->handle) {
      unlinked = *pp;
      dl_unhash(unlinked);
      *pp = unlinked->next;
      free_record(unlinked);
      break;
    }
  }
  if (unlinked != lib) free_record(lib);
}

/* Looks a symbol up in one library, recording it there; the load table is not touched. */
void *dl_get_entry(dl_library *lib, const char *name, s_evaluator *) {
  if (!lib || !lib->handle) return nullptr;
  void *p = dlsym(lib->handle, name);
  if (p) record_name(lib, name);
  return p;
}

void *dyn_open(const char *path) {
  dl_library *lib = dl_open_library(path, nullptr, 1, nullptr);
  return lib ? lib->handle : nullptr;
}

int dyn_close(void *handle) {
  for (dl_library *lib = dl_libs; lib; lib = lib->next)
    if (lib->handle == handle) {
      dl_close_library(lib, nullptr);
      return 1;
    }
  return 0;
}

void S_IsOpenedLibrary(char **paths, s_int *n, s_int *result) {
  for (s_int i = 0; i < *n; i++) result[i] = dl_find_lib(paths[i], nullptr) != nullptr;
}

char *Tov_c_symbol(char *buffer, const char *name) {
  std::strcpy(buffer, c_symbol_text(name).c_str());
  return buffer;
}

char *Tov_ftn_symbol(char *buffer, const char *name) {
  std::strcpy(buffer, ftn_symbol_text(name).c_str());
  return buffer;
}

void ld_init(s_evaluator *) { table(); }

void ld_initCleanup(void) {
  if (load_table) name_tableDelete(load_table, evaluator());
  load_table = nullptr;
}

/* Enters {name, routine} pairs up to the first null routine; cached names keep their address. */
void do_l_hash(const l_hash_entry *t) {
  if (!t) return;
  for (; t->routine; t++) enter(table(), t->name, -1, t->routine);
}
