// Vi control mode: after ESC keys move the cursor, change the line, browse
// and search the history, undo or accept the line.  Text commands that need
// typed text (append, insert, change, replace) return an input mode to
// VIgetline (vi.cpp).  Counts multiply ("2d3w" deletes six words); "."
// repeats the last text command with its count and motion; "u" exchanges
// the line with its undo copy.  Keys a terminal sends as sequences are
// one key each: the arrows are h, j, k and l, Home is 0, End is $, Delete
// is x, and any other such key rings the bell.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "history.h"
#include "../../engine/core/utf8.h"
#include "vi.h"

namespace vi {
int last_cmd = 'i';
int ins_from = -1;
int last_find = 0;
int direction = -1;
char *yankbuf = nullptr;
}  // namespace vi

namespace {
using namespace vi;

// Results of mvcursor and textmod.
enum { MOVED = 0, FAIL = -1, NOTHIS = -2, ARROW_UP = -3, ARROW_DOWN = -4 };

bool repeat_set = false;
bool in_repeat_cs = false;   // a repeated "c" or "s" puts the last insertion
char kept_line[BUFSZ];       // the line being entered, kept aside by "k"
bool have_kept = false;

bool space(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Word kind of a character: 0 white space, 1 letters and digits, 2 others
// (big words: every non-blank is 1).
int kind(int c, bool big) {
  if (space(c) || c == 0) return 0;
  if (big) return 1;
  return std::isalnum(static_cast<unsigned char>(c)) ? 1 : 2;
}

// The control-mode command of a key that a terminal sends as a sequence:
// the arrows are h, j, k and l, Home is 0, End is $ and Delete is x.  Any
// other such key stays what it is, which no command takes.
int command_of_key(int c) {
  switch (c) {
    case KEY_LEFT: return 'h';
    case KEY_RIGHT: return 'l';
    case KEY_UP: return 'k';
    case KEY_DOWN: return 'j';
    case KEY_HOME: return '0';
    case KEY_END: return '$';
    case KEY_DELETE: return 'x';
    default: return c;
  }
}

// Reads the rest of a count; multiplies e_repeat by it; returns the key after.
// A count beyond COUNT_MAX is taken as COUNT_MAX: more than any line or
// history holds, and every command stops at the line's or the history's end.
int getcount(int c) {
  long n = c - '0';
  for (;;) {
    int d = e_getkey(-1);
    if (d >= '0' && d <= '9') {
      n = n * 10 + (d - '0');
      if (n > COUNT_MAX) n = COUNT_MAX;
      continue;
    }
    if (n < 1) n = 1;
    long r = static_cast<long>(editb.e_repeat) * n;
    editb.e_repeat = r > COUNT_MAX ? COUNT_MAX : static_cast<int>(r);
    return d;
  }
}

int forward(int n, int key) {
  bool big = key == 'W';
  genchar *t = text();
  int i = cur();
  while (n-- > 0 && i < eol()) {
    int k = kind(t[i], big);
    if (k)
      while (i < eol() && kind(t[i], big) == k) i++;
    while (i < eol() && space(t[i])) i++;
  }
  return i;
}

int endword(int n, int key) {
  bool big = key == 'E';
  genchar *t = text();
  int i = cur();
  while (n-- > 0 && i < eol()) {
    if (!space(t[i])) i++;
    while (i < eol() && space(t[i])) i++;
    int k = kind(t[i], big);
    while (i <= eol() && kind(t[i], big) == k) i++;
    i--;
    if (i < editb.e_fcol) i = editb.e_fcol;
  }
  return i;
}

// The character at i as one number: a byte, or a UTF-8 character's bytes
// above the byte values (what f, F, t and T look for).
int char_code(const char *b, int i, int end) {
  int w = 0;
  int n = e_charlen(b, i, end, &w);
  if (n == 1 || w < 0) return static_cast<unsigned char>(b[i]);
  uint32_t cp = 0;
  utf8::next_char(reinterpret_cast<const unsigned char *>(b) + i, static_cast<size_t>(end - i), &cp);
  return 0x1000000 + static_cast<int>(cp);
}

// Position of the count-th occurrence of ch for find kind f, F, t or T; -1.
int find(int how, int ch, int n) {
  genchar *t = text();
  int i = cur();
  int end = eol() + 1;
  bool fwd = how == 'f' || how == 't';
  while (n-- > 0) {
    int j = i;
    do j = fwd ? (j < end ? e_nextchar(t, j, end) : end) : (j > 0 ? e_charstart(t, j - 1, 0, end) : -1);
    while (j >= 0 && j <= eol() && char_code(t, j, end) != ch);
    if (j < 0 || j > eol()) return -1;
    i = j;
  }
  if (how == 't') i = e_charstart(t, i - 1, 0, end);
  if (how == 'T') i = e_nextchar(t, i, end);
  return i;
}

// The cursor on the first byte of the character it is in, after a command
// that moved it by bytes.
void snap_cursor() {
  if (cur() > 0 && eol() >= 0) cur() = e_charstart(text(), cur() > eol() ? eol() : cur(), 0, eol() + 1);
}

int mvcursor(int c) {
  int n = editb.e_repeat;
  int i = cur();
  genchar *t = text();
  switch (c) {
    case 'h': case '\b':
      if (eol() < 0 || i <= 0) return FAIL;
      while (n-- > 0 && i > 0) i = e_charstart(t, i - 1, 0, eol() + 1);
      break;
    case 'l': case ' ': {
      int last = e_charstart(t, eol(), 0, eol() + 1);
      if (eol() < 0 || i >= last) return FAIL;
      while (n-- > 0 && i < last) i = e_nextchar(t, i, eol() + 1);
      break;
    }
    case '0':
      if (eol() < 0) return FAIL;
      i = 0;
      break;
    case '^':
      if (eol() < 0) return FAIL;
      i = 0;
      while (i < eol() && space(t[i])) i++;
      break;
    case '$':
      if (eol() < 0) return FAIL;
      i = eol();
      break;
    case 'w': case 'W':
      if (eol() < 0) return FAIL;
      i = forward(n, c);
      if (i == cur()) return FAIL;
      break;
    case 'b': case 'B':
      if (eol() < 0) return FAIL;
      i = backword(n, c);
      if (i == cur()) return FAIL;
      break;
    case 'e': case 'E':
      if (eol() < 0) return FAIL;
      i = endword(n, c);
      if (i == cur()) return FAIL;
      break;
    case 'f': case 'F': case 't': case 'T': {
      int ch = e_getkey(-1);
      if (ch > 0xff) return FAIL;  // a key such as an arrow is no character to find
      char bytes[4];
      int len = e_char_key(ch, bytes);
      ch = char_code(bytes, 0, len);
      last_find = c;
      editb.e_fchar = ch;
      i = find(c, ch, n);
      if (i < 0 || i == cur()) return FAIL;
      break;
    }
    case ';': case ',': {
      if (!last_find || editb.e_fchar < 0) return FAIL;
      int how = last_find;
      if (c == ',') how = std::isupper(how) ? std::tolower(how) : std::toupper(how);
      i = find(how, editb.e_fchar, n);
      if (i < 0 || i == cur()) return FAIL;
      break;
    }
    case ESC: {
      // ESC in control mode reads a key: an arrow moves (ESC and its
      // sequence), any other key is dropped.
      int d = e_getkey(-1);
      if (d == KEY_UP) return ARROW_UP;
      if (d == KEY_DOWN) return ARROW_DOWN;
      if (d == KEY_RIGHT) return mvcursor('l');
      if (d == KEY_LEFT) return mvcursor('h');
      return FAIL;
    }
    default:
      return NOTHIS;
  }
  cur() = i;
  return MOVED;
}

bool is_find(int m) { return m == 'f' || m == 'F' || m == 't' || m == 'T' || m == ';' || m == ','; }

// Reads the motion of c, d or y, with optional count digits.
int read_motion() {
  int m = e_getkey(-1);
  if (m >= '0' && m <= '9') m = getcount(m);
  return command_of_key(m);
}

// Deletes, changes or yanks over a motion.
int delmotion(int m, int mode) {
  if (eol() < 0) return FAIL;
  if (mode != 'y') save_v();
  genchar *t = text();
  int start = cur();
  // A blank behind the line lets a motion reach just past its end.
  t[eol() + 1] = ' ';
  t[eol() + 2] = '\0';
  eol()++;
  int r = mvcursor(m);
  eol()--;
  t[eol() + 1] = '\0';
  if (r != MOVED) {
    cur() = start;
    if (is_find(m) || r == NOTHIS || r == ARROW_UP || r == ARROW_DOWN) return FAIL;
  }
  int reach = cur();
  if (mode == 'c')
    while (reach > start && space(t[reach - 1])) reach--;
  int lo = reach < start ? reach : start;
  int hi = reach < start ? start : reach;
  if (!std::strchr("wWhl \b", m)) hi++;
  if (hi > eol() + 1) hi = eol() + 1;
  cur() = lo;
  if (hi <= lo) {
    cur() = start;
    return FAIL;
  }
  delete_chars(hi - lo, mode);
  if (mode == 'y') cur() = start;
  return MOVED;
}

// Puts s count times after the cursor (or before it) as if typed, as many
// times as the line's room takes.
bool put_text(const char *s, int count, bool after) {
  if (!s || !*s) return false;
  if (!after && cur() >= 0) cur()--;  // on an empty line: at its start
  int len = static_cast<int>(std::strlen(s));
  bool room = true;
  for (int k = 0; k < count && room; k++)
    for (int i = 0; i < len && room;) {
      int n = e_charlen(s, i, len, nullptr);
      room = append_bytes(s + i, n, APPEND);
      i += n;
    }
  if (cur() < 0 && eol() >= 0) cur() = 0;
  return true;
}

// Replaces the line by a history command, cursor on its first character.
void show_command(int command, bool undo) {
  if (undo) save_v();
  char tmp[BUFSZ + 2];
  hist_copy(tmp, sizeof tmp, command, -1);
  int len = static_cast<int>(std::strlen(tmp));
  int room = editb.e_llimit + 1;
  if (len > room) {  // cut before the character that does not fit
    int end = 0;
    while (end < room && end + e_charlen(tmp, end, len, nullptr) <= room) end += e_charlen(tmp, end, len, nullptr);
    len = end;
  }
  std::memcpy(text(), tmp, static_cast<size_t>(len));
  text()[len] = '\0';
  eol() = len - 1;
  cur() = eol() >= 0 ? 0 : -1;
  G.prev_pos = 256;
}

void set_line(const char *s, int c) {
  std::strncpy(text(), s, static_cast<size_t>(editb.e_llimit + 1));
  text()[editb.e_llimit + 1] = '\0';
  eol() = static_cast<int>(std::strlen(text())) - 1;
  cur() = c > eol() ? eol() : c;
  if (eol() >= 0 && cur() < 0) cur() = 0;
  G.prev_pos = 256;
}

void restore_v() {
  if (editb.e_ucol == -2) {
    e_ringbell();
    return;
  }
  char tmp[BUFSZ];
  std::snprintf(tmp, sizeof tmp, "%s", text());
  int c = cur();
  int uc = editb.e_ucol;
  set_line(editb.e_ubuf, uc);
  std::memcpy(editb.e_ubuf, tmp, sizeof tmp);
  editb.e_ucol = c;
}

// The history search of "/", "?", "n" and "N": 0 found, -1 not, -2 abandoned.
int search(int key) {
  char str[BUFSZ];
  if (key == '/' || key == '?') {
    text()[0] = static_cast<char>(key);
    text()[1] = '\0';
    eol() = cur() = 0;
    editb.e_fcol = 1;
    cur_mode = SEARCHMODE;
    refresh(D_INPUT);
    int addnl = editb.e_addnl;
    try {
      VIgetline(SEARCHMODE);
    } catch (const e_jump &) {
      // The edit ends inside the search (end of input, a signal, a
      // suspend): the line from before the search is the line edited,
      // not the search text.
      set_line(editb.e_ucol == -1 ? "" : editb.e_ubuf, editb.e_ucol);
      cur_mode = CONTROL;
      throw;
    }
    editb.e_addnl = addnl;
    direction = key == '/' ? -1 : 1;
    if (eol() < 0) return -2;
    std::strncpy(str, text() + 1, BUFSZ - 1);
    str[BUFSZ - 1] = '\0';
    if (!str[0]) std::strcpy(str, editb.e_search);
  } else {
    std::strcpy(str, editb.e_search);
  }
  if (!str[0]) return -1;
  int dir = key == 'N' ? -direction : direction;
  int from = editb.e_hline;
  if (dir > 0 && from == editb.e_hismax) from = editb.e_hismin + 1;
  histloc loc = hist_find(str, from, 1, dir);
  if (loc.his_command < 0) return -1;
  editb.e_hline = loc.his_command;
  std::strcpy(editb.e_search, str);
  return 0;
}

int textmod(int c, int rkey) {
  int n = editb.e_repeat;
  genchar *t = text();
  switch (c) {
    case 'a': case 'A':
      if (c == 'A') cur() = eol();
      if (cur() >= 0 && cur() < eol()) cur() = e_nextchar(t, cur(), eol() + 1) - 1;  // behind the whole character
      save_v();
      if (rkey) return put_text(editb.e_tmp, n, true) ? 0 : FAIL;
      editb.e_fcol = eol() >= 0 ? cur() + 1 : 0;
      return APPEND;
    case 'i': case 'I':
      if (c == 'I') cur() = eol() >= 0 ? 0 : -1;
      save_v();
      if (rkey) return put_text(editb.e_tmp, n, false) ? 0 : FAIL;
      if (eol() >= 0) {
        editb.e_fcol = cur();
        cur()--;
      } else {
        editb.e_fcol = 0;
      }
      return APPEND;
    case 'R':
      save_v();
      if (rkey) {
        // The last inserted text overwrites from the cursor, character for
        // character; what goes beyond the line's end is appended.
        const char *s = editb.e_tmp;
        int len = static_cast<int>(std::strlen(s));
        if (len == 0) return FAIL;
        if (cur() < 0) cur() = 0;
        int last = cur();
        for (int i = 0; i < len;) {
          int k = e_charlen(s, i, len, nullptr);
          if (cur() <= eol()) {
            if (!overwrite_char(s + i, k)) break;
            last = cur();
            cur() = e_nextchar(t, cur(), eol() + 1);
          } else {
            cur() = eol();
            if (!append_bytes(s + i, k, APPEND)) break;
            last = cur() - k + 1;
            cur() = eol() + 1;
          }
          i += k;
        }
        cur() = eol() < 0 ? -1 : (last > eol() ? e_charstart(t, eol(), 0, eol() + 1) : last);
        return 0;
      }
      editb.e_fcol = cur() >= 0 ? cur() : 0;
      return REPLACE;
    case 'r': {
      // The character under the cursor becomes the typed one, each whole.
      char bytes[4];
      int len;
      if (rkey) {
        len = static_cast<int>(std::strlen(editb.e_tmp));
        if (len < 1 || len > 4) return FAIL;
        std::memcpy(bytes, editb.e_tmp, static_cast<size_t>(len));
      } else {
        int ch = e_getkey(-1);
        if (ch > 0xff) return FAIL;  // a key such as an arrow is no character
        len = e_char_key(ch, bytes);
      }
      std::memcpy(editb.e_tmp, bytes, static_cast<size_t>(len));
      editb.e_tmp[len] = '\0';
      if (eol() < 0 || cur() < 0) return FAIL;
      int old = e_nextchar(t, cur(), eol() + 1) - cur();
      if (eol() + len - old >= editb.e_llimit) return FAIL;
      save_v();
      std::memmove(t + cur() + len, t + cur() + old, static_cast<size_t>(eol() + 2 - cur() - old));
      std::memcpy(t + cur(), bytes, static_cast<size_t>(len));
      eol() += len - old;
      return 0;
    }
    case 'c': case 'C': case 'S': {
      int m;
      if (c == 'C')
        m = '$';
      else if (c == 'S')
        m = 'c';
      else if (rkey)
        m = is_find(G.last_motion) && G.last_motion != ',' ? ';' : G.last_motion;
      else
        m = G.last_motion = read_motion();
      if (m == 'c') {
        del_line(0);
        editb.e_fcol = 0;
        if (rkey) return put_text(editb.e_tmp, 1, true) ? 0 : FAIL;
        return APPEND;
      }
      if (delmotion(m, 'c') != MOVED) return FAIL;
      if (rkey && c == 'c') {
        in_repeat_cs = true;
        bool ok = put_text(editb.e_tmp, 1, true);
        in_repeat_cs = false;
        return ok ? 0 : FAIL;
      }
      editb.e_fcol = cur() + 1;
      return APPEND;
    }
    case 's': {
      if (eol() < 0) return FAIL;
      save_v();
      int end = cur() < 0 ? 0 : cur();  // the count of whole characters
      for (int k = 0; k < n && end <= eol(); k++) end = e_nextchar(t, end, eol() + 1);
      delete_chars(end - (cur() < 0 ? 0 : cur()), 'd');
      if (rkey) return put_text(editb.e_tmp, 1, true) ? 0 : FAIL;
      editb.e_fcol = cur() + 1;
      return APPEND;
    }
    case 'd': case 'D': case 'x': case 'X': {
      int m;
      if (c == 'D')
        m = '$';
      else if (c == 'x')
        m = 'l';
      else if (c == 'X')
        m = 'h';
      else if (rkey)
        m = is_find(G.last_motion) && G.last_motion != ',' ? ';' : G.last_motion;
      else
        m = G.last_motion = read_motion();
      if (m == 'd') {
        if (eol() < 0) return FAIL;
        del_line(0);
        return 0;
      }
      if (delmotion(m, 'd') != MOVED) return FAIL;
      if (cur() < eol()) cur()++;
      return 0;
    }
    case 'y': case 'Y': {
      int m = c == 'Y' ? '$' : (rkey ? G.last_motion : (G.last_motion = read_motion()));
      if (m == 'y') {
        if (eol() < 0) return FAIL;
        std::strncpy(yankbuf, t, BUFSZ - 1);
        yankbuf[BUFSZ - 1] = '\0';
        return 0;
      }
      return delmotion(m, 'y') == MOVED ? 0 : FAIL;
    }
    case 'p': case 'P':
      if (!yankbuf || !yankbuf[0]) return FAIL;
      if (!in_repeat_cs) save_v();
      put_text(yankbuf, n, c == 'p');
      return 0;
    case '~': {
      if (eol() < 0 || cur() < 0) return FAIL;
      save_v();
      unsigned char ch = static_cast<unsigned char>(t[cur()]);
      t[cur()] = static_cast<char>(std::islower(ch) ? std::toupper(ch) : std::tolower(ch));
      int next = e_nextchar(t, cur(), eol() + 1);  // over the whole character
      if (next <= eol()) cur() = next;
      return 0;
    }
    case '_': {
      if (!fc_fix) {
        e_ringbell();
        refresh(D_CONTROL);
        return 0;
      }
      save_v();
      char word[BUFSZ];
      hist_word(word, sizeof word, repeat_set ? n : 0);
      int start = cur() + 1;
      append(' ', APPEND);
      int len = static_cast<int>(std::strlen(word));
      for (int i = 0; i < len;) {
        int k = e_charlen(word, i, len, nullptr);
        if (!append_bytes(word + i, k, APPEND)) break;
        i += k;
      }
      editb.e_fcol = start;
      return APPEND;
    }
    default:
      return NOTHIS;
  }
}

}  // namespace

namespace vi {

int backword(int n, int key) {
  bool big = key == 'B';
  genchar *t = text();
  int i = cur();
  int low = editb.e_fcol;
  while (n-- > 0 && i > low) {
    if (!space(t[i]) && space(t[i - 1])) {
      i--;
    } else if (!big && (std::isalnum(static_cast<unsigned char>(t[i - 1])) != 0) !=
                           (std::isalnum(static_cast<unsigned char>(t[i])) != 0)) {
      i--;
    }
    while (i > low && space(t[i])) i--;
    int k = kind(t[i], big);
    while (i > low && kind(t[i - 1], big) == k && k != 0) i--;
  }
  return i;
}

void save_v() {
  std::strncpy(editb.e_ubuf, text(), BUFSZ - 1);
  editb.e_ubuf[BUFSZ - 1] = '\0';
  editb.e_ucol = cur();
}

void save_last() {
  int from = ins_from >= 0 ? ins_from : editb.e_fcol;
  if (eol() < 0 || cur() < from) return;
  int len = cur() - from + 1;
  if (len > BUFSZ - 1) len = BUFSZ - 1;
  if (len <= 0) return;
  std::memcpy(editb.e_tmp, text() + from, static_cast<size_t>(len));
  editb.e_tmp[len] = '\0';
}

void delete_chars(int n, int mode) {
  if (cur() < editb.e_fcol || cur() < 0) {
    e_ringbell();
    return;
  }
  int k = eol() - cur() + 1;
  if (n < k) k = n;
  if (k <= 0) return;
  genchar *t = text();
  if (mode != 'c') {
    int y = k < BUFSZ - 1 ? k : BUFSZ - 1;
    std::memcpy(yankbuf, t + cur(), static_cast<size_t>(y));
    yankbuf[y] = '\0';
  }
  if (mode != 'y') {
    std::memmove(t + cur(), t + cur() + k, static_cast<size_t>(eol() - cur() - k + 2));
    eol() -= k;
  }
  cur()--;
}

void del_line(int mode) {
  if (eol() < 0) return;
  if (mode == 0) save_v();
  std::strncpy(yankbuf, text(), BUFSZ - 1);
  yankbuf[BUFSZ - 1] = '\0';
  text()[0] = '\0';
  eol() = cur() = -1;
  refresh(D_CONTROL);
  window_empty();
  editb.e_fchar = -1;
}

// "j" (count above 0) and "k" (below 0): through the history by the
// count; the line being entered is kept aside when "k" first leaves it and
// comes back when "j" arrives at it again.  The bell when the move goes
// past either end.
void history_move(int count) {
  if (count > 0) {
    int target = editb.e_hline + count;
    if (target > editb.e_hismax) {
      editb.e_hline = editb.e_hismax;
      e_ringbell();
    } else if (target == editb.e_hismax) {
      editb.e_hline = target;
      set_line(have_kept ? kept_line : "", 0);
    } else {
      editb.e_hline = target;
      show_command(target, true);
    }
    return;
  }
  if (editb.e_hline == editb.e_hismax) {
    std::strncpy(kept_line, text(), BUFSZ - 1);
    kept_line[BUFSZ - 1] = '\0';
    have_kept = true;
  }
  int target = editb.e_hline + count;
  if (target <= editb.e_hismin) {
    editb.e_hline = editb.e_hismin + 1;
    e_ringbell();
  } else {
    editb.e_hline = target;
    show_command(target, true);
  }
}

void history_reset() {
  have_kept = false;
  editb.e_hline = editb.e_hismax;
}

int cntlmode() {
  genchar *t = text();
  if (!editb.e_saved) {
    std::strncpy(editb.e_Ubuf, t, BUFSZ - 1);
    editb.e_Ubuf[BUFSZ - 1] = '\0';
    editb.e_saved = 1;
  }
  save_last();
  ins_from = -1;
  editb.e_hline = editb.e_hismax;
  editb.e_fcol = 0;
  editb.e_repeat = 1;
  cur_mode = CONTROL;
  if (cur() < 0 && eol() >= 0) cur() = 0;
  snap_cursor();
  if (eol() >= 0) sync_cursor();
  have_kept = false;
  for (;;) {
    repeat_set = false;
    cur_mode = CONTROL;
    int c = command_of_key(e_getkey(-1));
    if (c >= '1' && c <= '9') {
      c = command_of_key(getcount(c));
      repeat_set = true;
      if (c == '.') editb.e_mode = editb.e_repeat;
    }
    int rkey = 0;
    if (c == '.') {
      c = last_cmd;
      editb.e_repeat = editb.e_mode;
      rkey = c;
    } else {
      int m = mvcursor(c);
      if (m == MOVED) {
        snap_cursor();
        sync_cursor();
        editb.e_repeat = 1;
        continue;
      }
      if (m == FAIL) {
        e_ringbell();
        editb.e_repeat = 1;
        continue;
      }
      if (m == ARROW_UP) c = 'k';
      if (m == ARROW_DOWN) c = 'j';
    }
    int r = textmod(c, rkey);
    if (r != NOTHIS) {
      if (r == FAIL) {
        e_ringbell();
        editb.e_repeat = 1;
        continue;
      }
      last_cmd = c;
      editb.e_mode = editb.e_repeat;
      editb.e_repeat = 1;
      if (r == APPEND || r == REPLACE) return r;
      snap_cursor();
      refresh(D_CONTROL);
      continue;
    }
    switch (c) {
      case '\n': case '\r':
        return ACCEPT;
      case '#':
        if (eol() >= 0) {
          std::memmove(t + 1, t, static_cast<size_t>(eol() + 2));
          t[0] = '#';
          eol()++;
          cur() = eol();
          refresh(D_INPUT);
        }
        return ACCEPT;
      case 12:  // ^L
        e_crlf();
        pr_prompt();
        window_empty();
        editb.e_pcur = G.wind_first;
        break;
      case 'j': case '+':
        history_move(editb.e_repeat);
        break;
      case 'k': case '-':
        history_move(-editb.e_repeat);
        break;
      case 'G': {
        int target = repeat_set ? editb.e_repeat : editb.e_hismin + 1;
        if (target <= editb.e_hismin || target > editb.e_hismax) {
          e_ringbell();
        } else {
          editb.e_hline = target;
          show_command(target, true);
        }
        break;
      }
      case '/': case '?': case 'n': case 'N': {
        bool typed = c == '/' || c == '?';
        if (typed) save_v();
        int s = search(c);
        cur_mode = CONTROL;
        if (s == 0) {
          show_command(editb.e_hline, !typed);
        } else {
          if (s == -1) e_ringbell();
          if (typed) {
            if (editb.e_ucol == -1)
              set_line("", -1);
            else
              set_line(editb.e_ubuf, editb.e_ucol);
          }
        }
        window_empty();
        break;
      }
      case 'u':
        restore_v();
        break;
      case 'U':
        if (eol() < 0) {
          e_ringbell();
          break;
        }
        save_v();
        set_line(editb.e_Ubuf, 0);
        break;
      default:
        e_ringbell();
        editb.e_repeat = 1;
        continue;
    }
    snap_cursor();
    refresh(D_CONTROL);
    editb.e_repeat = 1;
  }
}

}  // namespace vi
