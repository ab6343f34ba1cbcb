/*
 * cleanup.cpp — taking data frames off the search list before a session
 * dump, and the clean-up at shut-down when the engine runs as a library:
 * each handler frees one module's tables, and SCleanup runs them all and
 * releases the evaluator.
 */
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "core/connections/clipboard.h"
#include "core/databases/db_table.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/methods.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/assign.h"
#include "core/evaluator/event_loop.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/options.h"
#include "core/evaluator/tasks.h"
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
S_EXPORT void EvalCleanup(s_evaluator *ev);
S_EXPORT void expand_f_tableCleanup(s_evaluator *ev);
S_EXPORT void insert_search_indexCleanup(s_evaluator *ev);
S_EXPORT void frames_initCleanup(s_evaluator *ev);
S_EXPORT void CmdArgsCleanup(void);
S_EXPORT void classes_initCleanup(void);
S_EXPORT void SCleanup(void);
}

extern "C" void struct_size_tableCleanup(void); /* object_utilities.cpp */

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

void EvalCleanup(s_evaluator *ev) {
  if (!ev) return;
  if (ev->_repl_fun_table) name_tableDelete(ev->_repl_fun_table, ev);
  ev->_repl_fun_table = nullptr;
  if (ev->_Match_to) S_ok_free(ev->_Match_to, ev);
  ev->_Match_to = nullptr;
  ev->_Mlength = 0;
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

namespace {
// Frees what a class record holds on the heap, once however many records
// share it, and the record itself unless it is one of the fixed records.
void free_class_record(s_class *c, std::unordered_set<const void *> &freed) {
  auto once = [&freed](const void *p) { return p && freed.insert(p).second; };
  if (once(c->meta_name)) S_ok_free(c->meta_name, nullptr);
  if (once(c->slots_table)) name_tableDelete(c->slots_table, nullptr);
  if (once(c->slot_classes)) S_ok_free(c->slot_classes, nullptr);
  if (once(c->coerce_table)) index_tableDelete(c->coerce_table, nullptr);
  c->meta_name = nullptr;
  c->slots_table = nullptr;
  c->slot_classes = nullptr;
  c->coerce_table = nullptr;
  if (c == &s_name_class || !once(c)) return;
  // a record made before names existed holds its own copy of the name
  if (c->name && !as_s_name(c->name)) S_ok_free(c->name, nullptr);
  S_ok_free(c, nullptr);
}
}  // namespace

void classes_initCleanup(void) {
  // Every record is in the class table, or (made before names existed, or
  // numbered) in the array indexed by class number; collect both first,
  // since freeing a record must not run into it again through the other.
  std::unordered_set<const void *> freed;
  std::vector<s_class *> records;
  std::unordered_set<s_class *> seen;
  auto note = [&](s_class *c) {
    if (c && seen.insert(c).second) records.push_back(c);
  };
  note(&s_name_class);  // its arrays go first: another record may share them
  for (long i = 0; Classes_structs && i < nClassesDefined; i++) note(Classes_structs[i]);
  if (All_classes) {
    long pos = 0;
    s_name *n = nullptr;
    s_index v;
    s_index got = 0;
    while ((v = name_table_walk(All_classes, &pos, &n, &got, nullptr)) != 0) note(reinterpret_cast<s_class *>(v));
  }
  for (s_class *c : records) free_class_record(c, freed);
  if (All_classes) name_tableDelete(All_classes, nullptr);
  All_classes = nullptr;
  if (oldInheritance)
    for (long i = 0; i < max_class_structs; i++)
      if (oldInheritance[i] && freed.insert(oldInheritance[i]).second) S_ok_free(oldInheritance[i], nullptr);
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
  EvalCleanup(ev);
  expand_f_tableCleanup(ev);
  init_assignCleanup(ev);
  deparse_initCleanup();
  connection_initCleanup();
  alloc_readersCleanup();
  push_taskCleanup();
  init_interfaceCleanup();
  set_indent_posCleanup();
  path_infoCleanup();
  insert_search_indexCleanup(ev);
  set_genericsCleanup();
  need_mapCleanup();
  alloc_db_tableCleanup();
  init_searchCleanup();
  CmdArgsCleanup();
  init_replaceCleanup();
  token_tables_initCleanup();
  ld_initCleanup();
  // The class records and the tables keyed by names go before the name
  // chunks: telling a record's own name copy from an interned name reads
  // the chunks.
  classes_initCleanup();
  uncache_all_methods(ev);
  if (ev->_old_methods_table) name_tableDelete(ev->_old_methods_table, ev);
  ev->_old_methods_table = nullptr;
  struct_size_tableCleanup();
  name_makerCleanup(); /* the name chunks and the global name table */
  set_allocCleanup();
  frames_initCleanup(ev);
  thread_initCleanup(nullptr);
  S_evaluator = nullptr;
}
