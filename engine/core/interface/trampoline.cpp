/*
 * trampoline.cpp — one direct call of each arity from 0 to 128.
 *
 * Every argument is passed as a pointer-sized integer of the platform's
 * calling convention (data pointers for .C and .Fortran, hidden character
 * lengths, object pointers for .Call), never as a floating-point value, so
 * routines take everything by reference.  The call forms are generated from
 * an index sequence into a table indexed by the count.  After the call, the
 * floating-point check level decides whether the platform hook restores the
 * control word; on Linux x86-64 the hook does nothing.
 */
#include "core/interface/trampoline.h"

#include <array>
#include <utility>

#include "core/evaluator/errors.h"
#include "core/interface/loader.h"

s_int reset_floating_point_control_word_after_C_call = 0;

/* The platform hook of the evaluator: 1 when it found and restored an altered control word. */
extern "C" int S_init_floating_point(void) __attribute__((weak));

namespace {
using caller = long (*)(void *, const long *);

template <size_t... I>
long call_with(void *f, const long *w, std::index_sequence<I...>) {
  using fn = long (*)(decltype((void)I, 0L)...);
  return reinterpret_cast<fn>(f)(w[I]...);
}

template <size_t N>
long call_n(void *f, const long *w) {
  return call_with(f, w, std::make_index_sequence<N>{});
}

template <size_t... N>
constexpr std::array<caller, sizeof...(N)> make_table(std::index_sequence<N...>) {
  return {&call_n<N>...};
}

const std::array<caller, MAX_DYNAMIC_ARGS + 1> call_forms =
    make_table(std::make_index_sequence<MAX_DYNAMIC_ARGS + 1>{});

void *find(const char *symbol, s_evaluator *ev) {
  void *f = get_entry(symbol, ev);
  if (!f) S_error_ev(ev, "\"%s\" is not a symbol in the load table", symbol[0] == '_' ? symbol + 1 : symbol);
  return f;
}

long call(void *f, const char *symbol, const long *words, long count, s_evaluator *ev) {
  if (count > MAX_DYNAMIC_ARGS || count < 0)
    S_error_ev(ev, "Sorry, no more than 128 arguments allowed in dynamic call");
  long r = call_forms[(size_t)count](f, words);
  if (reset_floating_point_control_word_after_C_call != 0 && S_init_floating_point) {
    if (S_init_floating_point() == 1 && reset_floating_point_control_word_after_C_call > 1)
      S_warning_ev(ev, "Floating point control word was altered in or before call to C/Fortran function \"%s\"",
                   symbol);
  }
  return r;
}
}  // namespace

/* Calls the routine with that linker symbol; its result is not used. */
void do_x(const char *symbol, const long *words, long count, s_evaluator *ev) {
  void *f = find(symbol, ev);
  call(f, symbol, words, count, ev);
}

/* Calls a routine (looked up by symbol when not given) and returns its result word. */
long do_call(void *routine, const char *symbol, const long *words, long count, s_evaluator *ev) {
  void *f = routine ? routine : find(symbol, ev);
  return call(f, symbol, words, count, ev);
}

/* Reads the check level into *level and sets it from a value of 0 or more. */
void S_reset_floating_point_control_word_after_C_call(s_int *level) {
  s_int old = reset_floating_point_control_word_after_C_call;
  if (*level >= 0) reset_floating_point_control_word_after_C_call = *level;
  *level = old;
}
