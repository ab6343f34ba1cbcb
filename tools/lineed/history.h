// The history file shared by editor processes: binary, commands ended by a
// NUL byte, with numbered markers once the file passes 8 KB (history.cpp).
#pragma once

// A place in the history: command number and line within it; -1 as the
// command means no such command.  Both are 32-bit.
struct histloc {
  int his_command;
  int his_line;
};

struct fixcmd {
  int fixfd;       // the history file (read and append), close-on-exec
  int fixind;      // number of the command being entered
  long fixcnt;     // offset indexed up to; the next command starts there
  int fixmax;      // history size
  int fixline;     // current line of the command being entered (always 0)
  int fixmask;     // table size less one (a power of two less one)
  long *fixcmds;   // start offset of each command, by number & fixmask
};

extern fixcmd *fc_fix;
extern int hist_version;

int hist_open();
void hist_eof();
// Records one command (its text without the line end): re-indexes and
// appends under an exclusive lock, in one write.
void hist_record(const char *text, int len);
long hist_position(int command);
int hist_copy(char *buf, int size, int command, int line);
histloc hist_find(const char *string, int index1, int flag, int direction);
char *hist_word(char *buf, int size, int word);
histloc hist_locate(int command, int line, int lines);
void hist_close();
void hist_cancel();
