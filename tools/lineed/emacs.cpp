// Emacs and gmacs editing of one line (the two differ only in ^T).  The
// line is edited in a working buffer behind a copy of the prompt and shown
// in a window of the terminal line that scrolls sideways by half its width,
// with a marker right of the window telling whether text is hidden.
//
// The text has its own room, whatever the prompt's length: the working
// buffer holds the prompt and then up to n - 1 text bytes, so that the text
// and its newline always fit the caller's buffer of n bytes.  Yanks and the
// ^R search text are bounded by the room left and answered with the bell.
//
// Keys a terminal sends as sequences (ESC "[" ... and ESC "O" ...) are one
// key each: the arrows, Home, End and Delete do the work of ^P, ^N, ^F, ^B,
// ^A, ^E and ^D, any other such key is ignored.  ESC followed by any other
// key is the escape prefix, and that key its command (ESC f, ESC b, ESC d,
// a count of digits ...).
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "edit.h"
#include "history.h"

namespace {

constexpr int PRSIZE = 256;
constexpr int KILLSIZE = 258;
constexpr int SEARCHSIZE = 256;
constexpr int SCREENSIZE = 160;
constexpr int PHYSSIZE = 300 + PRSIZE;

enum DRAWTYPE { FIRST, REFRESH, APPEND, UPDATE, FINAL };
enum { CRT, PAPER };

constexpr int ctrl(char c) { return c & 0x1f; }
// Counts are cut to this: more than any line or history holds, and every
// command stops at the line's or the history's end.
constexpr int COUNT_MAX = 1 << 30;
constexpr int ESC = 27;
constexpr int DEL = 127;

char Prompt[PRSIZE];
char KillBuf[KILLSIZE];
char SearchBuf[SEARCHSIZE];
using Cell = e_cell;
constexpr unsigned char UNKNOWN = E_UNKNOWN;
constexpr Cell HALF = E_HALF;
inline bool same(const Cell &a, const Cell &b) { return e_same(a, b); }
inline Cell byte_cell(char c) { return e_byte_cell(c); }
inline void put_cell(const Cell &k) { e_put_cell(k); }

Cell screen[SCREENSIZE + 2];
Cell phys[PHYSSIZE];

int to_cells(const char *b, int from, int end, int c, int ps, bool raw, int *len) {
  return e_to_cells(b, from, end, c, phys, ps, raw, len);
}

// Kept from line to line.
int prevdirection = 1;
int terminal = CRT;
bool CntrlO = false;
histloc location{-1, 0};

// Display state, reset when a line starts.
int cursor;    // terminal column of the cursor within the screen copy
int offset;    // first physical column shown
char overflow; // marker shown right of the window
bool cr_ok;    // a carriage return may be used to reach column 0
bool scvalid;  // the screen copy is up to date

char *drawbuf;  // the working buffer: prompt, then text
int text_room;  // bytes of the working buffer after the prompt

inline int &cur() { return editb.e_cur; }
inline int &eol() { return editb.e_eol; }
inline int plen() { return editb.e_plen; }

// Index count characters behind or ahead of i, within the text.
int chars_back(int i, int count) {
  while (count-- > 0 && i > plen()) i = e_prevchar(drawbuf, i, plen());
  return i;
}
int chars_ahead(int i, int count) {
  while (count-- > 0 && i < eol()) i = e_nextchar(drawbuf, i, eol());
  return i;
}
// The mark, a buffer position that edits before it do not move, limited
// to the end of the line and put on the start of the character it is in.
void limit_mark() {
  if (editb.e_fchar > eol()) editb.e_fchar = eol();
  if (editb.e_fchar < plen()) editb.e_fchar = plen();
  editb.e_fchar = e_charstart(drawbuf, editb.e_fchar, plen(), eol());
}

// Characters from index from up to index to (a count for the commands
// that are pushed back with a distance).
int chars_between(int from, int to) {
  int n = 0;
  for (int i = from; i < to; i = e_nextchar(drawbuf, i, eol())) n++;
  return n;
}

bool isword(int c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

void putstring(const char *s) {
  while (*s) e_putchar(static_cast<unsigned char>(*s++));
}

// Moves the terminal cursor to window column c, then writes ch there.
// Columns are rewritten from the screen copy, a two-column character once.
void setcursor(int c, const Cell *ch) {
  int o = cursor;
  if (c < o) {
    if (cr_ok && 2 * c <= o) {
      e_putchar('\r');
      for (int i = 0; i < c; i++) put_cell(screen[i]);
    } else {
      for (int i = c; i < o; i++) e_putchar('\b');
    }
  } else {
    for (int i = o; i < c; i++) {
      if (i < SCREENSIZE)
        put_cell(screen[i]);
      else
        e_putchar(' ');
    }
  }
  cursor = c;
  if (ch) {
    put_cell(*ch);
    cursor += ch->w == 2 ? 2 : 1;
  }
}

void draw(DRAWTYPE r) {
  char *b = drawbuf;
  int wsize = editb.e_wsize;
  if (r == FIRST || r == REFRESH) {
    overflow = ' ';
    offset = 0;
    cr_ok = editb.e_crlf != 0;
    if (r == FIRST) {
      for (Cell &k : screen) k = byte_cell(' ');
      int n = plen() < wsize ? plen() : wsize;
      for (int i = 0; i < n; i++) screen[i] = byte_cell(b[i]);
      cursor = plen();
      scvalid = true;
      return;
    }
    for (Cell &k : screen) k.n = UNKNOWN;
    cursor = 0;
  }
  if (editb.e_index > 0 && r != FINAL) {
    scvalid = false;
    return;
  }
  if (r == APPEND && scvalid && cur() == eol() && cur() > plen() && e_isprint(static_cast<unsigned char>(b[cur() - 1])) &&
      cursor < wsize - 1) {
    char c = b[cur() - 1];
    e_putchar(static_cast<unsigned char>(c));
    screen[cursor++] = byte_cell(c);
    return;
  }
  int plast = 0;
  to_cells(b, 0, plen(), -1, 0, true, &plast);
  int cc = to_cells(b, plen(), eol(), cur(), plast, false, &plast);
  if (cur() >= eol()) cc = plast;
  if (cc <= offset || cc >= offset + wsize) {
    int start = cc - wsize / 2;
    if (start < plen()) start = editb.e_crlf ? 0 : plen();
    offset = start;
    if (offset >= plen() && !cr_ok) {
      e_putchar('\r');
      for (Cell &k : screen) k.n = UNKNOWN;
      cursor = 0;
      overflow = ' ';
      cr_ok = true;
    }
  }
  for (int i = 0; i < wsize; i++) {
    int at = offset + i;
    Cell want = at < plast ? phys[at] : byte_cell(' ');
    // Half a two-column character at either edge of the window: a blank.
    if ((want.n == 0 && i == 0) || (want.w == 2 && i == wsize - 1)) want = byte_cell(' ');
    if (!same(screen[i], want)) {
      if (want.n == 0) {  // covered when its character was written
        screen[i] = want;
        continue;
      }
      setcursor(i, &want);
      screen[i] = want;
      if (want.w == 2) screen[i + 1] = HALF;
    }
  }
  char m;
  if (plast - 1 >= offset + wsize)
    m = offset > plen() ? '*' : '>';
  else
    m = offset > plen() ? '<' : ' ';
  if (m != overflow) {
    Cell k = byte_cell(m);
    setcursor(wsize, &k);
    overflow = m;
  }
  setcursor(cc - offset, 0);
  scvalid = true;
}

// Removes count bytes at position at (into the kill buffer when kill).
void delete_chars(int at, int count, bool kill) {
  if (count <= 0) return;
  char *b = drawbuf;
  if (kill) {
    int k = count < KILLSIZE - 1 ? count : KILLSIZE - 1;
    std::memcpy(KillBuf, b + at, static_cast<size_t>(k));
    KillBuf[k] = '\0';
  }
  std::memmove(b + at, b + at + count, static_cast<size_t>(eol() - at - count + 1));
  eol() -= count;
}

// Replaces the text by a history line (the cursor at its end).
void show_history_line(int command, int line) {
  char tmp[KILLSIZE];
  hist_copy(tmp, sizeof tmp, command, line);
  int len = static_cast<int>(std::strlen(tmp));
  int room = editb.e_llimit - 1 - plen();
  if (len > room) {  // cut before the character that does not fit
    int end = 0;
    while (end < room && end + e_charlen(tmp, end, len, nullptr) <= room) end += e_charlen(tmp, end, len, nullptr);
    len = end;
  }
  std::memcpy(drawbuf + plen(), tmp, static_cast<size_t>(len));
  eol() = plen() + len;
  drawbuf[eol()] = '\0';
  cur() = eol();
}

int oldest_reachable() { return editb.e_hismin > 1 ? editb.e_hismin : 1; }

// Word end from the cursor, count times (f, c, d, l after ESC).
int word_end(int count) {
  int i = cur();
  char *b = drawbuf;
  while (count-- > 0 && i < eol()) {
    while (i < eol() && !isword(b[i])) i++;
    while (i < eol() && isword(b[i])) i++;
  }
  return i;
}

// Word start back from the cursor, count times (b, h, ^H, DEL after ESC).
int word_start(int count) {
  int i = cur();
  char *b = drawbuf;
  while (count-- > 0 && i > plen()) {
    i--;
    while (i > plen() && !isword(b[i])) i--;
    while (i > plen() && isword(b[i - 1])) i--;
  }
  return i;
}

// The ^R history search.
void search(int count) {
  char *b = drawbuf;
  char keep[256];
  int keeplen = eol() - plen();
  if (keeplen > 255) keeplen = 255;
  std::memcpy(keep, b + plen(), static_cast<size_t>(keeplen));
  keep[keeplen] = '\0';
  int keepcur = cur();
  auto restore = [&]() {
    std::memcpy(b + plen(), keep, static_cast<size_t>(keeplen) + 1);
    eol() = plen() + keeplen;
    cur() = keepcur < eol() ? keepcur : eol();
  };
  // The text typed after "^R", bounded by the line's room and the string's.
  int room = editb.e_llimit - 1 - plen() - 2;
  if (room > SEARCHSIZE - 1) room = SEARCHSIZE - 1;
  if (room < 0) room = 0;
  char typed[SEARCHSIZE];
  int tlen = 0;
  auto show = [&]() {
    b[plen()] = '^';
    b[plen() + 1] = 'R';
    std::memcpy(b + plen() + 2, typed, static_cast<size_t>(tlen));
    eol() = plen() + 2 + tlen;
    b[eol()] = '\0';
    cur() = eol();
    draw(UPDATE);
  };
  show();
  // The edit ending inside the search (end of input, a signal, a suspend)
  // leaves the line from before it, not the search text.
  try {
    for (;;) {
      int c = e_getkey(-1);
      if (c == '\n' || c == '\r') break;
      if (c > 0xff) {  // a key such as an arrow: no text
        e_ringbell();
        continue;
      }
      if (c == editb.e_erase) {
        if (tlen == 0)
          e_ringbell();
        else
          tlen = e_prevchar(typed, tlen, 0);
      } else if (c == editb.e_kill) {
        e_ringbell();
        restore();
        draw(UPDATE);
        return;
      } else {
        if (c == '\\') {
          if (tlen >= room) {
            e_ringbell();
            continue;
          }
          typed[tlen++] = '\\';
          show();
          c = e_getchar();
          tlen--;
        }
        char bytes[4];  // a character goes in whole or not at all
        int len = e_char_key(c, bytes);
        if (tlen + len > room) {
          e_ringbell();
          continue;
        }
        std::memcpy(typed + tlen, bytes, static_cast<size_t>(len));
        tlen += len;
      }
      show();
    }
  } catch (const e_jump &) {
    restore();
    throw;
  }
  typed[tlen] = '\0';
  int direction = 1;  // 1: back in time
  if (count <= 0) {
    prevdirection = -prevdirection;
    direction = -1;
  }
  if (tlen > 0) {
    std::memcpy(SearchBuf, typed, static_cast<size_t>(tlen) + 1);
    prevdirection = direction;
  } else {
    direction = prevdirection;
  }
  histloc loc{-1, 0};
  if (SearchBuf[0]) loc = hist_find(SearchBuf, editb.e_hline, 1, direction > 0 ? -1 : 1);
  if (loc.his_command < 0) {
    e_ringbell();
    editb.e_hline = editb.e_hismax;
    editb.e_hloff = 0;
    restore();
  } else {
    editb.e_hline = loc.his_command;
    editb.e_hloff = loc.his_line;
    show_history_line(loc.his_command, loc.his_line);
  }
  cur() = eol();
  draw(UPDATE);
}

// Commands after the escape prefix; returns the count for the next command.
// The key after ESC is the command (ESC f, ESC d, ... the meta commands).
// Terminals send their arrow and other keys as sequences that begin with
// ESC "[" or ESC "O"; e_getkey reads those whole, as one key, so they never
// reach this prefix.
int escape(int count) {
  int c = e_getkey(-1);
  if (c > 0xff) {  // ESC and then a key sequence (Alt with an arrow): the key acts
    e_ungetchar(c);
    return count;
  }
  if (c >= '0' && c <= '9') {
    long n = 0;
    while (c >= '0' && c <= '9') {
      n = n * 10 + (c - '0');
      if (n > COUNT_MAX) n = COUNT_MAX;
      c = e_getkey(-1);
    }
    e_ungetchar(c);
    return static_cast<int>(n);
  }
  int n = count < 0 ? 1 : count;
  switch (c) {
    case ' ':
      editb.e_fchar = cur();
      return -1;
    case 'p':
      e_ungetchar(ctrl('Y'));
      e_ungetchar(ctrl('W'));
      return -1;
    case 'f': case 'c': case 'd': case 'l': {
      int end = word_end(n);
      int dist = chars_between(cur(), end);
      if (c == 'f') {
        cur() = end;
        draw(UPDATE);
      } else if (c == 'c') {
        e_ungetchar(ctrl('C'));
        return dist;
      } else if (c == 'l') {
        for (int i = cur(); i < end; i++) drawbuf[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(drawbuf[i])));
        cur() = end;
        draw(UPDATE);
      } else if (dist == 0) {
        e_ringbell();
      } else {
        e_ungetchar(ctrl('D'));
        return dist;
      }
      return -1;
    }
    case 'b': case 'h': case ctrl('H'): case DEL: {
      int start = word_start(n);
      int dist = chars_between(start, cur());
      if (c == 'b') {
        cur() = start;
        draw(UPDATE);
        return -1;
      }
      e_ungetchar(editb.e_erase);
      return dist;
    }
    case '<':
      e_ungetchar(ctrl('P'));
      return editb.e_hline;
    case '>': {
      e_ungetchar(ctrl('N'));
      int k = editb.e_hismax - 1 - editb.e_hline;
      return k;
    }
    default:
      // ESC itself goes into the line, then the key acts as usual.
      e_ungetchar(c);
      e_ungetchar(ESC);
      e_ungetchar('\\');
      return -1;
  }
}

}  // namespace

int emacs_read(int fd, char *buf, int n) {
  editb.e_prompt = Prompt;
  editb.e_tmp = KillBuf;
  editb.e_search = SearchBuf;
  KillBuf[0] = '\0';
  SearchBuf[0] = '\0';
  if (e_setraw(fd) < 0) {
    std::fflush(stderr);
    if (progdone) return 0;
    return static_cast<int>(read(fd, buf, static_cast<size_t>(n)));
  }
  e_setup(fd, PRSIZE);
  if (n < 2) n = 2;
  // Prompt, up to n - 1 text bytes and a NUL; room for the version text too.
  text_room = n < 32 ? 32 : n;
  std::vector<char> work(static_cast<size_t>(plen() + text_room + 2));
  drawbuf = work.data();
  char *b = drawbuf;
  try {
    std::memcpy(b, Prompt + 1, static_cast<size_t>(plen()));
    editb.e_llimit = plen() + n;
    cur() = eol() = editb.e_fchar = plen();
    b[eol()] = '\0';
    // A prompt as wide as the window cannot be rewritten from column 0.
    if (plen() + 2 > editb.e_wsize) editb.e_crlf = 0;
    draw(FIRST);
    if (CntrlO) {
      location = hist_locate(location.his_command, location.his_line, 1);
      if (location.his_command >= 1 && location.his_command < editb.e_hismax) {
        editb.e_hline = location.his_command;
        editb.e_hloff = location.his_line;
        hist_copy(KillBuf, KILLSIZE, editb.e_hline, editb.e_hloff);
        e_ungetchar(ctrl('Y'));
      }
      CntrlO = false;
    }
    if (e_line_kept()) {  // the line a suspend cut short comes back
      int at = 0;
      int len = e_kept_line(b + plen(), editb.e_llimit - plen(), &at);
      eol() = plen() + len;
      cur() = plen() + at;
      draw(UPDATE);
    }
    int pending = -1;
    bool backslash = false;
    bool accepted = false;
    for (;;) {
      int c = e_getkey(-1);
      if (backslash) {
        backslash = false;
        // (Bytes of multibyte characters are text: they follow the backslash.)
        if (c <= 0xff && (c == editb.e_erase || c == editb.e_kill || (c < 0x80 && !e_isprint(c) && c != '\r' && c != '\n'))) {
          b[cur() - 1] = static_cast<char>(c);
          draw(UPDATE);
          continue;
        }
      }
      enum { KEY, KILL, ERASE, ENDINPUT } kind = KEY;
      if (c == editb.e_kill)
        kind = KILL;
      else if (c == editb.e_erase)
        kind = ERASE;
      else if (c == editb.e_eof && eol() == plen())
        kind = ENDINPUT;
      bool counted = pending >= 0;
      int count = counted ? pending : 1;
      pending = -1;
      if (kind == KILL) {
        cur() = plen();
        delete_chars(cur(), eol() - cur(), true);
        editb.e_fchar = cur();
        draw(UPDATE);
        if (terminal == PAPER) putstring("\r\n");
        int d = e_getkey(-1);
        if (d == editb.e_kill) {
          terminal = terminal == CRT ? PAPER : CRT;
          if (terminal == PAPER) {
            putstring("\r\n");
            draw(REFRESH);
          }
        } else {
          e_ungetchar(d);
        }
        continue;
      }
      if (kind == ERASE) {
        int from = chars_back(cur(), count);
        if (from < cur()) {
          int k = cur() - from;
          cur() = from;
          delete_chars(cur(), k, true);
        }
        editb.e_fchar = cur();
        draw(UPDATE);
        continue;
      }
      if (kind == ENDINPUT) {
        e_flush();
        e_setcooked(fd);
        return 0;
      }
      if (c > 0xff) {
        // Keys a terminal sends as sequences: the arrows, Home, End and
        // Delete do what ^P, ^N, ^F, ^B, ^A, ^E and ^D do (Delete never
        // ends the input); any other such key is ignored.
        switch (c) {
          case KEY_UP: c = ctrl('P'); break;
          case KEY_DOWN: c = ctrl('N'); break;
          case KEY_RIGHT: c = ctrl('F'); break;
          case KEY_LEFT: c = ctrl('B'); break;
          case KEY_HOME: c = ctrl('A'); break;
          case KEY_END: c = ctrl('E'); break;
          case KEY_DELETE: c = ctrl('D'); break;
          default: e_ringbell(); continue;
        }
      }
      switch (c) {
        case ctrl('A'): cur() = plen(); break;
        case ctrl('B'): cur() = chars_back(cur(), count); break;
        case ctrl('C'): {
          int end = chars_ahead(cur(), count);
          for (; cur() < end; cur()++)
            b[cur()] = static_cast<char>(std::toupper(static_cast<unsigned char>(b[cur()])));
          break;
        }
        case ctrl('D'): {
          editb.e_fchar = cur();
          int k = chars_ahead(cur(), count) - cur();
          if (k > 0) delete_chars(cur(), k, true);
          break;
        }
        case ctrl('E'): cur() = eol(); break;
        case ctrl('F'): cur() = chars_ahead(cur(), count); break;
        case ctrl('J'): case ctrl('M'): accepted = true; break;
        case ctrl('K'):
          if (!counted) {
            delete_chars(cur(), eol() - cur(), true);
            editb.e_fchar = cur();
          } else {
            editb.e_fchar = chars_ahead(plen(), count);  // text position count, in characters
            e_ungetchar(ctrl('W'));
          }
          break;
        case ctrl('L'):
          e_putchar('\n');
          draw(REFRESH);
          continue;
        case ctrl('N'): {
          histloc loc = hist_locate(editb.e_hline, editb.e_hloff, count);
          if (loc.his_command < 0 || loc.his_command >= editb.e_hismax) {
            e_ringbell();
            continue;
          }
          editb.e_hline = loc.his_command;
          editb.e_hloff = loc.his_line;
          show_history_line(loc.his_command, loc.his_line);
          break;
        }
        case ctrl('O'):
          location = histloc{editb.e_hline, editb.e_hloff};
          CntrlO = true;
          accepted = true;
          break;
        case ctrl('P'): {
          if (editb.e_hismax <= 1) {  // nothing recorded yet
            e_ringbell();
            continue;
          }
          histloc loc = hist_locate(editb.e_hline, editb.e_hloff, -count);
          if (loc.his_command < 0) {
            e_ringbell();
            loc = histloc{oldest_reachable(), 0};
          }
          editb.e_hline = loc.his_command;
          editb.e_hloff = loc.his_line;
          show_history_line(loc.his_command, loc.his_line);
          break;
        }
        case ctrl('R'): search(count); continue;
        case ctrl('T'): {
          if (opt_flag == 1 || cur() == eol()) {
            if (chars_back(cur(), 2) == chars_back(cur(), 1)) {
              e_ringbell();
              continue;
            }
            int m = chars_back(cur(), 1);
            std::rotate(b + chars_back(m, 1), b + m, b + cur());
          } else {
            int m = chars_ahead(cur(), 1);
            if (m >= eol()) {
              e_ringbell();
              continue;
            }
            int e = chars_ahead(m, 1);
            std::rotate(b + cur(), b + m, b + e);
            cur() += e - m;
          }
          break;
        }
        case ctrl('U'): pending = count > COUNT_MAX / 4 ? COUNT_MAX : count * 4; continue;
        case ctrl('V'): {
          static const char version[] = "Quilvet version 06/03/86";
          std::vector<char> keep(b + plen(), b + eol() + 1);
          int keepcur = cur();
          std::memcpy(b + plen(), version, sizeof version);
          eol() = cur() = plen() + static_cast<int>(sizeof version) - 1;
          draw(UPDATE);
          auto restore = [&]() {
            std::memcpy(b + plen(), keep.data(), keep.size());
            eol() = plen() + static_cast<int>(keep.size()) - 1;
            cur() = keepcur;
          };
          int k;
          try {
            k = e_getkey(-1);
          } catch (const e_jump &) {  // the line, not the version text, is kept
            restore();
            throw;
          }
          restore();
          draw(UPDATE);
          e_ungetchar(k);
          continue;
        }
        case ctrl('W'): {
          limit_mark();
          int m = editb.e_fchar;
          if (m > cur()) {
            editb.e_fchar = cur();
            delete_chars(cur(), m - cur(), true);
          } else if (m < cur()) {
            int k = cur() - m;
            cur() = m;
            delete_chars(m, k, true);
            editb.e_fchar = cur();
          }
          break;
        }
        case ctrl('X'): {
          int d = e_getkey(-1);
          if (d == ctrl('X')) {
            limit_mark();
            std::swap(cur(), editb.e_fchar);
          } else {
            char bytes[4];
            if (d <= 0xff) e_char_key(d, bytes);  // the whole character is dropped
            e_ringbell();
            continue;
          }
          break;
        }
        case ctrl('Y'): {
          int len = static_cast<int>(std::strlen(KillBuf));
          if (eol() + len > editb.e_llimit - 1) {  // the newline must still fit
            e_ringbell();
            continue;
          }
          std::memmove(b + cur() + len, b + cur(), static_cast<size_t>(eol() - cur() + 1));
          std::memcpy(b + cur(), KillBuf, static_cast<size_t>(len));
          editb.e_fchar = cur();
          cur() += len;
          eol() += len;
          break;
        }
        case ESC: pending = escape(counted ? count : -1); continue;
        case ctrl(']'): {
          // The typed character, whole, sought at the starts of characters.
          int d = e_getkey(-1);
          if (d > 0xff) break;  // a key such as an arrow is no character: found nowhere
          char bytes[4];
          int len = e_char_key(d, bytes);
          auto at_char = [&](int i) {
            return i + len <= eol() && std::memcmp(b + i, bytes, static_cast<size_t>(len)) == 0;
          };
          int at = -1;
          for (int i = chars_ahead(cur(), 1); i < eol(); i = chars_ahead(i, 1))
            if (at_char(i)) {
              at = i;
              break;
            }
          if (at < 0)
            for (int i = plen(); i < cur(); i = chars_ahead(i, 1))
              if (at_char(i)) {
                at = i;
                break;
              }
          if (at >= 0) cur() = at;
          break;
        }
        default: {
          if (eol() + 1 >= editb.e_llimit) {  // the line is full: returned as it stands
            e_ungetchar(c);
            draw(FINAL);
            // Its rest is edited on a line of the screen of its own,
            // without the prompt.
            e_crlf();
            e_reset_prime();
            goto done;
          }
          std::memmove(b + cur() + 1, b + cur(), static_cast<size_t>(eol() - cur() + 1));
          b[cur()++] = static_cast<char>(c);
          eol()++;
          if (c == '\\') backslash = true;
          draw(APPEND);
          continue;
        }
      }
      if (accepted) {
        draw(FINAL);
        b[eol()++] = '\n';
        b[eol()] = '\0';
        e_crlf();
        e_reset_prime();
        break;
      }
      draw(UPDATE);
    }
  done:
    int len = eol() - plen();
    std::memcpy(buf, b + plen(), static_cast<size_t>(len));
    e_flush();
    e_setcooked(fd);
    return len > 0 ? len : -1;
  } catch (const e_jump &j) {
    if (progdone != SIGINT && progdone != SIGQUIT) e_keep_line(b + plen(), eol() - plen(), cur() - plen());
    e_setcooked(fd);
    return j.code == -2 ? 0 : -1;
  }
}
