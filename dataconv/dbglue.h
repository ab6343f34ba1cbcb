// Database tables through driver libraries loaded at run time.
#pragma once

#include "dcv.h"

namespace dcv {

struct db_table {
  db_table *next;
  char pad[16];
  char *qname;       // qualified name
  int8_t kind;
  char name[256];
};

struct db_source {
  db_source *next;
  int16_t desc_off;  // offset of the description within text; 0: none
  char text[1];
};

using db_entry = int (*)(td *);
using db_release = int (*)(td *, int, void *, int);

struct db_side {
  int kind;
  db_entry open_db, read_dict, rd_data;
  void (*closer)(td *);
  db_entry wdict, wcase, closew, get_data_sources;
  db_table *tables;
  db_table *cur_table;
  int n_tables;
  db_source *sources;
  int n_sources;
  char *parm[9];
  void *lib;
  void *release_arg;
  db_release do_something;
};

// Directory the drivers are loaded from; empty: the library's own directory.
extern std::string db_driver_dir;

db_side *db_side_of(td *t, int side, bool create);
int db_load_func(td *t, int kind, int side);
int db_open_file(td *t);
const char *db_get_parm(td *t, int side, int index, int flag);
int db_set_parm(td *t, int side, int index, const char *text);
void db_free(td *t, int side);
int db_read_datasources(td *t);
int db_get_datasource(td *t, int index, char *name, char *desc);
int db_get_ntables(td *t);
const char *db_get_curtable(td *t);
const char *db_get_qtname(td *t, const char *name);
int db_get_tname_by_numb(td *t, int index, char *buf);
int db_select_table(td *t, const char *name);
int db_select_firsttab(td *t);
bool is_db_code(int code);

}  // namespace dcv
