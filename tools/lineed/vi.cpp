// Vi editing: the entry point, input mode and the display.  A line is
// first typed in the alternate terminal state, where the terminal driver
// does the erasing, so plain typing costs the editor nothing; a line ended
// with a newline is returned at once.  ESC hands the line to the editor in
// the raw state, where control mode (vi_control.cpp) and input mode
// alternate until the line is accepted.  The window shows the text right of
// the prompt and scrolls sideways by half its width, with a marker right of
// it ("<", ">" or "*") when text is hidden.
#include <sys/ioctl.h>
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
char Prompt[80];
char SearchBuf[BUFSZ];
char Physbuf[516];
char Ubuf[BUFSZ];
char ubuf[BUFSZ];
char Window[170];
char Text[BUFSZ + 4];  // the line being edited (the caller gets a copy)
bool first_call = true;

int physlen() { return static_cast<int>(std::strlen(Physbuf)); }

// A character of the physical line, blank beyond its end.
char physchar(int i) { return (i >= 0 && i < physlen()) ? Physbuf[i] : ' '; }

void pr_string(const char *s) { std::fputs(s, stderr); }

// Writes part of the physical line: count columns from column col.
void putstring(int col, int count) {
  for (int i = 0; i < count; i++) e_putchar(static_cast<unsigned char>(physchar(col + i)));
}

// Keys typed ahead of the ESC that ended the driver's read.  Complete
// pieces still in the driver's line buffer are taken while it is in the
// alternate state: there an ESC ends a piece without being delivered (and
// would turn into a NUL byte once the state changes), so each piece that
// ended without a line end or end-of-file character gets its ESC back.
void take_typeahead(int fd) {
  int keys[80];
  int n = 0;
  for (;;) {
    int avail = 0;
    if (ioctl(fd, FIONREAD, &avail) < 0 || avail <= 0) break;
    char piece[256];
    ssize_t r = read(fd, piece, sizeof piece);
    if (r <= 0) break;
    for (ssize_t i = 0; i < r && n < 80; i++) keys[n++] = static_cast<unsigned char>(piece[i]);
    int last = static_cast<unsigned char>(piece[r - 1]);
    if (last != '\r' && last != '\n' && last != editb.e_eof && n < 80) keys[n++] = ESC;
  }
  for (int i = n - 1; i >= 0; i--) e_ungetchar(keys[i]);
}

}  // namespace

namespace vi {

void pr_prompt() {
  std::fputs(editb.e_prompt, stderr);
  std::fflush(stderr);
}

void window_empty() {
  std::memset(Window, 0, sizeof Window);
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
  Physbuf[0] = '\0';
  int pc = eol() >= 0 ? e_virt_to_phys(text(), Physbuf, cur(), 0, 0) : 0;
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
  while (d <= newlast && d <= G.wind_last && Window[d] == Physbuf[G.wind_first + d]) d++;
  int upto = newlast > G.wind_last ? newlast : G.wind_last;
  if (d > upto && G.prev_pos == cur() && G.prev_wind_first == G.wind_first) {
    e_flush();
    return;
  }
  if (d <= upto) {
    cursor(G.wind_first + d);
    for (int i = d; i <= upto; i++) {
      char ch = i <= newlast ? Physbuf[G.wind_first + i] : ' ';
      Window[i] = i <= newlast ? ch : 0;
      e_putchar(static_cast<unsigned char>(ch));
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
  if (mode == D_INPUT && cur_mode != REPLACE && cur() >= 0) target = pc + 1;
  cursor(target);
  e_flush();
}

// Brings the terminal cursor onto the cursor's character.
void sync_cursor() {
  if (eol() < 0) return;
  int pc = e_virt_to_phys(text(), Physbuf, cur() < 0 ? 0 : cur(), 0, 0);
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

// Replaces the character under the cursor; advances when asked and possible.
void replace(int c, int advance) {
  if (cur() < 0 || cur() > eol()) return;
  text()[cur()] = static_cast<char>(c);
  if (advance && cur() < eol()) cur()++;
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
    if (eol() >= editb.e_llimit || editb.e_peol >= editb.e_llimit) {
      // Full: the line goes to the child as it stands, without a newline,
      // and the next read edits the rest.  The child's terminal joins the
      // pieces into one line, so a child that has no continuation lines
      // of its own gets the line whole.
      editb.e_addnl = 0;
      refresh(D_INPUT);
      return;
    }
    int c = e_getchar();
    if (c == 22) {  // ^V: the next key as it is
      c = e_getchar();
      append(c, mode == REPLACE ? APPEND : mode);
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
      if (cur() >= 0 && cur() < eol()) {
        replace(c, 1);
      } else {
        if (cur() >= 0 && cur() == eol()) delete_chars(1, 'c');
        mode = APPEND;
        cur_mode = mode;
        append(c, APPEND);
      }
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
  if (e_setalt(fd) < 0) {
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
  ssize_t r;
  for (;;) {
    r = read(fd, t, static_cast<size_t>(lim - 1));
    if (r >= 0 || errno != EINTR || progdone || e_wakeup) break;
  }
  if (r < 0) {
    e_setcooked(fd);
    return (progdone || e_wakeup) ? 0 : -1;
  }
  if (r > 0 && static_cast<unsigned char>(t[0]) == editb.e_eof) {
    e_setcooked(fd);
    return 0;
  }
  int len = static_cast<int>(r);
  bool newline = false, eofend = false;
  if (len > 0) {
    int last = static_cast<unsigned char>(t[len - 1]);
    if (last == '\r') last = '\n';
    if (last == '\n') {
      newline = true;
      len--;
    } else if (last == editb.e_eof) {
      eofend = true;
      len--;
    }
  }
  // A line longer than the room: the terminal hands over what fits and
  // keeps the rest of the line, which it has whole (it hands over nothing
  // before the line ends); an ESC that ended the read leaves nothing
  // behind it unless more was typed.  The part goes to the child as it
  // stands, and the next read takes the rest.
  bool full = false;
  if (!newline && !eofend && len == lim - 1) {
    int waiting = 0;
    full = ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;
  }
  if (newline) e_reset_prime();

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
  std::memset(Window, 0, sizeof Window);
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

  // Carriage returns become newlines; ^V quotes the byte after it (a ^V
  // at the very end quoted the ESC that ended the read).
  bool ctrlchars = false, quoted_esc = false;
  int j = 0;
  for (int i = 0; i < len; i++) {
    int c = static_cast<unsigned char>(t[i]);
    if (c == '\r') c = '\n';
    if (c == 22) {
      if (i + 1 < len) {
        c = static_cast<unsigned char>(t[++i]);
      } else {
        c = ESC;
        quoted_esc = !newline && !eofend;
      }
    }
    if (c == editb.e_erase || c == editb.e_kill || !e_isprint(c)) ctrlchars = true;
    t[j++] = static_cast<char>(c);
  }
  len = j;
  t[len] = '\0';
  cur() = eol() = len - 1;
  refresh(D_TRANSLATE);
  G.wind_last = editb.e_peol < editb.e_wsize - 1 ? (len > 0 ? editb.e_peol : -1) : editb.e_wsize - 1;
  for (int i = 0; i <= G.wind_last; i++) Window[i] = Physbuf[i];
  editb.e_pcur = physlen();

  auto finish = [&](int length) {
    std::memcpy(buf, t, static_cast<size_t>(length));
    return length;
  };
  if (newline || eofend || full) {
    e_setcooked(fd);
    if (editb.e_ttyspeed == 2 && ctrlchars) {
      pr_prompt();
      pr_string(Physbuf);
    }
    editb.e_fcol = 0;
    save_last();
    last_cmd = 'i';
    if (newline) {
      e_crlf();
      t[len++] = '\n';
    } else {
      e_flush();
    }
    return finish(len);
  }
  take_typeahead(fd);
  if (e_setraw(fd) < 0) {
    e_setcooked(fd);
    t[len++] = '\n';
    return finish(len);
  }
  if (editb.e_crlf) {
    window_empty();
    pr_prompt();
    editb.e_pcur = 0;
    cur_mode = (len == 0 || quoted_esc) ? APPEND : CONTROL;
    refresh((len == 0 || quoted_esc) ? D_INPUT : D_CONTROL);
  }
  try {
    editb.e_saved = 0;
    VIgetline(quoted_esc ? APPEND : CONTROL);
    if (editb.e_addnl) {
      t[++eol()] = '\n';
      t[eol() + 1] = '\0';
      e_crlf();
      e_reset_prime();
    }
    e_setcooked(fd);
    return finish(eol() + 1);
  } catch (const e_jump &jmp) {
    t[0] = '\0';
    eol() = cur() = -1;
    e_setcooked(fd);
    return jmp.code == -2 ? 0 : -1;
  }
}
