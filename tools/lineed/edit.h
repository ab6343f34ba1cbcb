// Editing library internals shared by the core (edit.cpp), the emacs style
// (emacs.cpp), the vi style (vi.cpp, vi_control.cpp) and the history
// (history.cpp).  One global editing record, `editb`, holds the state of the
// line being edited; the styles point its buffers at their own storage.
#pragma once

#include <termios.h>

#include "lineed.h"

typedef char genchar;

struct edit {
  int e_kill;      // the terminal's kill character
  int e_erase;     // the terminal's erase character
  int e_eof;       // the terminal's end-of-file character
  int e_fchar;     // emacs: the mark; vi: character of the last find (-1 none)
  int e_plen;      // prompt length in bytes
  char e_crlf;     // 1 when the prompt may be rewritten from column 0
  int e_llimit;    // line limit
  int e_hline;     // history command on display
  int e_hloff;     // line within it
  int e_hismin;    // command being entered less the history size, >= 0
  int e_hismax;    // number of the command being entered
  int e_raw;       // 0 cooked, 1 raw, 2 alternate
  int e_cur;       // cursor
  int e_eol;       // end of line
  int e_pcur;      // vi: physical column of the terminal cursor
  int e_peol;      // vi: last physical column
  int e_mode;      // vi: count of the last text command
  int e_index;     // keys waiting in e_lbuf
  int e_repeat;    // vi: count of the command being read
  int e_saved;     // vi: e_Ubuf holds the line
  int e_fcol;      // vi: first position input-mode erasing may reach
  int e_ucol;      // vi: cursor kept with the undo copy, -2 none
  int e_addnl;     // vi: append a line end when the edit ends
  int e_wsize;     // width of the editing window
  genchar *e_inbuf;
  genchar *e_prompt;  // carriage return + prompt text
  genchar *e_ubuf;
  genchar *e_tmp;
  genchar *e_search;
  genchar *e_Ubuf;
  genchar *e_physbuf;
  int e_lbuf[80];     // pushed-back keys, last in first out
  int e_fd;
  int e_ttyspeed;
  int *e_globals;
  genchar *e_window;  // vi: what the terminal window shows
};

extern edit editb;
extern struct termios ttyparm, nttyparm;
extern int editfd;

// Thrown by e_getchar to the running editing entry point: -2 no usable
// input (end of input, interrupt flag), -4 reads kept failing.
struct e_jump {
  int code;
};

enum { E_COOKED = 0, E_RAW = 1, E_ALT = 2 };

// Keys that a terminal sends as escape sequences (ESC "[" ... or ESC "O"
// ...), read as one key by e_getkey: codes above the byte values.  Keys
// the styles bind have codes of their own; every other sequence (function
// keys, Insert, PgUp, PgDn, keys with modifiers) is KEY_OTHER.
enum {
  KEY_UP = 0x101,
  KEY_DOWN,
  KEY_RIGHT,
  KEY_LEFT,
  KEY_HOME,
  KEY_END,
  KEY_DELETE,
  KEY_OTHER
};

void e_setup(int fd, int prsize);
int e_getchar();
// The next key, an escape sequence read whole.  After an ESC with no key
// waiting, the next byte is waited for at most esc_wait_ms milliseconds
// (-1: as long as it takes); ESC is returned when none comes or when what
// follows starts no sequence (that key is then the next one).
int e_getkey(int esc_wait_ms);
void e_ungetchar(int c);
// A typed character: the key first and, when it begins a UTF-8 character,
// the keys that complete it (a key that does not is left for the next
// read).  Its bytes go to out (room for 4); returns their count.
int e_char_key(int first, char *out);
// The line being edited when a suspend cut the edit short (at: the cursor
// position in it), and taking it back at the start of the next edit: its
// length (at most size - 1 bytes, NUL-terminated), 0 when none was kept.
void e_keep_line(const char *text, int len, int at);
int e_kept_line(char *buf, int size, int *at);

void e_putchar(int c);
void e_flush();
void e_ringbell();
void e_crlf();
int e_virt_to_phys(const genchar *v, genchar *p, int c, int vs, int ps);
char *e_movstr(const char *src, char *dst);
[[noreturn]] void e_failed(const char *name, const char *msg);
int local_tcget(int fd, struct termios *t);
int local_tcset(int fd, const struct termios *t);
// Keeps the display stream buffered (it is the user's terminal).
void e_stream_init();

int emacs_read(int fd, char *buf, int n);
int vi_read(int fd, char *buf, int n);

// Characters of the line.  A well-formed UTF-8 sequence, together with the
// zero-width marks that follow it, is one character; any other byte is a
// character of its own.  Cursor moves and deletions go by whole characters,
// so that no edit leaves part of a multibyte character behind.
//   e_charlen: bytes of the character at i (text ends at end), at least 1;
//     *width (when given): the columns it takes on the terminal, 0 to 2
//     (-1 for a byte that is no UTF-8 character; 0 for a mark with no base)
//   e_nextchar / e_prevchar: index of the next character / of the one
//     before i, scanning from start
int e_charlen(const genchar *b, int i, int end, int *width);
inline int e_nextchar(const genchar *b, int i, int end) { return i < end ? i + e_charlen(b, i, end, nullptr) : end; }
int e_prevchar(const genchar *b, int i, int start);
// Index where the character holding byte i begins (text from start to end).
int e_charstart(const genchar *b, int i, int start, int end);

// One terminal column of a displayed line: the bytes written there (a UTF-8
// character may take several), or the right half of a two-column character
// (n 0: nothing of its own is written).  n E_UNKNOWN: what the terminal
// shows there is not known, so it differs from everything.
constexpr unsigned char E_UNKNOWN = 0xff;
struct e_cell {
  unsigned char n;
  unsigned char w;  // columns the terminal moves when it is written
  char s[14];
};
constexpr e_cell E_HALF{0, 0, {}};
inline bool e_same(const e_cell &a, const e_cell &b) {
  return a.n != E_UNKNOWN && a.n == b.n && __builtin_memcmp(a.s, b.s, a.n) == 0;
}
inline e_cell e_byte_cell(char c) { return e_cell{1, 1, {c}}; }
void e_put_cell(const e_cell &k);
// The displayed form of b from index from to end into p from column ps
// (at most 258 columns): ASCII as it is, tabs as blanks to the next
// multiple of 8, other control bytes as caret pairs, a UTF-8 character in
// its one or two columns, a byte that belongs to no character as U+FFFD.
// raw: bytes copied without the caret form (the prompt).  Returns the column
// where index c begins (ps when it is not reached; in vi style a tab or
// caret pair under the cursor gives its last column); *len gets the end.
int e_to_cells(const genchar *b, int from, int end, int c, e_cell *p, int ps, bool raw, int *len);

// Bytes of a string with control characters shown as the editor shows them.
inline bool e_isprint(int c) { return c >= 0x20 && c < 0x7f; }
