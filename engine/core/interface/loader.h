/*
 * loader.h — routine lookup by linker symbol, the load table, and the
 * libraries that S code and compiled callers open at run time.
 */
#ifndef VOREL_CORE_INTERFACE_LOADER_H
#define VOREL_CORE_INTERFACE_LOADER_H

#include <string>

#include "core/s_types.h"

struct s_evaluator;
struct s_object;
struct dl_names;   // the names found in one library

/* One opened library (heap memory). */
struct dl_library {
  void *handle;          // the dynamic loader's handle
  char *path;            // the path as the caller gave it
  dl_names *names;       // names found in this library; null until the first hit
  dl_library *next;      // next record on the library list
};

/* The initialiser name that asks for no initialisation, and the standard one. */
#define NO_DL_INITIALIZE "*"
#define STANDARD_LIB_NAME "LibMain"

S_EXPORT void *get_entry(const char *name, s_evaluator *ev);
S_EXPORT void S_get_entry(char **name, s_int *address);
S_EXPORT void S_get_entries(char **names, s_int *addresses, s_int *n);

S_EXPORT dl_library *dl_open_library(const char *path, const char *init, int on_list, s_evaluator *ev);
S_EXPORT dl_library *dl_open_S_library(const char *path, const char *init, s_evaluator *ev);
S_EXPORT void dl_close_library(dl_library *lib, s_evaluator *ev);
S_EXPORT dl_library *dl_find_lib(const char *path, s_evaluator *ev);
S_EXPORT void *dl_get_entry(dl_library *lib, const char *name, s_evaluator *ev);
S_EXPORT void *dyn_open(const char *path);
S_EXPORT int dyn_close(void *handle);
S_EXPORT void S_IsOpenedLibrary(char **paths, s_int *n, s_int *result);

S_EXPORT char *Tov_c_symbol(char *buffer, const char *name);
S_EXPORT char *Tov_ftn_symbol(char *buffer, const char *name);

S_EXPORT void ld_init(s_evaluator *ev);
S_EXPORT void ld_initCleanup(void);

/* A {name, routine} pair of a table entered with do_l_hash. */
struct l_hash_entry {
  const char *name;
  void *routine;
};
S_EXPORT void do_l_hash(const l_hash_entry *table);

/* The library list, newest first. */
extern "C" __attribute__((visibility("default"))) dl_library *dl_libs;

/* The symbol rules as C++ strings (the storage-frame forms build on these). */
std::string c_symbol_text(const char *name);
std::string ftn_symbol_text(const char *name);
std::string entry_name_text(const char *name);
/* Whether the load table holds the name (for tests and tracing). */
bool load_table_has(const char *name);
/* Whether an address is that of a routine the load table holds (a routine
 * registered or looked up by name), so an address coming from S data can be
 * checked before anything calls it. */
bool load_table_holds_address(const void *address);

#endif
