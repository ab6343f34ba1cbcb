/*
 * arg_modes.cpp — the table of the prototypes of the routines reached
 * through .C, .Fortran and .Call, and the checks made with it.
 *
 * The routines are listed in arg_modes_routines.inc (written by
 * tools/argmodes/gen_arg_modes.py from the engine's, the graphics library's
 * and the shipped libraries' sources); each routine's modes are read by the
 * compiler off its prototype, so the table cannot drift from the
 * declarations.  Parameters passed by value are not S arguments: the hidden
 * lengths of Fortran character arguments.
 *
 * A call's record in the entry-point registry keeps the table's answer for
 * the address it resolved, so the table is searched (and the file of the
 * address asked of the loader) once per routine, not once per call.
 */
#include "core/interface/arg_modes.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/interface/marshal.h"
#include "core/interface/registry.h"
#include "core/memory/object.h"

#include "core/interface/arg_modes_routines.inc"

namespace {
template <class T>
struct always_false : std::false_type {};

// The letter of one parameter type; 0 for a parameter passed by value.  A
// char * is a character argument of a Fortran routine (its symbol ends in
// an underscore); a C routine reads through one the bytes of any data.
template <class T, bool fortran>
constexpr char mode_letter() {
  using P = std::remove_cv_t<T>;
  if constexpr (!std::is_pointer_v<P>) {
    return 0;
  } else {
    using E = std::remove_cv_t<std::remove_pointer_t<P>>;
    if constexpr (std::is_same_v<E, double>) return 'd';
    else if constexpr (std::is_same_v<E, float>) return 'f';
    else if constexpr (std::is_same_v<E, long>) return 'i'; /* s_int, f_int, int64_t */
    else if constexpr (std::is_same_v<E, char>) return fortran ? 'c' : 'v';
    else if constexpr (std::is_same_v<E, s_complex_struct> || std::is_same_v<E, std::complex<double>>
#ifdef VOREL_STATS_LINALG_LAPACK_H
                       || std::is_same_v<E, f_dcomplex>
#endif
                       )
      return 'z';
    else if constexpr (std::is_void_v<E> || std::is_same_v<E, s_evaluator>) return 'v';
    else if constexpr (std::is_same_v<E, s_object>) return 's'; /* an S object, as .Call hands it */
    else if constexpr (std::is_pointer_v<E>) {
      using F = std::remove_cv_t<std::remove_pointer_t<E>>;
      if constexpr (std::is_same_v<F, char>) return 'c';
      else if constexpr (std::is_same_v<F, s_object>) return 'o';
      else if constexpr (std::is_void_v<F>) return 'w'; /* a word the routine stores a pointer in */
      else static_assert(always_false<T>::value, "a parameter of a type .C cannot pass");
    } else {
      static_assert(always_false<T>::value, "a parameter of a type .C cannot pass");
    }
  }
}

template <class Fn, bool fortran>
struct modes_of;
template <class R, class... A, bool fortran>
struct modes_of<R(A...), fortran> {
  static constexpr std::array<char, sizeof...(A) + 1> make() {
    std::array<char, sizeof...(A) + 1> out{};
    std::size_t k = 0;
    for (char c : {mode_letter<A, fortran>()..., char(0)})
      if (c) out[k++] = c;
    return out;
  }
  static constexpr auto text = make();
  static constexpr bool returns_object = std::is_same_v<R, s_object *>;
};
template <class R, class... A, bool fortran>
struct modes_of<R(A...) noexcept, fortran> : modes_of<R(A...), fortran> {};

constexpr bool fortran_symbol(std::string_view symbol) { return !symbol.empty() && symbol.back() == '_'; }

template <class Fn, bool fortran>
constexpr s_routine_decl entry(const char *symbol, const char *file) {
  return {symbol, modes_of<Fn, fortran>::text.data(), file, modes_of<Fn, fortran>::returns_object};
}

#define S_ROUTINE_ENTRY(sym) entry<decltype(sym), fortran_symbol(#sym)>(#sym, nullptr),
#define S_FILE_ROUTINE_ENTRY(sym, file) entry<decltype(sym), fortran_symbol(#sym)>(#sym, file),
#define S_LIB_ROUTINE_ENTRY(ns, sym, file) entry<decltype(ns::sym), fortran_symbol(#sym)>(#sym, file),
constexpr s_routine_decl table[] = {S_ROUTINES(S_ROUTINE_ENTRY, S_FILE_ROUTINE_ENTRY)
                                        S_LIBRARY_ROUTINES(S_LIB_ROUTINE_ENTRY)};
#undef S_ROUTINE_ENTRY
#undef S_FILE_ROUTINE_ENTRY
#undef S_LIB_ROUTINE_ENTRY
constexpr long table_size = static_cast<long>(std::size(table));

// The entries in the order of their symbols (the engine's first among
// entries of one symbol), made on first use.
const std::vector<const s_routine_decl *> &sorted_table() {
  static const std::vector<const s_routine_decl *> order = [] {
    std::vector<const s_routine_decl *> v;
    for (const s_routine_decl &e : table) v.push_back(&e);
    std::stable_sort(v.begin(), v.end(), [](const s_routine_decl *a, const s_routine_decl *b) {
      int c = std::strcmp(a->symbol, b->symbol);
      if (c != 0) return c < 0;
      return a->file == nullptr && b->file != nullptr;
    });
    return v;
  }();
  return order;
}

// The first sorted position whose symbol is not below `symbol`.
std::size_t lower_position(const char *symbol) {
  const auto &v = sorted_table();
  auto below = [](const s_routine_decl *e, const char *s) { return std::strcmp(e->symbol, s) < 0; };
  return static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), symbol, below) - v.begin());
}

const char *mode_name(long mode) {
  switch (mode) {
    case S_MODE_NULL: return "NULL";
    case S_MODE_LOGICAL: return "logical";
    case S_MODE_INTEGER: return "integer";
    case S_MODE_SINGLE: return "single";
    case S_MODE_NUMERIC: return "double";
    case S_MODE_CHARACTER: return "character";
    case S_MODE_LIST: return "list";
    case S_MODE_COMPLEX: return "complex";
    case S_MODE_RAW: return "raw";
    default: return "a language object";
  }
}

const char *declared_name(char letter) {
  switch (letter) {
    case 'd': return "double";
    case 'f': return "single";
    case 'i': return "integer";
    case 'c': return "character";
    case 'z': return "complex";
    case 'o': return "list";
    case 's': return "an S object";
    case 'w': return "a word to store a pointer in (one number)";
    default: return "any";
  }
}

bool atomic_data(long mode) {
  return mode == S_MODE_NULL || mode == S_MODE_LOGICAL || mode == S_MODE_INTEGER || mode == S_MODE_SINGLE ||
         mode == S_MODE_NUMERIC || mode == S_MODE_CHARACTER || mode == S_MODE_COMPLEX || mode == S_MODE_RAW;
}

// Whether data of that mode is what a parameter of that letter reads.
bool accepts(char letter, long mode) {
  switch (letter) {
    case 'd': return mode == S_MODE_NUMERIC;
    case 'f': return mode == S_MODE_SINGLE;
    case 'i': return mode == S_MODE_INTEGER || mode == S_MODE_LOGICAL;
    case 'c': return mode == S_MODE_CHARACTER;
    case 'z': return mode == S_MODE_COMPLEX;
    case 'o': return !atomic_data(mode);
    case 's': return false; /* .C and .Fortran hand data, never an object */
    case 'w': return mode == S_MODE_NUMERIC || mode == S_MODE_INTEGER || mode == S_MODE_LOGICAL;
    default: return true;
  }
}

// The file name of a path, after its last "/".
const char *base_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The object file that holds the engine (this code).
const char *engine_file() {
  static const char *file = [] {
    Dl_info info{};
    return dladdr(reinterpret_cast<const void *>(&s_declared_arg_modes), &info) && info.dli_fname
               ? strdup(info.dli_fname)
               : static_cast<char *>(nullptr);
  }();
  return file;
}

// Whether a file name (no folder) is that of a library the table holds routines of.
bool covered_library(const char *name) {
  for (const s_routine_decl &e : table)
    if (e.file && std::strcmp(e.file, name) == 0) return true;
#define S_COVERED_FILE(file) \
  if (std::strcmp(file, name) == 0) return true;
  S_COVERED_FILES(S_COVERED_FILE)
#undef S_COVERED_FILE
  return false;
}

// The declaration of a record's routine at that address, through the record's cache.
const s_routine_decl *record_decl(s_entry_point *ep, const void *address, const char *symbol, bool *covered) {
  if (!ep) return s_find_routine_decl(symbol, address, covered);
  if (ep->ep_decl_address != address || !address) {
    bool c = false;
    ep->ep_decl = s_find_routine_decl(symbol, address, &c);
    ep->ep_decl_covered = c;
    ep->ep_decl_address = address;
  }
  *covered = ep->ep_decl_covered != 0;
  return ep->ep_decl;
}

bool takes_objects(const char *modes) { return std::strchr(modes, 's') != nullptr; }

bool takes_data(const char *modes) {
  for (const char *m = modes; *m; m++)
    if (*m != 's') return true;
  return false;
}

// Raises a .Call error: ".Call routine \"name\": " and the text.
[[noreturn]] void call_error(const char *name, const std::string &text, s_evaluator *ev) {
  S_error_ev(ev, ".Call routine \"%s\": %s", name ? name : "", text.c_str());
  std::abort(); /* (S_error_ev does not return) */
}
}  // namespace

int s_arg_mode_checking = 1;

void s_set_arg_mode_checking(int on) { s_arg_mode_checking = on ? 1 : 0; }

const char *s_declared_arg_modes(const char *symbol) {
  if (!symbol) return nullptr;
  const auto &v = sorted_table();
  std::size_t k = lower_position(symbol);
  return k < v.size() && std::strcmp(v[k]->symbol, symbol) == 0 ? v[k]->modes : nullptr;
}

long s_arg_modes_count(void) { return table_size; }

const s_routine_decl *s_arg_modes_entry(long k) { return k >= 0 && k < table_size ? sorted_table()[k] : nullptr; }

const char *s_arg_modes_symbol(long k) {
  const s_routine_decl *e = s_arg_modes_entry(k);
  return e ? e->symbol : nullptr;
}

const s_routine_decl *s_find_routine_decl(const char *symbol, const void *address, bool *covered) {
  *covered = false;
  if (!address) return nullptr;
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return nullptr;
  const char *engine = engine_file();
  bool in_engine = engine && std::strcmp(info.dli_fname, engine) == 0;
  const char *file = base_name(info.dli_fname);
  *covered = in_engine || covered_library(file);
  if (!*covered || !symbol) return nullptr;
  const auto &v = sorted_table();
  for (std::size_t k = lower_position(symbol); k < v.size() && std::strcmp(v[k]->symbol, symbol) == 0; k++)
    if (in_engine ? v[k]->file == nullptr : v[k]->file && std::strcmp(v[k]->file, file) == 0) return v[k];
  return nullptr;
}

const char *s_check_interface_call(s_entry_point *reg, const char *routine, long nargs, s_evaluator *ev) {
  bool covered = false;
  const s_routine_decl *d = record_decl(reg, reg->ep_func, reg->ep_symbol_name, &covered);
  if (!d) {
    if (covered && s_checking_arg_modes())
      intf_err("no argument modes are declared for this routine (%ld arguments given)", nargs, routine, ev);
    return nullptr;
  }
  if (takes_objects(d->modes)) intf_err("the routine takes S objects: call it through .Call", nargs, routine, ev);
  long declared = static_cast<long>(std::strlen(d->modes));
  if (declared != nargs) {
    char f[128];
    std::snprintf(f, sizeof f, "called with %%ld arguments; the routine declares %ld", declared);
    intf_err(f, nargs, routine, ev);
  }
  return s_checking_arg_modes() ? d->modes : nullptr;
}

void s_check_arg_mode(const char *modes, long i, long mode, long length, const char *routine, s_evaluator *ev) {
  char letter = modes[i];
  if (accepts(letter, mode) && (letter != 'w' || length >= 1)) return;
  if (letter == 'w' && accepts(letter, mode))
    intf_err("Argument %ld is empty; the routine stores a pointer in it", i + 1, routine, ev);
  char f[160];
  std::snprintf(f, sizeof f, "Argument %%ld has mode %s; the routine declares %s", mode_name(mode),
                declared_name(letter));
  intf_err(f, i + 1, routine, ev);
}

void s_check_dot_call(s_entry_point *ep, const void *address, const char *name, long nargs, s_evaluator *ev) {
  bool covered = false;
  const char *symbol = ep && ep->ep_symbol_name ? ep->ep_symbol_name : name;
  const s_routine_decl *d = record_decl(ep, address, symbol, &covered);
  if (!d) {
    if (covered && s_checking_arg_modes())
      call_error(name, "no argument modes are declared for this routine (" + std::to_string(nargs) +
                           " arguments given)", ev);
    return;
  }
  if (!d->returns_object) call_error(name, "the routine returns no S object: call it through .C", ev);
  if (takes_data(d->modes)) call_error(name, "the routine takes the data of vectors: call it through .C", ev);
  long declared = static_cast<long>(std::strlen(d->modes));
  if (declared != nargs)
    call_error(name, "called with " + std::to_string(nargs) + " arguments; the routine declares " +
                         std::to_string(declared), ev);
}
