/*
 * class.cpp — class records and the table of all classes.
 *
 * A record is made once per class name, zeroed in the permanent storage,
 * and entered in All_classes once names exist; indexed classes are also
 * listed in Classes_structs by index.  The built-in classes are made first
 * so that their indices are fixed.
 */
#include "core/evaluator/classes/class.h"

#include <cstring>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/parse/tokens.h"

s_name_table *All_classes = nullptr;
s_class **Classes_structs = nullptr;
long nClassesDefined = 0;
long max_class_structs = 0;
long path_table_multiplier = 10000;
s_class s_name_class;
s_class *s_common_class = nullptr;
s_class *s_ANY_class = nullptr;
s_class *s_virtual_class = nullptr;
s_class *s_CLASS_class = nullptr;
s_class *bltin_classes[7];
s_class *s_list_class = nullptr;
s_class *s_structure_class = nullptr;
s_class *s_named_class = nullptr;
s_class *s_replace_class = nullptr;

namespace {
const char *bltin_class_names[] = {"ANY", "UNSET", "VIRTUAL", "UNKNOWN", "GENERIC", "missing",
                                   "CLASS", ""};

// Gives a record the next class index, growing the index array as needed.
void give_index(s_class *c, s_evaluator *ev) {
  if (nClassesDefined >= max_class_structs) {
    long n = max_class_structs ? 2 * max_class_structs : 50;
    auto *fresh = static_cast<s_class **>(S_ok_calloc(static_cast<size_t>(n), sizeof(s_class *), ev));
    if (Classes_structs) {
      std::memcpy(fresh, Classes_structs, static_cast<size_t>(max_class_structs) * sizeof(s_class *));
      S_ok_free(Classes_structs, ev);
    }
    Classes_structs = fresh;
    max_class_structs = n;
  }
  c->index = static_cast<int>(++nClassesDefined);
  Classes_structs[c->index - 1] = c;
  if (nClassesDefined == path_table_multiplier)
    S_warning_ev(ev, "Very large number of classes (%d); some tables may get confused!",
                 static_cast<int>(nClassesDefined));
}
}  // namespace

s_class *get_s_class(const char *name, s_evaluator *ev) {
  if (!All_classes || !name) return nullptr;
  long probe = -1;
  return reinterpret_cast<s_class *>(text_lookup(name, &probe, All_classes, nullptr, ev));
}

s_class *make_s_class(const char *name, int want_index, s_evaluator *ev) {
  s_class *c = get_s_class(name, ev);
  if (!c) {
    c = static_cast<s_class *>(S_ok_calloc(1, sizeof(s_class), ev));
    if (storage_initialized && All_classes) {
      s_name *n = make_name(name, ev);
      c->name = const_cast<char *>(n->text);
      name_enter(n, All_classes, -1, reinterpret_cast<s_index>(c), ev);
    } else {
      size_t len = std::strlen(name);
      c->name = static_cast<char *>(S_ok_calloc(len + 1, 1, ev));
      std::memcpy(c->name, name, len);
    }
    c->name_length = static_cast<int>(std::strlen(name));
    c->database = -1;
  }
  if (want_index && c->index == 0) give_index(c, ev);
  return c;
}

void init_name_class(void) {
  std::memset(&s_name_class, 0, sizeof s_name_class);
  s_name_class.name = const_cast<char *>("name");
  s_name_class.name_length = 4;
  s_name_class.database = -1;
}

void classes_init(s_evaluator *ev) {
  if (!All_classes) All_classes = name_table_alloc(50, S_FRAME_PERMANENT, ev, 1.5);
  for (int i = 0; bltin_class_names[i][0]; i++) bltin_classes[i] = make_s_class(bltin_class_names[i], 1, ev);
  s_ANY_class = bltin_classes[0];
  s_virtual_class = bltin_classes[2];
  s_CLASS_class = bltin_classes[6];
  // "name": its record is copied into the fixed record of name objects.
  s_class *name_cls = make_s_class("name", 1, ev);
  s_name_class = *name_cls;
  name_enter(make_name("name", ev), All_classes, -1, reinterpret_cast<s_index>(&s_name_class), ev);
  const char *more[] = {"function", "()<-", "semanticMethod", "matrix", "array", "ts",
                        "category", "named", "default", "vector"};
  for (const char *n : more) make_s_class(n, 1, ev);
  s_named_class = get_s_class("named", ev);
  s_list_class = make_s_class("list", 1, ev);
  s_structure_class = make_s_class("structure", 1, ev);
  if (!tok_names) token_tables_init(ev);
  token_classes_init(ev);
  const char *after[] = {"classRepresentation", "methodsGeneric", "methodRef", "database",
                         "attached", "quit", "regularExpression", "threadLock"};
  for (const char *n : after) make_s_class(n, 1, ev);
  if (!s_replace_class) s_replace_class = make_s_class("()<-", 1, ev);
  if (!s_common_class) {
    s_common_class = make_s_class("COMMON", 0, ev);
    s_common_class->Virtual = 1;
    s_common_class->Verify = 1;
  }
}
