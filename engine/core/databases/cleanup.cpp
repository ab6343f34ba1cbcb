/*
 * cleanup.cpp — taking data frames off the search list before a session
 * dump, and the clean-up at shut-down when the engine runs as a library:
 * each handler frees one module's tables, and SCleanup runs them all and
 * releases the evaluator.
 */
#include <cstdlib>
#include <cstring>

#include "core/connections/clipboard.h"
#include "core/databases/db_table.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/options.h"
#include "core/interface/loader.h"
#include "core/interface/registry.h"
#include "core/memory/heap.h"
#include "core/memory/index_table.h"
#include "core/memory/mmap.h"
#include "core/memory/names.h"
#include "core/parse/deparse.h"
#include "core/parse/lexer.h"
#include "core/parse/messages.h"
#include "core/parse/tokens.h"

extern "C" {
S_EXPORT void expand_f_tableCleanup(s_evaluator *ev);
S_EXPORT void insert_search_indexCleanup(s_evaluator *ev);
S_EXPORT void frames_initCleanup(s_evaluator *ev);
S_EXPORT void CmdArgsCleanup(void);
S_EXPORT void classes_initCleanup(void);
S_EXPORT void SCleanup(void);
}

void detach_data_frame(s_evaluator *ev) {
  for (long pos = 2; pos <= ev->_end_search_data;) {
    s_db_entry *d = db_entry(ev->_search_data_index[pos - 1]);
    s_object *o = d ? d->object : nullptr;
    if (o && o->Class && o->Class->name && !std::strcmp(o->Class->name, "data.frame"))
      detach_position(pos, ev); /* the positions behind move up: look at pos again */
    else
      pos++;
  }
}

void expand_f_tableCleanup(s_evaluator *ev) {
  if (!ev) return;
  std::free(ev->_f_defs);
  ev->_f_defs = nullptr;
  ev->_cur_f_table = ev->_max_f_table = 0;
  if (ev->_f_table) name_tableDelete(ev->_f_table, ev);
  if (ev->_f_def_table) index_tableDelete(ev->_f_def_table, ev);
  ev->_f_table = nullptr;
  ev->_f_def_table = nullptr;
}

void insert_search_indexCleanup(s_evaluator *ev) {
  if (!ev) return;
  std::free(ev->_search_data_index);
  std::free(ev->_meta_data_index);
  ev->_search_data_index = ev->_meta_data_index = nullptr;
  ev->_end_search_data = ev->_max_search_data = 0;
  if (ev->_search_db_table) index_tableDelete(ev->_search_db_table, ev);
  ev->_search_db_table = nullptr;
}

void frames_initCleanup(s_evaluator *ev) {
  if (!ev) return;
  if (ev->_call_names) S_ok_free(ev->_call_names, ev);
  if (ev->_frame_jmp) S_ok_free(ev->_frame_jmp, ev);
  ev->_call_names = nullptr;
  ev->_frame_jmp = nullptr;
}

void CmdArgsCleanup(void) {
  std::free(CmdArgs.reload_file);
  std::free(CmdArgs.init_file);
  CmdArgs.reload_file = CmdArgs.init_file = nullptr;
}

void classes_initCleanup(void) {
  /* the class records live in the permanent frame, released with it; the
   * arrays indexed by class number are the heap's */
  if (Classes_structs) S_ok_free(Classes_structs, nullptr);
  if (oldInheritance) S_ok_free(oldInheritance, nullptr);
  if (oldAsChar) S_ok_free(oldAsChar, nullptr);
  Classes_structs = nullptr;
  oldInheritance = nullptr;
  oldAsChar = nullptr;
  max_class_structs = 0;
  nClassesDefined = 0;
}

void SCleanup(void) {
  s_evaluator *ev = S_evaluator;
  if (!ev) return;
  if (ev->_S_options) ev->_S_options->Check = 0;
  std::free(audit_filename);
  audit_filename = nullptr;
  expand_tokensCleanup();
  expand_f_tableCleanup(ev);
  deparse_initCleanup();
  connection_initCleanup();
  init_interfaceCleanup();
  set_indent_posCleanup();
  path_infoCleanup();
  insert_search_indexCleanup(ev);
  need_mapCleanup();
  alloc_db_tableCleanup();
  init_searchCleanup();
  CmdArgsCleanup();
  token_tables_initCleanup();
  ld_initCleanup();
  classes_initCleanup();
  if (ev->_old_methods_table) name_tableDelete(ev->_old_methods_table, ev);
  ev->_old_methods_table = nullptr;
  set_allocCleanup();
  frames_initCleanup(ev);
  thread_initCleanup(nullptr);
  S_evaluator = nullptr;
}
