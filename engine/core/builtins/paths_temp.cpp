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
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/builtins/attributes.h"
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

namespace {

// How many counter values fit in n digits, capped at 100000.
long S_ndigits(long n) {
  long r = 1;
  for (long k = 0; k < n && k < 5; k++) r *= 10;
  return r;
}

// The first name made from the template's first run of '#' characters,
// counting up from one above *counter, that no file has; the file is
// created empty so that the name stays ours.  Empty when the template has
// no '#' or every number of the run's width is in use.
std::string next_free_sequence_name(const char *t, s_int *counter) {
  const char *hash = std::strchr(t, '#');
  if (!hash) return "";
  size_t at = static_cast<size_t>(hash - t), n = 0;
  while (hash[n] == '#') n++;
  long d = static_cast<long>(n < 5 ? n : 5);
  if (*counter < 0 || *counter >= S_ndigits(static_cast<long>(n))) *counter = 0;
  std::string name(t);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%0*ld", static_cast<int>(d), static_cast<long>(*counter));
  for (size_t k = 0; k < n; k++) name[at + k] = '0';
  name.replace(at + n - static_cast<size_t>(d), static_cast<size_t>(d), digits);
  for (;;) {
    size_t k = at + n;  // one past the run's last digit
    for (;;) {          // add one, carrying leftwards within the run
      if (k == at) return "";
      k--;
      if (name[k] != '9') {
        name[k]++;
        break;
      }
      name[k] = '0';
    }
    struct stat st;
    if (stat(name.c_str(), &st) == 0) continue;
    int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd >= 0) {
      close(fd);
      return name;
    }
    if (errno == EEXIST) continue;  // taken since the look: on to the next number
    return name;  // a name nobody has, though it cannot be created here
  }
}

// The prefix letters that extend the system's six unique characters when a
// template ends in more than six X's; advanced only when a name cannot be
// made with the current letters.
char mktempx_pfx[5] = "AAAA";

// Advances the prefix like an odometer; ZZZZ wraps to AAAA.
void bump_mktempx_pfx() {
  for (int i = 3; i >= 0; i--) {
    if (mktempx_pfx[i] != 'Z') {
      mktempx_pfx[i]++;
      return;
    }
    mktempx_pfx[i] = 'A';
  }
}

// Puts the prefix letters before the last six of the p trailing X's and
// lets the system make the last six unique, creating the file (mode 0600)
// so that the name is ours.  False when no file could be made.
bool mktempx_try(char *t, size_t len, size_t p) {
  if (p > 6) std::memcpy(t + len - p, mktempx_pfx + 4 - (p - 6), p - 6);
  int fd = mkstemp(t);
  if (fd < 0) return false;
  close(fd);
  return true;
}

}  // namespace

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

void S_mktempx(char **template_name) {
  char *t = template_name[0];
  if (!t) return;
  size_t len = std::strlen(t), j = 0;
  while (j < len && t[len - 1 - j] == 'X') j++;
  size_t p = j < 10 ? j : 10;
  std::string saved(t);
  if (mktempx_try(t, len, p)) return;
  if (p <= 6) {
    t[0] = '\0';
    return;
  }
  bump_mktempx_pfx();
  std::memcpy(t, saved.c_str(), len + 1);
  if (!mktempx_try(t, len, p)) t[0] = '\0';
}

void S_mktempseq(char **template_name, s_int *seq) {
  const char *t = template_name[0] ? template_name[0] : "";
  std::string name = next_free_sequence_name(t, seq);
  template_name[0] = c_s_cpy(name.c_str(), S_evaluator);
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
