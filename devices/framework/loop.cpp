/*
 * loop.cpp — the command loop of a device program.
 *
 * The engine writes one command at a time on descriptor 15 (an opcode byte
 * and its payload in native byte order: 8-byte counts, 4-byte floats) and
 * waits for the answer on descriptor 16.  The loop reads the whole payload
 * before anything is drawn, hands the command to the device module, records
 * it in the display list and answers.  A command that cannot be carried out
 * answers 'A' (zzabt_), an interrupted one 'B' (onintr); both leave by
 * throwing dev_abort, which the loop catches before its next opcode read.
 *
 * Everything read from the pipe is checked: a payload that ends early, a
 * negative count, or a count implying more than 1 GiB ends the program (the
 * engine then reports the device died), since the stream can no longer be
 * trusted.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>
#include <vector>

#include "framework.h"
#include "graphics/drivers/pipe_wait.h"

float bgrp_[DEV_NPARS];
int brushing = 0, spinning = 0;
bool command_waiting = false;
read_ahead input_ahead;
bool interrupts_at_safe_points = false;
volatile sig_atomic_t interrupt_waiting = 0;

namespace {

const int CMD = 15, REPLY = 16;
const long MAX_BYTES = 1L << 30;

char which = 0, nextch = 0;
bool first_command = true, drawing_on = true;
struct sigaction inherited_int;
bool int_ignored = false;

void onintr(int);

// While a drawing command runs in a program that draws through a library
// with locks and buffers of its own (the window program: Xlib), an
// interrupt cannot leave by an exception from wherever it came: inside
// Xlib it would leave the display locked, and the program hung at its next
// call.  The interrupt is then kept until the drawing is between calls of
// that library (interrupt_point) or the command ends.
volatile sig_atomic_t drawing_command = 0;

void install() {
  if (!int_ignored) signal(SIGINT, onintr);
}
void install_drawing() {
  drawing_command = 1;
  install();
}
[[noreturn]] void take_interrupt();
void remove_handler() {
  signal(SIGINT, SIG_IGN);
  if (drawing_command) {
    drawing_command = 0;
    if (interrupt_waiting) take_interrupt();  // the command answers that it was interrupted
  }
}

/* The stream cannot be trusted any more: the program ends. */
[[noreturn]] void broken_pipe() {
  dmfatl_("Pipe error.");
  std::exit(1);
}

void answer(const void *p, long n) {
  if (S_grz_pwrite(REPLY, p, n) != n) std::exit(1);
}
void answer_byte(char c) { answer(&c, 1); }
/* The echo and a position (slots `slot` and `slot` + 1) in one write, so the
 * engine, woken by the echo, finds the position already there. */
void answer_with_position(char c, int slot) {
  char b[9];
  b[0] = c;
  std::memcpy(b + 1, &AM(slot), 8);
  answer(b, 9);
}
void answer_long(int64_t v) { answer(&v, 8); }

/* Reads n payload bytes.  Large payloads (a polyline of a million points is
 * 8 MB) are taken in pieces as big as the pipe holds, so the engine, which
 * writes them in one go, is woken once per pipe-full rather than once per
 * page. */
void get(void *p, long n) {
  char *q = static_cast<char *>(p);
  if (n > 0 && input_ahead.held() > 0) {
    long k = n < input_ahead.held() ? n : input_ahead.held();
    std::memcpy(q, input_ahead.bytes + input_ahead.at, (size_t)k);
    input_ahead.at += k, q += k, n -= k;
  }
  while (n > 0) {
    long r = (long)read(CMD, q, (size_t)n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) broken_pipe();
    q += r, n -= r;
  }
}
int64_t get_long() {
  int64_t v;
  get(&v, 8);
  return v;
}
/* A count of elements of `size` bytes, `arrays` arrays of it: never negative or above 1 GiB. */
int64_t get_count(long size, long arrays = 1) {
  int64_t n = get_long();
  if (n < 0 || (n > 0 && n > MAX_BYTES / (size * arrays))) {
    dmfatl_("Pipe error.");
    dmdiagf("Bad count %ld for '%c' from the engine.", (long)n, which);
    std::exit(1);
  }
  return n;
}
void skip(int64_t n);

/* Set while the current command's payload is read when one of its arrays
 * could not be held: that array and every later one are read and dropped,
 * so the stream stays in step (bytes of a label are never taken for
 * commands), and payload_read() then ends the command with 'A'. */
bool discarding = false;

/* A payload array: n elements and one more (zeroed), from malloc, so that
 * memory running out is an answer of null to be handled, under the address
 * checker too, rather than an exception its operator new will not throw. */
template <class T>
struct payload {
  T *p = nullptr;
  payload() = default;
  explicit payload(size_t n) : p(static_cast<T *>(std::calloc(n + 1, sizeof(T)))) {}
  payload(payload &&o) noexcept : p(o.p) { o.p = nullptr; }
  payload &operator=(payload &&o) noexcept {
    std::swap(p, o.p);
    return *this;
  }
  ~payload() { std::free(p); }
  T *data() { return p; }
  T &operator[](size_t i) { return p[i]; }
};

template <class T>
payload<T> get_array(int64_t n) {
  if (!discarding) {
    payload<T> v((size_t)(n > 0 ? n : 0));
    if (v.p) {
      get(v.data(), n * (long)sizeof(T));
      return v;
    }
    discarding = true;
  }
  skip(n * (int64_t)sizeof(T));
  return payload<T>(0);
}
/* The payload has been read: a command that lost an array ends here, before
 * anything uses its arrays. */
void payload_read() {
  if (discarding) {
    discarding = false;
    throw std::bad_alloc();
  }
}

/* A label block: the total, then for each of `count` labels its length and
 * bytes.  Every label carries at least its terminating zero and the lengths
 * add up to the total, so a count above the total, or a length beyond what
 * the total has left, is a frame out of step: the program ends as for a bad
 * count.  What is kept grows with the bytes that arrive, never with what a
 * count claims, so a hostile count costs no memory before it is refused. */
struct labels {
  std::vector<int64_t> pos;
  std::vector<char> text;
  int64_t total = 0;
};
[[noreturn]] void bad_labels(const char *what, int64_t n, int64_t total) {
  dmfatl_("Pipe error.");
  dmdiagf("Bad label block for '%c' from the engine: %s %ld, %ld bytes.", which, what, (long)n, (long)total);
  std::exit(1);
}
labels get_labels(int64_t count) {
  labels l;
  l.total = get_count(1);
  if (count > l.total) bad_labels("count", count, l.total);
  int64_t left = l.total;
  for (int64_t i = 0; i < count; i++) {
    int64_t len = get_count(1);
    if (len > left) bad_labels("length", len, left);
    left -= len;
    if (discarding) {
      skip(len);
      continue;
    }
    size_t at = l.text.size();
    try {
      l.pos.push_back((int64_t)at);
      l.text.resize(at + (size_t)len);
    } catch (const std::bad_alloc &) {
      discarding = true;
      skip(len);
      continue;
    }
    get(l.text.data() + at, len);
    if (len == 0 || l.text.back() != '\0') l.text.push_back('\0');
  }
  if (left != 0) bad_labels("total", l.total, l.total - left);
  if (!discarding) {
    try {
      l.pos.push_back(0);  // the entry after the last label, as the display list copies it
      if (l.text.empty()) l.text.push_back('\0');
    } catch (const std::bad_alloc &) {
      discarding = true;
    }
  }
  return l;
}

/* Ends the command as interrupted: what is drawn is shown, the engine is
 * answered 'B', and the loop takes the next command. */
void take_interrupt() {
  interrupt_waiting = 0;
  alarm(0);
  zintrz_();
  char b = 'B';
  (void)!write(REPLY, &b, 1);
  throw dev_abort();
}

void onintr(int) {
  if (drawing_command && interrupts_at_safe_points) {
    interrupt_waiting = 1;  // taken at the next safe point
    return;
  }
  signal(SIGINT, SIG_IGN);
  // The handler leaves by an exception, not by returning, so the kernel never
  // takes SIGINT out of the mask it put it in for the handler: unblocked here
  // (it is ignored until the next handler), or every later interrupt would
  // stay pending and a second Ctrl-C while brushing would never arrive.
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGINT);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  take_interrupt();
}

[[noreturn]] void no_input_in_batch() {
  std::fputs("Error:  No graphic input in background\n", stderr);
  zzabt_();
}

/* A malloc'd array, freed unless handed on. */
struct c_floats {
  float *p = nullptr;
  ~c_floats() { std::free(p); }
  float *release() {
    float *q = p;
    p = nullptr;
    return q;
  }
};

/* Reads and drops n payload bytes. */
void skip(int64_t n) {
  char buf[65536];
  while (n > 0) {
    long k = n < (int64_t)sizeof buf ? (long)n : (long)sizeof buf;
    get(buf, k);
    n -= k;
  }
}

/* 'L', 'P' and 'G': the arrays are read into the memory the display-list
 * entry keeps, so a long polyline is not copied again. */
void xy_command() {
  int64_t n = get_count(4, 2);
  size_t bytes = (size_t)(n > 0 ? n : 1) * sizeof(float);
  c_floats x, y;
  x.p = static_cast<float *>(std::malloc(bytes));
  y.p = static_cast<float *>(std::malloc(bytes));
  if (!x.p || !y.p) {
    skip(2 * n * (int64_t)sizeof(float));  // the stream stays in step
    throw std::bad_alloc();
  }
  x.p[0] = y.p[0] = 0;  // the element an empty command keeps
  get(x.p, n * (long)sizeof(float));
  get(y.p, n * (long)sizeof(float));
  f_int nn = n;
  install_drawing();
  if (drawing_on) {
    if (which == 'L') zlinsz_(x.p, y.p, &nn);
    else if (which == 'P') zpntsz_(x.p, y.p, &nn);
    else zpolyz_(x.p, y.p, &nn);
  }
  remove_handler();
  dxytake(which == 'L' ? 1 : which == 'P' ? 3 : 2, x.release(), y.release(), n);
  answer_with_position(which, 6);
}

void start_device(bool with_options) {
  payload<float> v(0);
  int64_t n = 0;
  if (with_options) {
    n = get_count(4);
    v = get_array<float>(n);
    payload_read();
  }
  if (!first_command) {  // a later start: the options were read and are ignored
    answer(bgrp_, sizeof bgrp_);
    return;
  }
  init_ps_par();
  f_int nn = n;
  pbegnz_(v.data(), &nn);
  first_command = false;
  winitz_();
  if (with_options) dinitz_(bgrp_, 130);
  float code = AM(30);
  drawing_on = !(std::getenv("BATCH") && code != -470 && code != -424 && code != -423);
  answer(bgrp_, sizeof bgrp_);
}

void menu() {
  int64_t count = get_count(8);
  int64_t total = get_count(1);
  auto lengths = get_array<int64_t>(count);
  auto text = get_array<char>(total);
  payload_read();
  text[(size_t)total] = '\0';
  std::vector<char *> items((size_t)count + 1, nullptr);
  int64_t at = 0;
  for (int64_t i = 0; i < count; i++) {
    if (lengths[(size_t)i] < 0 || lengths[(size_t)i] > total - at) broken_pipe();
    items[(size_t)i] = text.data() + at;
    at += lengths[(size_t)i];
    if (at > 0 && at <= total) text[(size_t)at - 1] = '\0';
  }
  install();
  f_int choice = count > 0 ? zmenuz(items.data(), count) : 0;
  remove_handler();
  answer_byte('z');
  answer_long(8);
  answer_long(choice);
}

void command() {
  switch (which) {
    case 'M': start_device(true); return;
    case 'I': start_device(false); return;
    case 'D': {
      int64_t m = get_count(4);
      auto p = get_array<float>(m);
      payload_read();
      f_int mm = m;
      amdiff_(p.data(), &mm);
      ddiffz_(p.data(), m);
      answer_byte('D');
      return;
    }
    case 'E':
      install_drawing();
      wejecz_();
      if (drawing_on) zejecz_();
      dejecz_();
      remove_handler();
      answer_byte('E');
      return;
    case 'W': answer_byte('W'); return;
    case 'L': case 'P': case 'G': xy_command(); return;
    case 'S': {
      int64_t n = get_count(4, 4);
      auto x0 = get_array<float>(n), y0 = get_array<float>(n), x1 = get_array<float>(n), y1 = get_array<float>(n);
      payload_read();
      f_int nn = n;
      install_drawing();
      if (drawing_on) zsegsz_(x0.data(), y0.data(), x1.data(), y1.data(), &nn);
      remove_handler();
      dsegsz_(x0.data(), y0.data(), x1.data(), y1.data(), n);
      answer_with_position('S', 6);
      return;
    }
    case 'T': {
      int64_t n = get_count(1);
      float xya[3];
      get(xya, 12);
      auto text = get_array<char>(n);
      payload_read();
      text[(size_t)n] = '\0';
      f_int nn = n;
      install_drawing();
      if (drawing_on) ztextz_(&xya[0], &xya[1], text.data(), &nn, &xya[2], (f_charlen)n);
      remove_handler();
      dtextz_(xya[0], xya[1], text.data(), n, xya[2]);
      answer_with_position('T', 86);
      return;
    }
    case 'i': {
      int64_t nx = get_count(4);
      auto x = get_array<float>(nx);
      int64_t ny = get_count(4);
      auto y = get_array<float>(ny);
      int64_t nz = get_count(4);
      auto z = get_array<float>(nz);
      float lhm[3];
      get(lhm, 12);
      int64_t k = get_count(8, 4);
      auto r = get_array<int64_t>(k), g = get_array<int64_t>(k), b = get_array<int64_t>(k), a = get_array<int64_t>(k);
      payload_read();
      dl_entry *e = dimazz_(x.data(), nx, y.data(), ny, z.data(), nz, lhm[0], lhm[1], lhm[2], k, r.data(), g.data(),
                            b.data(), a.data());
      zimazz_(e->a, e->b, e->c, &e->nx, &e->ny, &e->nz, &e->low, &e->high, &e->missing, &e->k, e->ia, e->ib, e->ic,
              e->id);
      answer_byte('i');
      return;
    }
    case 'Q': {
      int64_t nmax = get_count(4, 2);
      if (!drawing_on) no_input_in_batch();
      // The maximum is only what the engine will take: the points are read
      // a block at a time into arrays that grow as they come, so a maximum
      // of a hundred million costs nothing until the user marks the points.
      // A block read short (the user ended the input) ends the reading.
      const int64_t block = 4096;
      std::vector<float> x(1), y(1);
      f_int count = 0;
      install();
      do {  // at least once: a maximum of 0 still flushes the device, as before
        f_int m = std::min<int64_t>(block, nmax - count), got = 0;
        x.resize((size_t)(count + m)), y.resize((size_t)(count + m));
        zrdpnz_(x.data() + count, y.data() + count, &got, &m);
        if (got < 0) got = 0;
        if (got > m) got = m;
        count += got;
        if (got < m) break;
      } while (count < nmax);
      remove_handler();
      answer_byte('Q');
      answer_long(count);
      answer(x.data(), 4 * count);
      answer(y.data(), 4 * count);
      return;
    }
    case 'q': {
      if (input_ahead.held() > 0) nextch = input_ahead.bytes[input_ahead.at++];
      else if (S_grz_pread(CMD, &nextch, 1) != 1) zzabt_();
      if (!drawing_on) no_input_in_batch();
      f_int ix = 0, iy = 0, button = -1;
      install();
      if (nextch == 'w') zquxyz_(&ix, &iy, &button);
      else if (nextch == 'i') zquxyznw_(&ix, &iy, &button);
      else {
        dmfatl_("Pipe error.");
        dmdiagf("Expecting i or w after q, got %c=%o.", nextch, (unsigned)(unsigned char)nextch);
        zzabt_();
      }
      remove_handler();
      float xy[2] = {((float)ix - AM(36)) / AM(37), ((float)iy - AM(38)) / AM(39)};
      answer_byte('q');
      answer(xy, 8);
      answer_long(button);
      return;
    }
    case 'b': {
      int64_t rows = get_count(4), cols = get_count(4);
      if (rows > 0 && cols > MAX_BYTES / 4 / rows) broken_pipe();
      auto data = get_array<float>(rows * cols);
      int64_t hist = get_long(), spin = get_long();
      labels cl = get_labels(cols), rl = get_labels(rows);
      auto high = get_array<int64_t>(rows);
      payload_read();
      if (!drawing_on) no_input_in_batch();
      install();
      brushing = 1;
      dl_entry *e = dbrshz_(data.data(), rows, cols, hist, spin, cl.pos.data(), cl.text.data(),
                            (f_int)cl.text.size(), rl.pos.data(), rl.text.data(), (f_int)rl.text.size(), high.data());
      e->result = 0;
      zbrshz_(e->a, &e->rows, &e->cols, &e->hist, &e->spin, e->ib, e->text, e->pos2, e->text2, e->ia, e->ic,
              &e->result, 1);
      remove_handler();
      std::vector<int64_t> chosen;
      for (int64_t i = 0; i < rows; i++)
        if (e->ic[i]) chosen.push_back(i + 1);
      if (e->result > 0 && (int64_t)chosen.size() > e->result) chosen.resize((size_t)e->result);
      answer_byte('b');
      answer_long((int64_t)chosen.size());
      answer(chosen.data(), 8 * (long)chosen.size());
      brushing = 0;
      return;
    }
    case 'r': {
      int64_t points = get_count(4), vars = get_count(4);
      if (points > 0 && vars > MAX_BYTES / 4 / points) broken_pipe();
      auto data = get_array<float>(points * vars);
      labels vl = get_labels(vars);
      char type = 0;
      get(&type, 1);
      auto high = get_array<int64_t>(points);
      payload_read();
      if (!drawing_on) no_input_in_batch();
      install();
      spinning = 1;
      dl_entry *e = dspinz_(data.data(), points, vars, vl.pos.data(), vl.text.data(), (f_int)vl.text.size(), type,
                            high.data());
      zspinz_(e->a, &e->rows, &e->cols, e->ib, e->text, e->type, e->ia, 1);
      remove_handler();
      spinning = 0;
      answer_byte('r');
      return;
    }
    case 'c': {
      int64_t n = get_count(8, 4);
      if (n > 0) {
        auto a = get_array<int64_t>(n), b = get_array<int64_t>(n), c = get_array<int64_t>(n),
             d = get_array<int64_t>(n);
        payload_read();
        f_int nn = n;
        zscolz_(&nn, a.data(), b.data(), c.data(), d.data());
      }
      answer_byte('c');
      return;
    }
    case 'C': {
      char id[8];
      get(id, 8);
      int64_t n = get_count(1);
      auto text = get_array<char>(n);
      payload_read();
      answer_byte('C');
      return;
    }
    case 'd':
      if (std::getenv("VOREL_DEVICE_DUMP")) dump_displaylist(displayhead);
      refresh_display();
      answer_byte('d');
      return;
    case 'h': {
      int64_t type = get_long();
      int64_t n = get_long();
      if (n > MAX_BYTES / 4) broken_pipe();
      auto x = get_array<float>(n > 0 ? n : 0);
      int64_t m = get_long();
      if (m > MAX_BYTES / 4) broken_pipe();
      auto y = get_array<float>(m > 0 ? m : 0);
      payload_read();
      f_int t = type, nn = n, mm = m;
      zhookz_(&t, x.data(), &nn, y.data(), &mm);
      if (nn > n) nn = n;
      if (mm > m) mm = m;
      answer_byte('h');
      answer_long(nn);
      if (nn > 0) answer(x.data(), 4 * nn);
      answer_long(mm);
      if (mm > 0) answer(y.data(), 4 * mm);
      return;
    }
    case 'm': {
      get(&nextch, 1);
      if (nextch != 't' && nextch != 'g') {
        dmfatl_("Pipe error.");
        dmdiagf("Bad operation to device driver: %c %c.", which, nextch);
        zzabt_();
      }
      zsmodz_(&nextch, 1);
      answer_byte('m');
      answer_byte(nextch);
      return;
    }
    case 's': {
      int64_t n = get_count(1);
      auto text = get_array<char>(n);
      payload_read();
      text[(size_t)n] = '\0';
      f_int len = n;
      zsavez_(text.data(), &len, (f_charlen)n);
      answer_byte('s');
      return;
    }
    case 'X':
      install();
      if (drawing_on) zwrapz_();
      remove_handler();
      answer_byte('X');
      return;
    case 'z': {
      char sub = 0;
      get(&sub, 1);
      if (sub == 'm') {
        menu();
      } else if (sub == 'p') {
        read_ps_option();
        answer_byte('z');
      } else {
        int64_t n = get_count(1);
        skip(n);
        answer_byte('z');
        answer_byte(0);
      }
      return;
    }
    default:
      // An opcode outside the table: the engine would wait for ever, so it
      // gets 'A', and the program ends since the stream is out of step.
      dmfatl_("Pipe error.");
      dmdiagf("Bad operation to device driver: %c.", which);
      answer_byte('A');
      std::exit(1);
  }
}

}  // namespace

extern "C" {

void zzabt_(void) {
  signal(SIGINT, SIG_IGN);
  answer_byte('A');
  throw dev_abort();
}

void amdiff_(const float *values, const f_int *n) { apply_pairs(values, *n); }

long S_grz_pread(int fd, void *buffer, long count) {
  char *p = static_cast<char *>(buffer);
  long got = 0;
  while (got < count) {
    long want = count - got < 4096 ? count - got : 4096;
    long r = (long)read(fd, p + got, (size_t)want);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r;
    got += r;
  }
  return count;
}

long S_grz_pwrite(int fd, const void *buffer, long count) {
  const char *p = static_cast<const char *>(buffer);
  long put = 0;
  while (put < count) {
    long want = count - put < 4096 ? count - put : 4096;
    long r = (long)write(fd, p + put, (size_t)want);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r;
    put += r;
  }
  return count;
}

void winitz_(void) {}
void wejecz_(void) {}
void dminfo_(const char *text) { std::fprintf(stderr, "%s\n", text); }
}

void interrupt_point() {
  if (!interrupt_waiting) return;
  signal(SIGINT, SIG_IGN);
  drawing_command = 0;
  take_interrupt();
}

void pipe_get(void *p, long n) { get(p, n); }
int64_t pipe_count(long size, long arrays) { return get_count(size, arrays); }
void pipe_skip(int64_t n) { skip(n); }

void apply_pairs(const float *pairs, f_int n) {
  for (f_int i = 0; i + 1 < n; i += 2) {
    float s = pairs[i];
    if (!(s >= 1 && s <= DEV_NPARS) || s != (float)(int)s) continue;  // NaN fails the first test
    bgrp_[(int)s - 1] = pairs[i + 1];
  }
}

saved_block::saved_block() { std::memcpy(v, bgrp_, sizeof v); }
void saved_block::restore() const { std::memcpy(bgrp_, v, sizeof v); }

namespace {
void vmsg(void (*sink)(const char *), const char *fmt, va_list ap) {
  char buf[4096];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  sink(buf);
}
}  // namespace
void dmerrof(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vmsg(dmerro_, fmt, ap);
  va_end(ap);
}
void dmstatf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vmsg(dmstat_, fmt, ap);
  va_end(ap);
}
void dmprogf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vmsg(dmprog_, fmt, ap);
  va_end(ap);
}
void dmdiagf(const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vmsg(dmdiag_, fmt, ap);
  va_end(ap);
}

int main() {
  // Started by hand rather than by the engine (through RUNDEV), the
  // program has no pipes: say so instead of ending without a word.
  for (int fd : {CMD, REPLY})
    if (fcntl(fd, F_GETFD) < 0) {
      std::fprintf(stderr, "%s: descriptor %d is not open (a device program is started by the engine)\n",
                   program_invocation_short_name, fd);
      return 1;
    }
  sigaction(SIGINT, nullptr, &inherited_int);
  int_ignored = inherited_int.sa_handler == SIG_IGN;
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  // A long polyline is 8 MB of payload: a pipe of 1 MB rather than the
  // usual 64 kB passes it with a sixteenth of the wake-ups.  The size is
  // only asked for; the pipe works the same without it.
  (void)fcntl(CMD, F_SETPIPE_SZ, 1 << 20);
  for (;;) {
    char c;
    command_waiting = input_ahead.held() > 0 || vorel_pipe::await_bytes(CMD);
    long r = my_read(CMD, &c, 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r < 0 ? 1 : 0;
    which = c;
    discarding = false;
    try {
      command();
    } catch (const dev_abort &) {
      remove_handler();
    } catch (const std::bad_alloc &) {
      remove_handler();
      dmfatl_("Out of memory. Restart Tovan.");
      answer_byte('A');
    }
    std::fflush(stderr);
  }
}
