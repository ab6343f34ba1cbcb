// Line-editing core: the editing record, the three terminal states (cooked,
// raw for editing, alternate), the prompt captured from the child's
// output, key input with read-ahead and push-back and the reading of key
// sequences (ESC "[" ... and ESC "O" ..., one key each), the display
// primitives, the displayed form of a line, the window width and `kread`,
// which chooses the style and records every line in the history.
//
// The display goes to the standard error stream, kept fully buffered and
// flushed once before each read of keys; its writes go on through signals,
// so that no redraw is lost to one.  Input ending or failing inside an
// edit throws `e_jump` back to the running style's entry point.
#include "edit.h"

#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "history.h"
#include "../../engine/core/utf8.h"

edit editb;
struct termios ttyparm, nttyparm;
int editfd = 0;
volatile sig_atomic_t progdone = 0;
volatile sig_atomic_t e_wakeup = 0;

namespace {
constexpr int PRIME_SIZE = 8192;
char Prime_buf[PRIME_SIZE];
char *Prime_ptr = Prime_buf;
char stderr_buf[BUFSIZ];
bool speed_recorded = false;
}  // namespace

namespace {

// The display's writes to the terminal: every byte goes out, whatever
// signal interrupts a write on the way (the C library's own stream drops
// all it holds when a write is interrupted, which would lose a redraw, the
// line drawn again after fg among them).
ssize_t display_write(void *, const char *data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(STDERR_FILENO, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
    done += static_cast<size_t>(w);
  }
  return static_cast<ssize_t>(n);
}

}  // namespace

// The standard error stream, which the display uses, becomes one over
// display_write, fully buffered.
void e_stream_init() {
  static bool done = false;
  if (done) return;
  done = true;
  cookie_io_functions_t io = {nullptr, display_write, nullptr, nullptr};
  if (FILE *f = fopencookie(nullptr, "w", io)) {
    std::fflush(stderr);
    stderr = f;  // the C library's streams are plain variables
  }
  std::setvbuf(stderr, stderr_buf, _IOFBF, sizeof stderr_buf);
}

// Reads one line from fd: edited in the chosen style when fd is the edited
// descriptor, and recorded in the history without its trailing blanks.
int kread(int fd, char *buf, int n) {
  static bool first = true;
  if (fd == editfd && first) {
    first = false;
    e_stream_init();
    hist_open();
    opt_flag = get_editor_type();
  }
  int r;
  if (fd != editfd) {
    r = static_cast<int>(read(fd, buf, static_cast<size_t>(n)));
  } else if (opt_flag == 8) {
    r = vi_read(fd, buf, n);
  } else if (opt_flag == 1 || opt_flag == 2) {
    r = emacs_read(fd, buf, n);
  } else {
    std::fflush(stderr);
    r = static_cast<int>(read(fd, buf, static_cast<size_t>(n)));
  }
  // A line longer than the editing room comes in pieces, each but the
  // last without a line end; such a line is not recorded (a piece of it,
  // called back, would be a line the user never typed).
  static bool in_pieces = false;
  if (fd == editfd && r > 0) {
    bool ended = buf[r - 1] == '\n';
    bool piece = in_pieces || !ended;
    in_pieces = !ended;
    if (fc_fix && !piece) {
      int last = r - 1;
      while (last >= 0 && std::isspace(static_cast<unsigned char>(buf[last]))) last--;
      if (last >= 0) hist_record(buf, last + 1);
    }
  }
  return r;
}

int set_edit(int fd, int style) {
  opt_flag = style;
  if (editfd == 2) return -1;
  editfd = fd;
  return 0;
}

int local_tcget(int fd, struct termios *t) {
  int r;
  do r = tcgetattr(fd, t); while (r < 0 && errno == EINTR);
  return r;
}

int local_tcset(int fd, const struct termios *t) {
  int r;
  do r = tcsetattr(fd, TCSANOW, t); while (r < 0 && errno == EINTR);
  return r;
}

namespace {
void take_chars() {
  editb.e_erase = ttyparm.c_cc[VERASE];
  editb.e_kill = ttyparm.c_cc[VKILL];
  editb.e_eof = ttyparm.c_cc[VEOF];
}
}  // namespace

// Raw state: keys arrive one by one without echo; signals and output
// processing stay as they were.
int e_setraw(int fd) {
  if (editb.e_raw == E_RAW) return 0;
  std::fflush(stderr);
  if (editb.e_raw != E_ALT) {
    if (local_tcget(fd, &ttyparm) < 0 || !(ttyparm.c_lflag & ECHO)) return -1;
  }
  nttyparm = ttyparm;
  nttyparm.c_iflag &= ~(IGNPAR | PARMRK | INLCR | IGNCR | ICRNL);
  nttyparm.c_iflag |= BRKINT;
  nttyparm.c_lflag &= ~(ICANON | ECHO);
  nttyparm.c_cc[VMIN] = 1;
  nttyparm.c_cc[VTIME] = 0;
  take_chars();
  if (local_tcset(fd, &nttyparm) < 0) return -1;
  tcflow(fd, TCOON);
  editb.e_ttyspeed = static_cast<int>(cfgetospeed(&ttyparm));
  speed_recorded = true;
  editb.e_raw = E_RAW;
  return 0;
}

// Alternate state: the driver edits the typed line; a read ends at ESC (not
// delivered), a carriage return, a newline or the end-of-file character.
int e_setalt(int fd) {
  if (editb.e_raw == E_ALT) return 0;
  if (editb.e_raw == E_RAW) e_setcooked(fd);
  if (local_tcget(fd, &ttyparm) < 0 || !(ttyparm.c_lflag & ECHO)) return -1;
  take_chars();
  nttyparm = ttyparm;
  nttyparm.c_iflag &= ~(IGNCR | ICRNL);
  nttyparm.c_iflag |= INLCR;
  nttyparm.c_lflag |= ECHOE | ECHOK;
  nttyparm.c_cc[VEOF] = 27;
  nttyparm.c_cc[VEOL] = '\r';
  nttyparm.c_cc[VEOL2] = ttyparm.c_cc[VEOF];
  if (local_tcset(fd, &nttyparm) < 0) return -1;
  editb.e_ttyspeed = cfgetospeed(&ttyparm) > B600 ? 2 : 1;
  speed_recorded = true;
  editb.e_raw = E_ALT;
  return 0;
}

void e_setcooked(int fd) {
  if (editb.e_raw != E_COOKED && speed_recorded) {
    if (local_tcset(fd, &ttyparm) < 0) {
      if (errno == EBADF || errno == ENOTTY) return;
      std::fputs("cannot reset tty to cooked mode\n", stderr);
      std::fflush(stderr);
      std::exit(2);
    }
  }
  editb.e_raw = E_COOKED;
}

namespace {
bool prime_break(char c) { return c == '\n' || c == '\r' || c == 27; }

// Appends bytes to the capture buffer (NUL bytes end no text here: they
// are left out).
void prime_append(const char *p, const char *end) {
  for (; p < end; p++) {
    char c = *p;
    if (c == '\0') continue;
    if (prime_break(c)) Prime_ptr = Prime_buf;
    if (Prime_ptr - Prime_buf >= PRIME_SIZE - 1) {
      constexpr int drop = 5462;
      std::memmove(Prime_buf, Prime_buf + drop, PRIME_SIZE - 1 - drop);
      Prime_ptr = Prime_buf + (PRIME_SIZE - 1 - drop);
    }
    *Prime_ptr++ = c;
  }
  *Prime_ptr = '\0';
}
}  // namespace

// Appends the child's output to the capture buffer; a line break starts it
// anew, so it holds the last (unfinished) output line: the prompt.
void e_setup_prime(const char *text) { prime_append(text, text + std::strlen(text)); }

// The same for n bytes of output, NUL bytes among them.  Only the bytes
// from the last line break on can stay in the buffer, so the scan starts
// there: a stream of output lines costs a look at each line's end only.
void e_setup_prime_bytes(const char *data, size_t n) {
  const char *from = data + n;
  while (from > data && !prime_break(from[-1])) from--;
  if (from > data) from--;  // the break itself starts the capture
  prime_append(from, data + n);
}

const char *e_prime_prompt() {
  const char *start = Prime_buf;
  for (const char *p = Prime_buf; *p; p++)
    if (*p == '\r' || *p == '\n') start = p + 1;
  return start;
}

namespace {
std::string kept_text;
int kept_at = 0;
bool kept = false;
}  // namespace

void e_keep_line(const char *text, int len, int at) {
  kept = len > 0;
  if (!kept) return;
  kept_text.assign(text, static_cast<size_t>(len));
  kept_at = at < 0 ? 0 : (at > len ? len : at);
}

int e_kept_line(char *buf, int size, int *at) {
  *at = 0;
  if (!kept || size <= 0) return 0;
  kept = false;
  int len = static_cast<int>(kept_text.size());
  if (len > size - 1) len = size - 1;
  std::memcpy(buf, kept_text.data(), static_cast<size_t>(len));
  buf[len] = '\0';
  *at = kept_at > len ? len : kept_at;
  return len;
}

bool e_line_kept() { return kept; }

void e_reset_prime() {
  Prime_ptr = Prime_buf;
  Prime_buf[0] = '\0';
}

// Prepares editb for a new line with the captured prompt.
void e_setup(int fd, int prsize) {
  editb.e_fd = fd;
  if (fc_fix) {
    editb.e_hismax = fc_fix->fixind;
    editb.e_hloff = 0;
    editb.e_hismin = fc_fix->fixind - fc_fix->fixmax;
    if (editb.e_hismin < 0) editb.e_hismin = 0;
  } else {
    editb.e_hismax = editb.e_hismin = editb.e_hloff = 0;
  }
  editb.e_hline = editb.e_hismax;
  editb.e_wsize = e_window(fd) - 2;
  const char *start = e_prime_prompt();
  editb.e_crlf = Prime_buf[0] ? 1 : 0;
  char *out = editb.e_prompt;
  *out++ = '\r';
  int stored = 0;
  for (const char *p = start; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == 7) continue;  // a bell in the prompt is dropped
    if (!e_isprint(c)) editb.e_crlf = 0;
    if (stored < prsize - 2) {
      *out++ = static_cast<char>(c);
      stored++;
    }
  }
  *out = '\0';
  editb.e_plen = stored;
}

// The next key; pushed-back keys first, else a read of the terminal (up to
// 80 bytes when the cursor is inside the line).
int e_getchar() {
  if (editb.e_index > 0) {
    int c = editb.e_lbuf[--editb.e_index];
    return c == '\r' ? '\n' : c;
  }
  e_flush();
  unsigned char buf[80];
  int want = editb.e_cur < editb.e_eol ? 80 : 1;
  ssize_t n = -1;
  bool failed = false;
  for (int attempt = 0; attempt < 100;) {
    if (progdone || e_wakeup) {
      n = 0;
      break;
    }
    n = read(editb.e_fd, buf, static_cast<size_t>(want));
    if (n >= 0) break;
    if (errno == EINTR) continue;  // a signal (window size, ...) is no failure
    attempt++;
  }
  if (n < 0) failed = true;
  if (n > 0) {
    int keep = 0;
    while (keep < n && buf[keep] != 0) keep++;  // a NUL drops itself and what follows
    for (int i = keep - 1; i >= 0; i--) editb.e_lbuf[editb.e_index++] = buf[i];
  }
  if (editb.e_index > 0) {
    int c = editb.e_lbuf[--editb.e_index];
    return c == '\r' ? '\n' : c;
  }
  throw e_jump{failed ? -4 : -2};
}

namespace {

// The key of a CSI sequence (ESC "[" params final) or an SS3 sequence
// (ESC "O" params final): the common xterm, VT100, rxvt and Linux console
// forms.  A parameter after ";" is a modifier (shift, control, ...): such
// keys are no key the styles bind.
int key_of_sequence(int intro, const std::string &params, int final) {
  bool modified = params.find(';') != std::string::npos;
  std::string first = params.substr(0, params.find(';'));
  bool plain = first.empty() || first == "1";
  if (final == 'A' || final == 'B' || final == 'C' || final == 'D' || final == 'H' || final == 'F') {
    if (modified || !plain) return KEY_OTHER;
    switch (final) {
      case 'A': return KEY_UP;
      case 'B': return KEY_DOWN;
      case 'C': return KEY_RIGHT;
      case 'D': return KEY_LEFT;
      case 'H': return KEY_HOME;
      default: return KEY_END;
    }
  }
  if (intro == '[' && final == '~' && !modified) {
    if (first == "1" || first == "7") return KEY_HOME;
    if (first == "4" || first == "8") return KEY_END;
    if (first == "3") return KEY_DELETE;
    return KEY_OTHER;
  }
  if (intro == 'O' && params.empty()) {
    // The keypad in application mode sends its characters this way.
    if (final == 'M') return '\r';
    if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
    static const char keypad[] = "j*k+l,m-n.o/X=";
    for (const char *k = keypad; *k; k += 2)
      if (final == k[0]) return static_cast<unsigned char>(k[1]);
  }
  return KEY_OTHER;
}

// Reads the rest of a sequence after ESC and its introducer.  Parameter
// bytes (digits, ";" and the like) and intermediate bytes run up to a
// final byte; a byte that cannot be part of a sequence (a control
// character) ends it and is kept as the next key.  The Linux console's
// function keys (ESC "[" "[" letter) and rxvt's shifted keys (ending in
// "$") are sequences too.
int read_sequence(int intro) {
  std::string params;
  for (int len = 0;; len++) {
    int c = e_getchar();
    if (c > 0xff || c < 0x20 || c == 0x7f || len >= 16) {
      e_ungetchar(c);
      return KEY_OTHER;
    }
    if (intro == '[' && len == 0 && c == '[') {
      int f = e_getchar();
      if (f < 0x20 || f > 0x7e) e_ungetchar(f);
      return KEY_OTHER;
    }
    if (c >= 0x30 && c <= 0x3f) {
      params.push_back(static_cast<char>(c));
      continue;
    }
    if (c == '$' && !params.empty()) return KEY_OTHER;
    if (c >= 0x20 && c <= 0x2f) continue;  // intermediate bytes
    return key_of_sequence(intro, params, c);
  }
}

}  // namespace

int e_getkey(int esc_wait_ms) {
  int c = e_getchar();
  if (c != 27) return c;
  if (editb.e_index == 0 && esc_wait_ms >= 0) {
    e_flush();
    struct pollfd p = {editb.e_fd, POLLIN, 0};
    int r;
    do r = poll(&p, 1, esc_wait_ms); while (r < 0 && errno == EINTR && !progdone && !e_wakeup);
    if (r <= 0) return 27;
  }
  int next = e_getchar();
  if (next == '[' || next == 'O') return read_sequence(next);
  e_ungetchar(next);
  return 27;
}

int e_keys_waiting() { return editb.e_index; }

int e_char_key(int first, char *out) {
  out[0] = static_cast<char>(first);
  int need = (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : (first >> 3) == 30 ? 4 : 1;
  int n = 1;
  while (n < need) {
    // A terminal sends a character's bytes together; a byte of another
    // encoding (Latin-1) that looks like a lead byte is not kept waiting
    // for more.
    if (editb.e_index == 0) {
      e_flush();
      struct pollfd p = {editb.e_fd, POLLIN, 0};
      int r;
      do r = poll(&p, 1, 100); while (r < 0 && errno == EINTR && !progdone && !e_wakeup);
      if (r <= 0) break;
    }
    int k = e_getchar();
    if ((k & 0xC0) != 0x80 || k > 0xff) {
      e_ungetchar(k);
      break;
    }
    out[n++] = static_cast<char>(k);
  }
  return n;
}

void e_ungetchar(int c) {
  if (editb.e_index < 80) editb.e_lbuf[editb.e_index++] = c;
}

void e_putchar(int c) {
  if (c == '_') {
    std::fputs(" \b_", stderr);
    return;
  }
  std::putc(c, stderr);
}

// Flushes the display and waits until the terminal has sent it (when
// there was anything to send: the wait of the flush before already
// covered what went out then).
void e_flush() {
  bool pending = __fpending(stderr) > 0;
  std::fflush(stderr);
  if (pending) tcdrain(2);
}

void e_ringbell() {
  ssize_t r = write(2, "\a", 1);
  (void)r;
}

void e_crlf() {
  e_putchar('\n');
  e_flush();
}

// Converts text v from index vs into its displayed form in p from index ps;
// returns the physical index of the byte at index c (ps when not reached).
int e_virt_to_phys(const genchar *v, genchar *p, int c, int vs, int ps) {
  int r = ps;
  int i = vs, j = ps;
  for (; v[i] && j < 258; i++) {
    unsigned char ch = static_cast<unsigned char>(v[i]);
    int begin = j;
    if (e_isprint(ch)) {
      p[j++] = static_cast<char>(ch);
    } else if (ch == '\t') {
      do p[j++] = ' '; while (j % 8 != 0);
    } else {
      p[j++] = '^';
      p[j++] = static_cast<char>(ch ^ 0x40);
    }
    if (i == c) r = (opt_flag == 8) ? j - 1 : begin;
  }
  p[j] = '\0';
  return r;
}

namespace {

struct urange {
  uint32_t lo, hi;
};

bool in_ranges(uint32_t c, const urange *r, size_t n) {
  size_t lo = 0, hi = n;
  while (lo < hi) {
    size_t m = (lo + hi) / 2;
    if (c < r[m].lo)
      hi = m;
    else if (c > r[m].hi)
      lo = m + 1;
    else
      return true;
  }
  return false;
}

// Combining marks, joiners and variation selectors: drawn over the
// character before them.
const urange zero_width[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5}, {0x05C7, 0x05C7}, {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},
    {0x20D0, 0x20FF}, {0x302A, 0x302D}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xE0100, 0xE01EF}};

// East Asian wide and full-width characters and emoji: two columns.
const urange double_width[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x3029},   {0x302E, 0x303E},   {0x3041, 0x3098},   {0x309B, 0x33FF},   {0x3400, 0x4DBF},
    {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},
    {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C},
    {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F3FA}, {0x1F400, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7},
    {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};

// A well-formed multibyte sequence at i: its length (0 when none) and code.
int multibyte_at(const genchar *b, int i, int end, uint32_t *cp) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(b) + i;
  if (i >= end || p[0] < 0x80) return 0;
  return static_cast<int>(utf8::next_char(p, static_cast<size_t>(end - i), cp));
}

}  // namespace

int e_charlen(const genchar *b, int i, int end, int *width) {
  uint32_t cp = 0;
  int n = multibyte_at(b, i, end, &cp);
  if (n == 0) {
    if (width) *width = static_cast<unsigned char>(b[i]) >= 0x80 ? -1 : 1;
    return 1;
  }
  int w = in_ranges(cp, zero_width, std::size(zero_width)) ? 0
          : in_ranges(cp, double_width, std::size(double_width)) ? 2 : 1;
  int len = n;
  // The marks drawn over this character belong to it.
  while (i + len < end) {
    int m = multibyte_at(b, i + len, end, &cp);
    if (m == 0 || !in_ranges(cp, zero_width, std::size(zero_width))) break;
    len += m;
  }
  if (width) *width = w;
  return len;
}

int e_prevchar(const genchar *b, int i, int start) {
  int j = start;
  while (j < i) {
    int k = j + e_charlen(b, j, i, nullptr);
    if (k >= i) break;
    j = k;
  }
  return j < i ? j : i;
}

int e_charstart(const genchar *b, int i, int start, int end) {
  int j = start;
  while (j < i) {
    int k = j + e_charlen(b, j, end, nullptr);
    if (k > i) break;
    j = k;
  }
  return j;
}

int e_to_cells(const genchar *b, int from, int end, int c, e_cell *phys, int ps, bool raw, int *len) {
  int r = ps, j = ps;
  for (int i = from; i < end && j < 258;) {
    int w = 0;
    int n = e_charlen(b, i, end, &w);
    unsigned char ch = static_cast<unsigned char>(b[i]);
    if (ch < 0x80 || w < 0) n = 1;
    int begin = j;
    if (ch < 0x80) {
      if (raw || e_isprint(ch)) {
        phys[j++] = e_byte_cell(b[i]);
      } else if (ch == '\t') {
        do phys[j++] = e_byte_cell(' '); while (j % 8 != 0);
      } else {
        phys[j++] = e_byte_cell('^');
        phys[j++] = e_byte_cell(static_cast<char>(ch ^ 0x40));
      }
    } else if (w < 0) {
      phys[j++] = raw ? e_byte_cell(b[i]) : e_cell{3, 1, {'\xef', '\xbf', '\xbd'}};
    } else {
      // The character and the marks over it that fit the cell; a mark with
      // nothing under it is drawn over a blank.
      e_cell k{0, static_cast<unsigned char>(w == 2 ? 2 : 1), {}};
      if (w == 0) k.s[k.n++] = ' ';
      for (int at = i; at < i + n;) {
        int m = e_charlen(b, at, at + 1 + (i + n - at > 3 ? 3 : i + n - at - 1), nullptr);
        if (k.n + m > static_cast<int>(sizeof k.s)) break;
        std::memcpy(k.s + k.n, b + at, static_cast<size_t>(m));
        k.n = static_cast<unsigned char>(k.n + m);
        at += m;
      }
      phys[j++] = k;
      if (w == 2) phys[j++] = E_HALF;
    }
    if (i <= c && c < i + n) r = (opt_flag == 8 && ch < 0x80 && !raw && !e_isprint(ch)) ? j - 1 : begin;
    i += n;
  }
  *len = j;
  return r;
}

void e_put_cell(const e_cell &k) {
  if (k.n == E_UNKNOWN) {
    e_putchar(' ');
    return;
  }
  for (int i = 0; i < k.n; i++) e_putchar(static_cast<unsigned char>(k.s[i]));
}

char *e_movstr(const char *src, char *dst) {
  while ((*dst = *src++) != '\0') dst++;
  return dst;
}

void e_failed(const char *name, const char *msg) {
  std::fprintf(stderr, "%s : %s\n", name, msg);
  std::fflush(stderr);
  std::exit(2);
}

// COLUMNS less one, within 20 to 160; 79 when COLUMNS is not set.
int e_window(int) {
  const char *s = std::getenv("COLUMNS");
  if (!s) return 79;
  int w = std::atoi(s) - 1;
  if (w < 20) w = 20;
  if (w > 160) w = 160;
  return w;
}
