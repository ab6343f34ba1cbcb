/*
 * binding.h — libraries opened with lazy binding whose calls name routines
 * that no loaded library defines.
 *
 * A library is opened with lazy binding: a call it makes to another
 * library's routine is bound at the first call.  When no loaded library
 * defines that routine, the dynamic linker cannot bind it and ends the
 * process on the spot ("symbol lookup error"), taking the session with it.
 * So right after a library is opened, the routines its calls name are
 * looked for; a library that names one that is defined nowhere is kept
 * loaded (a library opened later may define it) with a warning, and any
 * routine of it is refused with an error until every routine it names is
 * defined.
 */
#ifndef VOREL_CORE_INTERFACE_BINDING_H
#define VOREL_CORE_INTERFACE_BINDING_H

struct s_evaluator;

/* The number of opened libraries that still name undefined routines. */
extern int dl_unbound_count;

/* After a library is opened (handle h, file as opened, path as given):
 * warns "<path>: undefined symbol: <name>" when it names routines that
 * are defined nowhere, and remembers it. */
void dl_note_unbound(void *h, const char *file, const char *path, s_evaluator *ev);
/* After a library is closed: forgets it when it is no longer loaded. */
void dl_forget_unbound(const char *file);
/* Before the routine at address f is called: the error "\"<routine>\"
 * cannot be called: <path>: undefined symbol: <name>" when it lies in a
 * library that still names an undefined routine. */
void dl_check_callable_slow(void *f, const char *routine, s_evaluator *ev);
inline void dl_check_callable(void *f, const char *routine, s_evaluator *ev) {
  if (dl_unbound_count) dl_check_callable_slow(f, routine, ev);
}

#endif
