/*
 * paths_temp.cpp — path matching, temporary files, modification times and
 * the quick apply.
 *
 * A temporary name is only useful if nobody else can take it between the
 * choice and the use, so S_mktempx lets the system make the last six of the
 * template's trailing X's unique with mkstemp, which creates the file as it
 * chooses the name, and returns the name of that new, empty file.  X's
 * before those six (at most four) take letters of a prefix the process
 * keeps; when no name can be made the prefix advances once and the template
 * is tried again.  A template that yields no file becomes the empty text.
 * S_mktempseq numbers a run of '#' characters: it starts one above the
 * given sequence number and takes the first name that no file has,
 * claiming it the same way; a name taken by someone else in between sends
 * it on to the next number.
 *
 * The quick apply binds each component of a list to a name in a given
 * frame, evaluates one expression there and stores the value in place of
 * the component.
 */
#include "core/builtins/paths_temp.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/builtins/attributes.h"
#include "core/connections/tempnames.h"
#include "core/evaluator/classes/class.h"
#include "core/builtins/lists.h"
#include "core/builtins/slots.h"
#include "core/databases/lookup.h"
#include "core/databases/paths.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/funlookup.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"

void S_matchpath(char **paths, s_int *n, char **table, s_int *m, s_int *flags, s_int *nflags, s_int *result) {
  for (s_int i = 0; i < *n; i++) {
    result[i] = 0;
    for (s_int j = 0; j < *m; j++) {
      s_int f = *nflags < 1 ? 1 : flags[j % *nflags];
      const char *a = paths[i] ? paths[i] : "", *b = table[j] ? table[j] : "";
      bool same = f == 0 ? std::strcmp(a, b) == 0 : path_strings_eq(a, b, 1) != 0;
      if (same) {
        result[i] = j + 1;
        break;
      }
    }
  }
}

void S_mktempx(char **template_name) { mktempx(template_name[0]); }

void S_mktempseq(char **template_name, s_int *seq) {
  char *name = mktempseq(template_name[0] ? template_name[0] : "", seq);
  template_name[0] = c_s_cpy(name ? name : "", S_evaluator);
  std::free(name);
}

s_object *S_qapply(s_object *x, s_object *expr, s_object *name, s_object *frame) {
  s_evaluator *ev = S_evaluator;
  s_object *list = ASlist(x);
  // A list that belongs to a frame (a variable's value) is copied first, so
  // that the values stored below never change an object held elsewhere.
  if (list->frame) list = copy_data(list, nullptr, ev);
  long n = list->Class && list->Class->nslots > 0 ? get_length2(list, ev) : list->length;
  long f = long_value(frame, nullptr, ev);
  if (f < 0 || f > ev->_Nframe) S_error("%ld is not a valid frame number", f);
  s_name *nm = make_name(string_value(name, ev), ev);
  for (long i = 0; i < n && i < list->length; i++) {
    // The frame gets its own copy of the component (binding renames and
    // owns what it is given), and the list its own copy of the value,
    // under the component's name.  Each evaluation works on a fresh copy
    // of the expression: the constants of an expression that no variable
    // holds count as unused, and arithmetic may write its result into them.
    s_object *component = list->value.tree[i];
    set_in_frame(f, copy_data(component, nullptr, ev), nm, ev);
    s_object *v = copy_data(Eval_in_frame(copy_data(expr, nullptr, ev), f, ev), nullptr, ev);
    v->name = component->name;
    s_set_element(list, i, v, ev);
  }
  return list;
}

s_object *S_fileModTimes(s_object *paths) {
  s_evaluator *ev = S_evaluator;
  s_object *p = paths && paths->mode == S_MODE_CHARACTER ? paths : coevec(paths, S_MODE_CHARACTER, 0, 1, ev);
  s_object *r = alcvec(S_MODE_NUMERIC, p->length, ev);
  for (long i = 0; i < p->length; i++) {
    struct stat st;
    const char *f = p->value.Char[i];
    r->value.Double[i] = f && stat(f, &st) == 0 ? static_cast<double>(st.st_mtim.tv_sec) : -1.0;
  }
  return r;
}
