/*
 * arg_modes.cpp — the table of the argument modes the routines reached
 * through .C and .Fortran declare, and the checks of the checking mode.
 *
 * The routines are listed in arg_modes_routines.inc (written by
 * tools/argmodes/gen_arg_modes.py from the names the S library and the
 * transcripts call); each routine's modes are read by the compiler off its
 * prototype, so the table cannot drift from the declarations.  Parameters
 * passed by value are not S arguments: the hidden lengths of Fortran
 * character arguments.
 */
#include "core/interface/arg_modes.h"

#include <dlfcn.h>

#include <array>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "core/evaluator/errors.h"
#include "core/interface/marshal.h"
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
    else if constexpr (std::is_pointer_v<E>) {
      using F = std::remove_cv_t<std::remove_pointer_t<E>>;
      if constexpr (std::is_same_v<F, char>) return 'c';
      else if constexpr (std::is_same_v<F, s_object>) return 'o';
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
};
template <class R, class... A, bool fortran>
struct modes_of<R(A...) noexcept, fortran> : modes_of<R(A...), fortran> {};

constexpr bool fortran_symbol(std::string_view symbol) { return !symbol.empty() && symbol.back() == '_'; }

struct routine_modes {
  const char *symbol;
  const char *modes;
};

#define S_ROUTINE_ENTRY(sym) {#sym, modes_of<decltype(sym), fortran_symbol(#sym)>::text.data()},
constexpr routine_modes table[] = {S_ROUTINES(S_ROUTINE_ENTRY)};
#undef S_ROUTINE_ENTRY

constexpr bool sorted() {
  for (std::size_t k = 1; k < std::size(table); k++)
    if (!(std::string_view(table[k - 1].symbol) < std::string_view(table[k].symbol))) return false;
  return true;
}
static_assert(sorted(), "the routines are listed in the order of their symbols");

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
    default: return true;
  }
}

// Whether the address lies in the object file that holds the engine.
bool in_engine(const void *address) {
  static const char *engine_file = [] {
    Dl_info info{};
    return dladdr(reinterpret_cast<const void *>(&s_declared_arg_modes), &info) && info.dli_fname
               ? strdup(info.dli_fname)
               : static_cast<char *>(nullptr);
  }();
  Dl_info info{};
  if (!address || !engine_file || !dladdr(address, &info) || !info.dli_fname) return false;
  return std::strcmp(info.dli_fname, engine_file) == 0;
}
}  // namespace

int s_arg_mode_checking = -1;

bool s_read_arg_mode_checking() {
  const char *v = std::getenv("VOREL_CHECK_ARG_MODES");
  s_arg_mode_checking = v && *v && std::strcmp(v, "0") != 0 ? 1 : 0;
  return s_arg_mode_checking > 0;
}

const char *s_declared_arg_modes(const char *symbol) {
  if (!symbol) return nullptr;
  std::size_t lo = 0, hi = std::size(table);
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    int c = std::strcmp(table[mid].symbol, symbol);
    if (c == 0) return table[mid].modes;
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

long s_arg_modes_count(void) { return static_cast<long>(std::size(table)); }

const char *s_arg_modes_symbol(long k) {
  return k >= 0 && k < s_arg_modes_count() ? table[k].symbol : nullptr;
}

const char *s_check_arg_count(const char *routine, const char *symbol, const void *address, long nargs,
                              s_evaluator *ev) {
  const char *modes = s_declared_arg_modes(symbol);
  if (!modes) {
    if (in_engine(address))
      intf_err("no argument modes are declared for this routine (%ld arguments given)", nargs, routine, ev);
    return nullptr;
  }
  long declared = static_cast<long>(std::strlen(modes));
  if (declared != nargs) {
    char f[128];
    std::snprintf(f, sizeof f, "called with %%ld arguments; the routine declares %ld", declared);
    intf_err(f, nargs, routine, ev);
  }
  return modes;
}

void s_check_arg_mode(const char *modes, long i, long mode, const char *routine, s_evaluator *ev) {
  char letter = modes[i];
  if (accepts(letter, mode)) return;
  char f[160];
  std::snprintf(f, sizeof f, "Argument %%ld has mode %s; the routine declares %s", mode_name(mode),
                declared_name(letter));
  intf_err(f, i + 1, routine, ev);
}
