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

#include <dlfcn.h>
#include <link.h>

#include <array>
#include <cstddef>
#include <unordered_map>
#include <utility>

#include "core/evaluator/app_kind.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/hooks.h"
#include "core/evaluator/signals.h"
#include "core/interface/binding.h"
#include "core/interface/loader.h"
#include "core/interface/registry.h"

s_int reset_floating_point_control_word_after_C_call = 0;


namespace {
using caller = long (*)(void *, const long *);

template <size_t... I>
long call_with(void *f, const long *w, std::index_sequence<I...>) {
  using fn = long (*)(decltype((void)I, 0L)...);
  long r = reinterpret_cast<fn>(f)(w[I]...);
  __asm__ volatile("" : "+r"(r));  // no tail call: the interrupt handler finds this frame above the routine's
  return r;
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

// The executable segment of a loaded library that holds address f; for the
// engine's own routines (and the program's) an empty span, except for the
// statistical routines, whose frames the interrupt handler walks first.
struct segment_search {
  uintptr_t f;
  s_foreign_span span;
};

int find_segment(struct dl_phdr_info *info, size_t, void *data) {
  auto *s = static_cast<segment_search *>(data);
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    uintptr_t lo = info->dlpi_addr + ph.p_vaddr, hi = lo + ph.p_memsz;
    if (s->f >= lo && s->f < hi) {
      s->span = {lo, hi, 0, nullptr};
      return 1;
    }
  }
  return 0;
}

// The spans found so far, by routine address.  Working a span out takes a
// symbol lookup (dladdr) and a walk of the program headers, far dearer than
// most foreign calls, so it is done once per routine.  The dynamic linker
// counts the objects it has unloaded; when that count moves, a library may
// have gone and another taken its addresses, so each kept span is worked
// out again when next asked for.  Entries are updated in place, never
// erased: the interrupt handler may hold a pointer to the span of a call
// still running further out.
struct known_span {
  unsigned long long unloads;  // the unload count when the span was found
  s_foreign_span span;
};

struct unload_count {
  unsigned long long subs;
  bool known;
};

int read_unloads(struct dl_phdr_info *info, size_t size, void *data) {
  auto *c = static_cast<unload_count *>(data);
  if (size >= offsetof(struct dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs)) {
    c->subs = info->dlpi_subs;
    c->known = true;
  }
  return 1;  // the counters are the same in every entry: one is enough
}

const s_foreign_span *span_of(void *f) {
  static std::unordered_map<void *, known_span> known;
  // The entry asked for last (the usual loop calls one routine again and
  // again): map entries stay where they are, so a pointer to it holds.
  static void *last_f = nullptr;
  static known_span *last = nullptr;
  unload_count now{0, false};
  dl_iterate_phdr(read_unloads, &now);
  if (now.known && last && last_f == f && last->unloads == now.subs)
    return last->span.high ? &last->span : nullptr;
  auto it = known.find(f);
  if (now.known && it != known.end() && it->second.unloads == now.subs) {
    last_f = f;
    last = &it->second;
    return it->second.span.high ? &it->second.span : nullptr;
  }
  Dl_info theirs{};
  if (!dladdr(f, &theirs)) return nullptr;
  segment_search s{reinterpret_cast<uintptr_t>(f), {0, 0, 0, nullptr}};
  Dl_info mine{};
  bool own = !dladdr(reinterpret_cast<void *>(&span_of), &mine) || theirs.dli_fbase == mine.dli_fbase ||
             !theirs.dli_fname || !theirs.dli_fname[0];
  if (!own) dl_iterate_phdr(find_segment, &s);
  else if (const s_foreign_span *engine = s_engine_routine_span(f)) s.span = *engine;
  known_span &kept = known[f] = {now.subs, s.span};
  last_f = f;
  last = &kept;
  return kept.span.high ? &kept.span : nullptr;
}

// The span of a routine whose address a registry record gave.  Such an
// address holds only while its library stays loaded, and the records are
// reset whenever the session loads or closes a library, so the span found
// for it holds as long as the records are not reset: the routine called
// last is answered again without asking the dynamic linker for its count
// of unloaded objects (a library closed behind the session's back leaves
// the record's address itself dangling, span or not).
const s_foreign_span *span_of_registered(void *f) {
  static void *last_f = nullptr;
  static unsigned long last_resets = 0;
  static const s_foreign_span *last = nullptr;
  if (f && last_f == f && last_resets == s_entry_point_resets) return last;
  unsigned long resets = s_entry_point_resets;
  const s_foreign_span *span = span_of(f);
  last_f = f;
  last_resets = resets;
  last = span;
  return span;
}

// The span of the routine running, for the interrupt handler; the one
// before comes back however the call ends.
struct running_span {
  const s_foreign_span *before;
  explicit running_span(const s_foreign_span *span) : before(s_foreign_span_swap(span)) {}
  ~running_span() { s_foreign_span_swap(before); }
  running_span(const running_span &) = delete;
  running_span &operator=(const running_span &) = delete;
};

// Calls one of the engine's statistical routines.  When the interrupt
// handler cannot unwind the routine's frames it comes back here, and the
// interrupt is raised from this frame.
__attribute__((noinline)) long call_walked(void *f, const long *words, long count, const s_foreign_span *span) {
  s_foreign_span walked = *span;
  walked.entry = reinterpret_cast<uintptr_t>(call_forms[(size_t)count]);
  jmp_buf back;
  walked.jump = &back;
  running_span running(&walked);
  if (setjmp(back) != 0) {
    process_signal();       // unwinds as an interrupt
    S_error("Interrupt");   // (never reached: the routine is not run again)
  }
  return call_forms[(size_t)count](f, words);
}

long call(void *f, const char *symbol, const long *words, long count, bool registered, s_evaluator *ev) {
  if (count > MAX_DYNAMIC_ARGS || count < 0)
    S_error_ev(ev, "Sorry, no more than 128 arguments allowed in dynamic call");
  dl_check_callable(f, symbol, ev);
  long r;
  {
    const s_foreign_span *span = registered ? span_of_registered(f) : span_of(f);
    if (span && span->entry) {
      r = call_walked(f, words, count, span);
    } else {
      running_span running(span);
      r = call_forms[(size_t)count](f, words);
    }
  }
  // The platform hook answers 1 when it found the control word altered and
  // put it back.
  if (reset_floating_point_control_word_after_C_call != 0) {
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
  call(f, symbol, words, count, false, ev);
}

/* Calls a routine (looked up by symbol when not given) and returns its result word. */
long do_call(void *routine, const char *symbol, const long *words, long count, s_evaluator *ev) {
  void *f = routine ? routine : find(symbol, ev);
  return call(f, symbol, words, count, false, ev);
}

/* do_call for an address taken from a registry record. */
long do_call_registered(void *routine, const char *symbol, const long *words, long count, s_evaluator *ev) {
  if (!routine) return do_call(routine, symbol, words, count, ev);
  return call(routine, symbol, words, count, true, ev);
}

/* Reads the check level into *level and sets it from a value of 0 or more. */
void S_reset_floating_point_control_word_after_C_call(s_int *level) {
  s_int old = reset_floating_point_control_word_after_C_call;
  if (*level >= 0) reset_floating_point_control_word_after_C_call = *level;
  *level = old;
}
