/*
 * restart.cpp — the restart records of the frames.
 *
 * _Restart is the innermost frame with a restart set; the records keep the
 * others, so that clearing the innermost one makes the next one down the
 * innermost again.
 */
#include "core/evaluator/restart.h"

#include <cstdlib>
#include <cstring>

// Indexed by frame number. Growing may move the table, so a pointer to a record must not be kept
// across restart_table_grow.
s_restart_record *frame_Restart = nullptr;
int skip_error_handler = 0;
int no_restart_warning = 0;

namespace {
long n_records = 0;
}

// The table never shrinks. Added records are zeroed, which reads as no restart set, so the
// downward scans can pass over them.
void restart_table_grow(long n) {
  if (n <= n_records) return;
  void *p = std::realloc(frame_Restart, n * sizeof(s_restart_record));
  if (!p) std::abort();
  frame_Restart = static_cast<s_restart_record *>(p);
  std::memset(frame_Restart + n_records, 0, (n - n_records) * sizeof(s_restart_record));
  n_records = n;
}

// Nonzero flags record a restart in the frame, and bit 4 also sets its skip flag. Zero flags clear
// the frame's record and search downwards: with restarts in frames 2 and 5, clearing 5 makes 2
// innermost again and brings back its skip flag.
int S_set_Restart(int flags, long frame, s_evaluator *ev) {
  restart_table_grow(frame + 1);
  if (flags) {
    ev->_Restart = static_cast<int>(frame);
    frame_Restart[frame].frame = static_cast<int>(frame);
    frame_Restart[frame].skip_flag = (flags & 4) ? 1 : 0;
    skip_error_handler = frame_Restart[frame].skip_flag;
    return ev->_Restart;
  }
  frame_Restart[frame] = s_restart_record{0, 0, 0};
  ev->_Restart = 0;
  skip_error_handler = 0;
  for (long f = frame; f >= 0; f--) {
    if (frame_Restart[f].frame) {
      ev->_Restart = frame_Restart[f].frame;
      skip_error_handler = frame_Restart[f].skip_flag;
      break;
    }
  }
  return ev->_Restart;
}

int S_pop_Restart(long frame, s_evaluator *ev) {
  // The start is capped at the last record, since the frame may lie beyond the table.
  for (long f = frame < n_records ? frame : n_records - 1; f >= 0; f--)
    if (frame_Restart[f].frame) return S_set_Restart(0, f, ev);
  return ev->_Restart;
}

void S_clear_all_restart(s_evaluator *ev) {
  for (long f = 0; f <= ev->_Nframe && f < n_records; f++) frame_Restart[f] = s_restart_record{0, 0, 0};
  ev->_Restart = 0;
}

// An exchange: values receives the old pair even when a new one is set, so a second call with the
// same array restores it.
void S_get_restart_vars(s_int *set, s_int *values) {
  s_evaluator *ev = S_evaluator;
  if (!values) return;
  s_int old0 = ev->_Restart, old1 = skip_error_handler;
  if (set && *set) {
    ev->_Restart = static_cast<int>(values[0]);
    skip_error_handler = static_cast<int>(values[1]);
  }
  values[0] = old0;
  values[1] = old1;
}

// A negative value only queries the setting.
void S_set_no_restart_warning(s_int *value) {
  long old = no_restart_warning;
  if (*value >= 0) no_restart_warning = static_cast<int>(*value);
  *value = old;
}
