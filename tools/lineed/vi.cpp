// Vi editing: the entry point, input mode and the display.  A line is
// typed in input mode in the raw state, each key read and shown by the
// editor (the terminal driver's own line editing would keep only 4095
// bytes of a long pasted line); ESC enters control mode (vi_control.cpp),
// and the two alternate until the line is accepted.  Keys a terminal sends
// as sequences are one key each: in input mode the arrows, Home, End and
// Delete move along the line and through the history.  The window shows
// the text right of the prompt and scrolls sideways by half its width,
// with a marker right of it ("<", ">" or "*") when text is hidden.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "history.h"
#include "vi.h"

namespace vi {
globals G;
int cur_mode = CONTROL;
}  // namespace vi

namespace {
using namespace vi;

constexpr int PRSIZE = 78;  // prompt size for e_setup (80-byte buffer)
// How long an ESC typed in input mode waits for the rest of a key's
// sequence: a terminal sends a key's bytes together, a user types ESC
// alone.
constexpr int ESC_WAIT_MS = 100;
char Prompt[80];
char SearchBuf[BUFSZ];
char Physbuf[516];
char Ubuf[BUFSZ];
char ubuf[BUFSZ];
char Window[170];
char Text[BUFSZ + 4];  // the line being edited (the caller gets a copy)
bool first_call = true;

// The physical line as terminal columns, and what the window shows.
e_cell Physcells[520];
int Physlen = 0;
e_cell Wincells[170];

int physlen() { return Physlen; }

// The physical line from the text, with the column where index c begins.
int translate(const genchar *t, int c) {
  Physlen = 0;
  int end = static_cast<int>(std::strlen(t));
  return end > 0 ? e_to_cells(t, 0, end, c, Physcells, 0, false, &Physlen) : 0;
}

// What a column of the physical line shows: blank beyond its end, and
// blank for half a two-column character at either edge of the window.
e_cell physchar(int i) {
  if (i < 0 || i >= Physlen) return e_byte_cell(' ');
  const e_cell &k = Physcells[i];
  if ((k.n == 0 && i == G.wind_first) || (k.w == 2 && i == G.wind_first + editb.e_wsize - 1)) return e_byte_cell(' ');
  return k;
}

// Writes part of the physical line: count columns from column col (the
// right half of a two-column character comes with its left half).
void putstring(int col, int count) {
  for (int i = 0; i < count; i++) {
    e_cell k = physchar(col + i);
    if (k.n != 0) e_put_cell(k);
  }
}

}  // namespace

namespace vi {

void pr_prompt() {
  std::fputs(editb.e_prompt, stderr);
  std::fflush(stderr);
}

void window_empty() {
  for (e_cell &k : Wincells) k.n = E_UNKNOWN;
  G.wind_last = editb.e_wsize - 1;  // every column is rewritten
  G.prev_pos = -1;
}

// Moves the terminal cursor to physical column x.
void cursor(int x) {
  int p = editb.e_pcur;
  if (x > p) {
    putstring(p, x - p);
  } else if (x < p) {
    if (editb.e_crlf && (p - x) > (p - G.wind_first + editb.e_plen) / 2) {
      pr_prompt();
      putstring(G.wind_first, x - G.wind_first);
    } else {
      for (int i = x; i < p; i++) e_putchar('\b');
    }
  }
  editb.e_pcur = x;
}

// Shows the line: translate it to its physical form, scroll the window so
// the cursor is inside, write the window columns that differ and the marker.
void refresh(Display mode) {
  if (editb.e_index > 0) {
    int next = editb.e_lbuf[editb.e_index - 1];
    if (next != ESC && next != '\n' && next != '\r') {
      G.prev_pos = -1;
      return;
    }
  }
  int pc = eol() >= 0 ? translate(text(), cur()) : (Physlen = 0);
  int plast = physlen();
  editb.e_peol = plast > 0 ? plast - 1 : 0;
  if (mode == D_TRANSLATE) return;
  int w = editb.e_wsize;
  if (pc < G.wind_first || pc >= G.wind_first + w) {
    cursor(G.wind_first);
    G.wind_first = pc - w / 2;
    if (G.wind_first < 0) G.wind_first = 0;
    editb.e_pcur = G.wind_first;
  }
  int newlast = plast - 1 - G.wind_first;
  if (newlast > w - 1) newlast = w - 1;
  int d = 0;
  while (d <= newlast && d <= G.wind_last && e_same(Wincells[d], physchar(G.wind_first + d))) d++;
  int upto = newlast > G.wind_last ? newlast : G.wind_last;
  if (d > upto && G.prev_pos == cur() && G.prev_wind_first == G.wind_first) {
    e_flush();
    return;
  }
  if (d <= upto) {
    cursor(G.wind_first + d);
    for (int i = d; i <= upto; i++) {
      e_cell ch = i <= newlast ? physchar(G.wind_first + i) : e_byte_cell(' ');
      if (i <= newlast)
        Wincells[i] = ch;
      else
        Wincells[i].n = E_UNKNOWN;
      if (ch.n != 0) e_put_cell(ch);
    }
    editb.e_pcur = G.wind_first + upto + 1;
    G.wind_last = newlast;
  }
  int m;
  if (editb.e_peol < w)
    m = ' ';
  else if (G.wind_first != 0)
    m = editb.e_peol >= G.wind_first + w ? '*' : '<';
  else
    m = '>';
  G.marker_due = m;
  if (m != G.marker_shown) {
    cursor(G.wind_first + w);
    e_putchar(m);
    editb.e_pcur++;
    G.marker_shown = m;
  }
  G.prev_col = pc;
  G.prev_pos = cur();
  G.prev_wind_first = G.wind_first;
  G.prev_char = cur() >= 0 ? static_cast<unsigned char>(text()[cur()]) : 0;
  int target = pc;
  if (mode == D_INPUT && cur_mode != REPLACE && cur() >= 0) target = pc + (pc < Physlen && Physcells[pc].w == 2 ? 2 : 1);
  cursor(target);
  e_flush();
}

// Brings the terminal cursor onto the cursor's character.
void sync_cursor() {
  if (eol() < 0) return;
  int pc = translate(text(), cur() < 0 ? 0 : cur());
  if (pc < G.wind_first || pc >= G.wind_first + editb.e_wsize) {
    window_empty();
    refresh(D_CONTROL);
    return;
  }
  cursor(pc);
  e_flush();
  G.prev_col = pc;
  G.prev_pos = cur();
  G.prev_char = static_cast<unsigned char>(text()[cur()]);
}

// Inserts c behind the cursor (or overwrites in search mode inside the line).
void append(int c, int mode) {
  if (eol() >= editb.e_llimit) return;
  genchar *t = text();
  if (mode == APPEND || mode == REPLACE || cur() == eol()) {
    std::memmove(t + cur() + 2, t + cur() + 1, static_cast<size_t>(eol() - cur() + 1));
    eol()++;
  }
  cur()++;
  t[cur()] = static_cast<char>(c);
  if (cur() > eol()) {
    eol() = cur();
    t[eol() + 1] = '\0';
  }
}

bool append_bytes(const char *bytes, int n, int mode) {
  if (eol() + n > editb.e_llimit) return false;
  for (int i = 0; i < n; i++) append(static_cast<unsigned char>(bytes[i]), mode);
  return true;
}

// The whole character under the cursor becomes the n bytes given (false,
// and nothing changed, when the line's room does not take them).
bool overwrite_char(const char *bytes, int n) {
  genchar *t = text();
  if (cur() < 0 || cur() > eol()) return false;
  int old = e_charlen(t, cur(), eol() + 1, nullptr);
  if (eol() + n - old > editb.e_llimit) return false;
  std::memmove(t + cur() + n, t + cur() + old, static_cast<size_t>(eol() + 2 - cur() - old));
  std::memcpy(t + cur(), bytes, static_cast<size_t>(n));
  eol() += n - old;
  return true;
}

// A key that a terminal sends as a sequence, typed in input mode.  The
// arrows left and right, Home and End move the insertion point along the
// line, Delete removes the character behind it, and the arrows up and
// down go through the history as "k" and "j" do, the insertion point at
// the end of the line.  Typing goes on where the insertion point is then:
// the text typed before is the last insertion and a new one begins there,
// and erasing may reach back to the start of the line, as in a line
// editor.  Any other such key, and any in search mode, rings the bell.
// Returns the input mode.
int input_key(int c, int mode) {
  if (mode == SEARCHMODE || c == KEY_OTHER) {
    e_ringbell();
    return mode;
  }
  genchar *t = text();
  if (mode == REPLACE) {  // the character to overwrite is behind the insertion point
    if (cur() > 0 && cur() <= eol()) cur() = e_charstart(t, cur(), 0, eol() + 1);
    cur()--;
  }
  save_last();
  int ip = cur() + 1;  // the insertion point
  switch (c) {
    case KEY_LEFT:  // by whole characters
      if (ip > 0)
        ip = e_charstart(t, ip - 1, 0, eol() + 1);
      else
        e_ringbell();
      break;
    case KEY_RIGHT:
      if (ip <= eol())
        ip = e_nextchar(t, ip, eol() + 1);
      else
        e_ringbell();
      break;
    case KEY_HOME: ip = 0; break;
    case KEY_END: ip = eol() + 1; break;
    case KEY_DELETE:
      if (ip <= eol()) {
        int k = e_charlen(t, ip, eol() + 1, nullptr);
        std::memmove(t + ip, t + ip + k, static_cast<size_t>(eol() - ip - k + 2));
        eol() -= k;
      } else {
        e_ringbell();
      }
      break;
    default:  // up and down
      history_move(c == KEY_UP ? -1 : 1);
      ip = eol() + 1;
      break;
  }
  cur() = ip - 1;
  ins_from = ip;
  editb.e_fcol = 0;
  return APPEND;
}

// Input mode until the line is accepted, input ends, or (search mode) the
// search text is complete.
void VIgetline(int mode) {
  editb.e_addnl = 1;
  if (mode == CONTROL) {
    int r = cntlmode();
    if (r == ACCEPT) return;
    mode = r;
    cur_mode = mode;
    refresh(D_INPUT);
  }
  genchar *t = text();
  for (;;) {
    cur_mode = mode;
    bool full = eol() >= editb.e_llimit || editb.e_peol >= editb.e_llimit;
    if (full && mode != SEARCHMODE) {
      // Full: the line goes to the child as it stands, without a newline,
      // and the next read edits the rest.  The child's terminal joins the
      // pieces into one line, so a child that has no continuation lines
      // of its own gets the line whole.  (A search text that fills the
      // line takes no more characters: they are refused below.)
      editb.e_addnl = 0;
      refresh(D_INPUT);
      return;
    }
    int c = e_getkey(ESC_WAIT_MS);
    if (c == 22) {  // ^V: the next key as it is
      c = e_getchar();
      if (full)
        e_ringbell();
      else
        append(c, mode == REPLACE ? APPEND : mode);
      refresh(D_INPUT);
      continue;
    }
    if (c > 0xff) {  // a key a terminal sends as a sequence
      mode = input_key(c, mode);
      cur_mode = mode;
      refresh(D_INPUT);
      continue;
    }
    int before = mode == REPLACE ? cur() - 1 : cur();  // character before the insertion point
    bool quoted = before >= 0 && before <= eol() && t[before] == '\\';
    if (c == editb.e_kill) {
      if (quoted) {
        t[before] = static_cast<char>(c);
      } else if (mode == SEARCHMODE) {
        eol() = cur() = 0;
        t[1] = '\0';
      } else {
        del_line(0);
        editb.e_fcol = 0;
      }
      refresh(D_INPUT);
      continue;
    }
    if (c == editb.e_erase || c == '\b') {
      if (quoted) {
        t[before] = static_cast<char>(c);
      } else if (mode == SEARCHMODE && eol() == 0) {
        eol() = cur() = -1;
        t[0] = '\0';
        refresh(D_INPUT);
        return;
      } else if (mode != REPLACE && cur() > 0) {
        int from = e_charstart(t, cur(), 0, eol() + 1);  // the whole character typed last
        int k = cur() - from + 1;
        cur() = from;
        delete_chars(k, 'c');
      } else if (mode == REPLACE && cur() >= 0 && cur() <= eol()) {
        cur() = e_charstart(t, cur(), 0, eol() + 1);  // the whole character to overwrite
        delete_chars(e_charlen(t, cur(), eol() + 1, nullptr), 'c');
      } else {
        delete_chars(1, 'c');
      }
      refresh(D_INPUT);
      continue;
    }
    if (c == editb.e_eof) {
      if (before < 0) {
        editb.e_addnl = 0;
        if (mode != SEARCHMODE) save_last();
        return;
      }
      continue;
    }
    if (c == '\n' || c == '\r') {
      if (mode != SEARCHMODE) save_last();
      return;
    }
    if (c == 23) {  // ^W
      if (cur() < 0 || cur() < editb.e_fcol) {
        e_ringbell();
      } else if (cur() > editb.e_fcol && std::isspace(static_cast<unsigned char>(t[cur() - 1]))) {
        delete_chars(1, 'c');
      } else {
        int end = cur();
        cur() = backword(1, 'b');
        delete_chars(end - cur() + 1, 'c');
      }
      refresh(D_INPUT);
      continue;
    }
    if (c == ESC) {
      if (mode == SEARCHMODE) {
        e_ringbell();
        continue;
      }
      if (mode == REPLACE && cur() > 0) cur()--;
      int r = cntlmode();
      if (r == ACCEPT) return;
      mode = r;
      cur_mode = mode;
      refresh(D_INPUT);
      continue;
    }
    if (mode == REPLACE) {
      // A typed character overwrites the whole character under the cursor;
      // on the last character it is deleted and typing appends from there.
      char bytes[4];
      int len = e_char_key(c, bytes);
      if (cur() > 0 && cur() <= eol()) cur() = e_charstart(t, cur(), 0, eol() + 1);
      int last = eol() >= 0 ? e_charstart(t, eol(), 0, eol() + 1) : 0;
      if (cur() >= 0 && cur() < last) {
        if (overwrite_char(bytes, len))
          cur() = e_nextchar(t, cur(), eol() + 1);
        else
          e_ringbell();
      } else {
        if (cur() >= 0 && cur() <= eol()) delete_chars(e_charlen(t, cur(), eol() + 1, nullptr), 'c');
        mode = APPEND;
        cur_mode = mode;
        if (!append_bytes(bytes, len, APPEND)) e_ringbell();
      }
    } else if (mode == SEARCHMODE) {
      // The search text takes whole characters while the line has room;
      // the keys beyond it are refused, none of them runs as a command.
      char bytes[4];
      int len = e_char_key(c, bytes);
      if (full || !append_bytes(bytes, len, mode)) e_ringbell();
    } else {
      append(c, mode);
    }
    refresh(D_INPUT);
  }
}

}  // namespace vi

int vi_read(int fd, char *buf, int n) {
  editb.e_prompt = Prompt;
  e_setup(fd, PRSIZE);
  if (e_setraw(fd) < 0) {
    std::fflush(stderr);
    if (progdone) return 0;
    return static_cast<int>(read(fd, buf, static_cast<size_t>(n)));
  }
  if (progdone) {
    e_setcooked(fd);
    return 0;
  }
  // Room: the text, a backslash of a full line and the newline fit in lim.
  int lim = n;
  if (lim > 256 - editb.e_plen) lim = 256 - editb.e_plen;
  if (lim < 8) lim = 8;
  genchar *t = Text;

  editb.e_inbuf = t;
  editb.e_fcol = 0;
  editb.e_ucol = -2;
  editb.e_search = SearchBuf;
  editb.e_ubuf = ubuf;
  editb.e_Ubuf = Ubuf;
  editb.e_physbuf = Physbuf;
  editb.e_window = Window;
  editb.e_globals = reinterpret_cast<int *>(&G);
  SearchBuf[0] = '\0';
  G.wind_first = 0;
  G.marker_due = G.marker_shown = ' ';
  G.prev_col = 0;
  G.prev_pos = 256;
  G.prev_wind_first = 0;
  G.prev_char = 0;
  for (e_cell &k : Wincells) k.n = E_UNKNOWN;
  G.wind_last = -1;
  if (first_call) {
    first_call = false;
    last_cmd = 'i';
    editb.e_fchar = -1;
    last_find = 0;
    G.last_motion = 0;
    editb.e_mode = 1;
    editb.e_repeat = 1;
    editb.e_tmp = static_cast<genchar *>(std::calloc(BUFSZ, 1));
    yankbuf = static_cast<char *>(std::calloc(BUFSZ, 1));
    if (!editb.e_tmp || !yankbuf) e_failed("lineed", "out of memory");
  }
  editb.e_llimit = lim - 3;
  editb.e_wsize = e_window(fd) - 2 - editb.e_plen;
  if (editb.e_wsize < 8) {  // a prompt that leaves no window: keep a small one
    editb.e_wsize = 8;
    editb.e_crlf = 0;
  }
  history_reset();
  ins_from = -1;

  // The line is typed in the raw state, every key read and shown by the
  // editor (the terminal's own line editing, the alternate state, would
  // drop whatever goes beyond the 4095 bytes its driver keeps of a line).
  // It starts empty, right of the prompt on the screen, or with the line
  // that a suspend cut short.
  int at = 0;
  int len = e_kept_line(t, editb.e_llimit + 1, &at);
  t[len] = '\0';
  eol() = len - 1;
  cur() = at - 1;
  translate(t, 0);
  editb.e_peol = physlen() > 0 ? physlen() - 1 : 0;
  editb.e_pcur = 0;
  cur_mode = APPEND;
  if (len > 0) refresh(D_INPUT);

  auto finish = [&](int length) {
    std::memcpy(buf, t, static_cast<size_t>(length));
    return length;
  };
  try {
    editb.e_saved = 0;
    VIgetline(APPEND);
    if (!editb.e_saved) last_cmd = 'i';  // a line typed straight is the last insertion
    if (editb.e_addnl) {
      t[++eol()] = '\n';
      t[eol() + 1] = '\0';
      e_crlf();
      e_reset_prime();
    } else if (eol() >= 0) {
      // A full line goes as it stands; its rest is edited on a line of
      // the screen of its own, without the prompt.
      e_crlf();
      e_reset_prime();
    }
    e_setcooked(fd);
    return finish(eol() + 1);
  } catch (const e_jump &jmp) {
    if (progdone != SIGINT && progdone != SIGQUIT) e_keep_line(t, eol() + 1, cur() + 1);
    t[0] = '\0';
    eol() = cur() = -1;
    e_setcooked(fd);
    return jmp.code == -2 ? 0 : -1;
  }
}
