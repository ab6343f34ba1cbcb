// What the vi input and display (vi.cpp) and vi control mode
// (vi_control.cpp) share.  The line is edited in `editb.e_inbuf` without the
// prompt; e_cur is the index of the character under the cursor (in append
// mode the last character typed), e_eol the index of the last character,
// both -1 on an empty line.
#pragma once

#include "edit.h"

namespace vi {

constexpr int BUFSZ = 258;  // undo copies, last insertion, yank buffer
constexpr int ESC = 27;
constexpr int COUNT_MAX = 1 << 30;  // counts are cut to this

// Input modes and the results of control mode.
enum Mode { APPEND = 1, REPLACE = 2, SEARCHMODE = 3, CONTROL = 4, ACCEPT = 5 };
// Display modes of refresh.
enum Display { D_CONTROL, D_INPUT, D_TRANSLATE };

// The vi display state, nine ints (editb.e_globals points at it).
struct globals {
  int wind_first;
  int wind_last;
  int last_motion;
  int marker_due;
  int marker_shown;
  int prev_col;
  int prev_pos;
  int prev_wind_first;
  int prev_char;
};
extern globals G;

extern int last_cmd;
// Where the insertion being typed began when a key moved the insertion
// point in input mode (erasing may then reach back to the line's start);
// -1: it began at e_fcol.
extern int ins_from;
extern int last_find;
extern int direction;
extern char *yankbuf;
extern int cur_mode;  // the input mode being typed in (for the display)

inline genchar *text() { return editb.e_inbuf; }
inline int &cur() { return editb.e_cur; }
inline int &eol() { return editb.e_eol; }

void refresh(Display mode);
void sync_cursor();
void cursor(int x);
void pr_prompt();
void append(int c, int mode);
// Appends a character's n bytes whole, or nothing (false) when they do not
// fit the line's room.
bool append_bytes(const char *bytes, int n, int mode);
bool overwrite_char(const char *bytes, int n);
void VIgetline(int mode);
int cntlmode();
void save_v();
void save_last();
void del_line(int mode);
void delete_chars(int count, int mode);
int backword(int count, int key);
void window_empty();
// Through the history by count commands ("j" forward, "k" back).
void history_move(int count);
// A new line: no line kept aside, the history at the command being entered.
void history_reset();

}  // namespace vi
