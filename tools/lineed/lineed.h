// lineed: what the pseudo-terminal wrapper and its line-editing library
// share.  The wrapper (main.cpp, pass.cpp) runs a program on a
// pseudo-terminal and calls `kread` in place of a read of its standard input
// while editing is on; the library (edit.cpp and the style files) calls back
// `get_editor_type` and reads `opt_flag` and `progdone`.
#pragma once

#include <csignal>
#include <cstddef>

// ---- defined by the wrapper -------------------------------------------------
// Editing style: 1 gmacs, 2 emacs, 8 vi.
extern int opt_flag;
// The style chosen from S_LINEEDITOR, VISUAL and EDITOR (vi when none names one).
int get_editor_type();
// 8 (vi), 1 (gmacs), 2 (emacs) or 0 for an editor name.
int valid_editor_type(const char *name);
// Last path component of a path.
const char *t_basename(const char *path);

// ---- defined by the editing library -----------------------------------------
// Number of an interrupt, quit or suspend signal caught and not yet forwarded.
extern volatile sig_atomic_t progdone;
// Set by the wrapper's handlers for events that must end a line read early
// without a signal to forward (the child changed state, termination asked).
extern volatile sig_atomic_t e_wakeup;

// Reads one edited line (or plain bytes) from fd into buf (size n).
int kread(int fd, char *buf, int n);
int set_edit(int fd, int style);
int e_setraw(int fd);
int e_setalt(int fd);
void e_setcooked(int fd);
// The child's output, so that the library knows the prompt.
void e_setup_prime(const char *text);
// The same for n bytes of output that may hold NUL bytes.
void e_setup_prime_bytes(const char *data, size_t n);
void e_reset_prime();
// The prompt as the capture buffer holds it (the output since the last
// carriage return or newline).
const char *e_prime_prompt();
// Whether the line that a suspend cut short is kept for the next edit.
bool e_line_kept();
// Keys read with an earlier line and not used yet (typed ahead in one read).
int e_keys_waiting();
// Usable terminal width (from COLUMNS only).
int e_window(int fd);
