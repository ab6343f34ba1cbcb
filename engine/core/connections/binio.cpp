/*
 * binio.cpp — binary and fixed-width character input and output:
 * readBin, writeBin, readChar and writeChar.
 *
 * Numbers move with 1, 2, 4, 8 or 16 bytes per element, signed or
 * unsigned, in either byte order ("big" and "swap" reverse the bytes of
 * each element, of each half of a complex number, on this little-endian
 * machine), and are converted on reading to the output mode asked.
 * Numbers are read and written in one stream call per vector; when no
 * conversion is needed the bytes go straight into (out of) the vector, and
 * are read in large pieces (S_newio_fread_block).  A count to read is an
 * upper bound: room is made for what a regular file still holds, and a
 * count beyond 256 MB of another stream is read into room that grows with
 * what comes, so asking for far more than there is gives what there is.
 *
 * A routine that opens its connection from a name closes it again when it
 * is done, and when it is left by an error (through an exit action of the
 * calling frame, or on the error's way out where no frame is left); a
 * connection that was already open stays open.
 *
 * Conversions the readers cannot make sensibly are refused: complex data
 * read into any output but complex (the elements would not fit), and
 * integer data into character or complex output.
 */
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "core/connections/connection.h"
#include "core/databases/paths.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/parse/tokens.h"
#include "core/builtins/lists.h"

extern "C" {
S_EXPORT s_object *S_internal_readBin(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_internal_writeBin(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_internal_readChar(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_internal_writeChar(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT s_object *S_raw_to_mode(const void *block, long count, long kind, int is_signed, long size, int swap,
                                 long out_mode, s_evaluator *ev);
}

namespace {

const long STRING_LIMIT = 10000;

s_object *arg(s_object *args, long i) { return args && args->length > i ? args->value.tree[i] : nullptr; }

const char *mode_name(long mode, s_evaluator *ev) {
  const char *n = token_name(mode, ev);
  return n ? n : "<unknown>";
}

// The connection each routine opened itself, closed by its exit action
// when the call is left by an error.
s_connection *read_bin_con, *read_char_con, *write_bin_con, *write_char_con;

void close_remembered(s_connection *&con, s_evaluator *ev) {
  s_connection *c = con;
  con = nullptr;
  if (c && c->error_action == CONNECTION_CLOSE) close_connection(c, ev);
}

void close_read_bin(s_evaluator *ev) { close_remembered(read_bin_con, ev); }
void close_read_char(s_evaluator *ev) { close_remembered(read_char_con, ev); }
void close_write_bin(s_evaluator *ev) { close_remembered(write_bin_con, ev); }
void close_write_char(s_evaluator *ev) { close_remembered(write_char_con, ev); }

// Opens the connection of a routine ("rb" for reading, "wb" for writing);
// opened says whether it was opened here.
s_connection *open_for(s_object *obj, bool reading, s_connection *&remember, s_exit_action closer, bool *opened,
                       s_evaluator *ev) {
  connections_ready(ev);
  int flag = 0;
  long which = connection_mode(reading ? "rb" : "wb", 1, ev);
  s_connection *def = ev->_standard_connections[reading ? 0 : 1];
  s_connection *con = open_connection(nullptr, obj, which, &flag, def, ev);
  if (flag) {
    con->error_action = CONNECTION_CLOSE;
    remember = con;
    add_error(closer, ev);
  }
  *opened = flag != 0;
  if (!is_open_con(con, reading ? CON_READ : CON_WRITE, 1, ev))
    S_error(reading ? "Input connection must be opened for reading" : "Output connection must be opened for writing");
  if (!con->rfile && reading) S_error("Input connection must be opened for reading");
  if (!con->wfile && !reading) S_error("Output connection must be opened for writing");
  intptr_t f = reinterpret_cast<intptr_t>(reading ? con->rfile : con->wfile);
  if (f == CLIPBOARD_RFILE || f == CLIPBOARD_WFILE)
    S_error(reading ? "Input connection must be opened for reading" : "Output connection must be opened for writing");
  return con;
}

void done_with(bool opened, s_connection *&remember, s_exit_action closer, s_evaluator *ev) {
  if (!opened) return;
  del_error(closer, ev);
  s_connection *c = remember;
  remember = nullptr;
  if (!c || c->error_action != CONNECTION_CLOSE) return;
  close_connection(c, ev);
  report_lost_output(ev);  // output lost at the close is the call's error
}

long scalar_integer(s_object *x, const char *message, s_evaluator *ev) {
  s_object *v = x && x->mode == S_MODE_INTEGER ? x : coevec(x, S_MODE_INTEGER, 0, 63, ev);
  if (!v || v->length != 1) S_error("%s", message);
  return v->value.Long[0];
}

// Mode of a name of the table, or -1.
long mode_of_name(const char *t) {
  static const struct {
    const char *name;
    long mode;
  } names[] = {{"double", S_MODE_NUMERIC}, {"numeric", S_MODE_NUMERIC}, {"float", S_MODE_SINGLE},
               {"single", S_MODE_SINGLE},  {"integer", S_MODE_INTEGER}, {"int", S_MODE_INTEGER},
               {"complex", S_MODE_COMPLEX}, {"logical", S_MODE_LOGICAL}, {"character", S_MODE_CHARACTER}};
  for (auto &n : names)
    if (t && std::strcmp(t, n.name) == 0) return n.mode;
  return -1;
}

bool is_char1(s_object *x) {
  return x && x->mode == S_MODE_CHARACTER && x->length == 1;
}

// The swap flag of an endian text.
bool swap_of(s_object *endian, s_evaluator *ev) {
  s_object *e = endian && endian->mode == S_MODE_CHARACTER ? endian : coevec(endian, S_MODE_CHARACTER, 0, 63, ev);
  const char *t = e && e->length > 0 && e->value.Char[0] ? e->value.Char[0] : "";
  if (std::strcmp(t, "little") == 0 || std::strcmp(t, "noswap") == 0) return false;
  if (std::strcmp(t, "big") == 0 || std::strcmp(t, "swap") == 0) return true;
  S_error("endian should be either \"big\", \"little\", \"swap\", or \"noswap\", not \"%s\"", t);
}

void reverse(unsigned char *p, long size) {
  for (long i = 0, j = size - 1; i < j; i++, j--) {
    unsigned char t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

// Element bytes, reversed when asked, into a word of the element's size.
template <typename T>
T load(const unsigned char *p, bool swap) {
  T v;
  if (!swap) {
    std::memcpy(&v, p, sizeof v);
  } else {
    unsigned char b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); i++) b[i] = p[sizeof(T) - 1 - i];
    std::memcpy(&v, b, sizeof v);
  }
  return v;
}

template <typename T>
void store(unsigned char *p, T v, bool swap) {
  std::memcpy(p, &v, sizeof v);
  if (swap) reverse(p, sizeof v);
}

// The kinds, sizes and output modes the conversion of read bytes refuses,
// with its messages; checked before anything is read.
void check_conversion(long kind, long size, long out, s_evaluator *ev) {
  if (out != S_MODE_LOGICAL && out != S_MODE_INTEGER && out != S_MODE_SINGLE && out != S_MODE_NUMERIC &&
      out != S_MODE_CHARACTER && out != S_MODE_COMPLEX)
    S_error("S_raw_to_mode can only convert to logical, integer, numeric, single, character, or complex, not to %s",
            mode_name(out, ev));
  if (kind == S_MODE_CHARACTER) S_error("Cannot convert raw bytes to character data yet");
  if (kind != S_MODE_INTEGER && kind != S_MODE_NUMERIC && kind != S_MODE_COMPLEX)
    S_error("Cannot convert raw bytes to %s", mode_name(kind, ev));
  // the combinations that would leave elements without a value that fits
  if (kind == S_MODE_COMPLEX && out != S_MODE_COMPLEX)
    S_error("Cannot convert complex data to mode %s", mode_name(out, ev));
  if (kind == S_MODE_INTEGER && (out == S_MODE_CHARACTER || out == S_MODE_COMPLEX))
    S_error("Cannot convert integer data to mode %s", mode_name(out, ev));
  if (kind == S_MODE_NUMERIC && out != S_MODE_SINGLE && out != S_MODE_NUMERIC)
    S_error("Can only read floating point into single or numeric vector, not %s", mode_name(out, ev));
  if (kind == S_MODE_NUMERIC && size != 4 && size != 8)
    S_error("Can only read 4 and 8 byte floating point data, not %ld byte data", size);
  if (kind == S_MODE_COMPLEX && size != 16) S_error("complex data must be read with size=16, not %ld", size);
  if (kind == S_MODE_INTEGER) {
    if (size != 1 && size != 2 && size != 4 && size != 8)
      S_error("Illegal size for integer (%ld): only 1, 2, and 4 allowed", size);
    if (size == 8 && out == S_MODE_SINGLE)
      S_error("reading 8 byte integers into 4 byte single precision vector is not supported");
  }
}

// The items of size bytes to make room for first when n are asked: n up to
// 256 MB of them; for a regular file what is left of it (one more, so that
// a read at its end still finds the end); beyond 256 MB of another stream
// a first block of 16 MB, the rest read into room that grows (read_more).
long first_read(S_newio_FILE *in, long size, long n) {
  const long small = (16L << 20) / size, whole = (256L << 20) / size;
  if (n <= small) return n;
  if (FILE *f = S_newio_plain_file(in)) {
    struct stat st;
    long here = std::ftell(f);
    // (a file of the system's pseudo file systems may say 0 bytes and hold more)
    if (here >= 0 && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      long left = st.st_size > here ? (st.st_size - here) / size + 1 : 1;
      return left < n ? left : n;
    }
  }
  return n <= whole ? n : small;
}

// Room of malloc, freed however the read ends.
struct staged {
  unsigned char *p = nullptr;
  ~staged() { std::free(p); }
};

// After the first items came whole: those and the rest of up to n items,
// read into room that doubles (realloc moves a large block by remapping
// it), bounded by the largest object allowed; the items read.
long read_more(staged &all, const unsigned char *head, long first, long size, long n, S_newio_FILE *in,
               s_evaluator *ev) {
  long max_block = ev->_S_options ? ev->_S_options->Max_block : 0;
  all.p = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(first * size)));
  if (!all.p) S_error("Unable to obtain requested dynamic memory");
  std::memcpy(all.p, head, static_cast<size_t>(first * size));
  long have = first;
  while (have < n) {
    long want = have < n - have ? have : n - have;  // doubling, up to n
    if (max_block > 0 && (have + want) > max_block / size)
      S_error("Cannot allocate %ld bytes: options(\"object.size\") is %ld", (have + want) * size, max_block);
    void *q = std::realloc(all.p, static_cast<size_t>((have + want) * size));
    if (!q) S_error("Unable to obtain requested dynamic memory");
    all.p = static_cast<unsigned char *>(q);
    size_t got = S_newio_fread_block(all.p + have * size, static_cast<size_t>(size), static_cast<size_t>(want), in);
    have += static_cast<long>(got);
    if (static_cast<long>(got) < want) break;
    if (SignalPending) process_signal();  // an endless stream can be interrupted
  }
  return have;
}

}  // namespace

s_object *S_raw_to_mode(const void *block, long count, long kind, int is_signed, long size, int swap, long out,
                        s_evaluator *ev) {
  const unsigned char *b = static_cast<const unsigned char *>(block);
  check_conversion(kind, size, out, ev);
  s_object *r = alcvec(out, count, ev);
  bool sw = swap != 0;
  if (kind == S_MODE_COMPLEX) {
    std::memcpy(r->value.Double, b, static_cast<size_t>(16 * count));
    if (sw)
      for (long i = 0; i < 2 * count; i++) reverse(reinterpret_cast<unsigned char *>(r->value.Double + i), 8);
    return r;
  }
  if (kind == S_MODE_NUMERIC) {
    for (long i = 0; i < count; i++) {
      const unsigned char *p = b + i * size;
      if (size == 4) {
        float f = load<float>(p, sw);
        if (out == S_MODE_SINGLE) r->value.Float[i] = f;
        else r->value.Double[i] = test_na(&f, S_MODE_SINGLE, ev) == 1 ? dNA : f;  // NA stays NA, not NaN
      } else {
        double d = load<double>(p, sw);
        if (out == S_MODE_SINGLE) r->value.Float[i] = test_na(&d, S_MODE_NUMERIC, ev) == 1 ? sNA : static_cast<float>(d);
        else r->value.Double[i] = d;
      }
    }
    return r;
  }
  for (long i = 0; i < count; i++) {
    const unsigned char *p = b + i * size;
    if (out == S_MODE_LOGICAL) {
      bool nz = false;
      for (long k = 0; k < size; k++) nz = nz || p[k] != 0;
      r->value.Long[i] = nz ? 1 : 0;
      continue;
    }
    if (size == 8) {
      uint64_t u = load<uint64_t>(p, sw);
      if (out == S_MODE_INTEGER) {
        r->value.Long[i] = static_cast<s_int>(u);
      } else if (out == S_MODE_NUMERIC) {
        if (is_signed) r->value.Double[i] = static_cast<double>(static_cast<int64_t>(u));
        else r->value.Double[i] = static_cast<double>(u >> 32) * 4294967296.0 + static_cast<double>(u & 0xffffffffu);
      } else {
        S_error("Cannot convert 8 byte integer to mode %s", mode_name(out, ev));
      }
      continue;
    }
    long v;
    if (size == 1) v = is_signed ? static_cast<long>(static_cast<int8_t>(p[0])) : static_cast<long>(p[0]);
    else if (size == 2) {
      uint16_t u = load<uint16_t>(p, sw);
      v = is_signed ? static_cast<long>(static_cast<int16_t>(u)) : static_cast<long>(u);
    } else {
      uint32_t u = load<uint32_t>(p, sw);
      v = is_signed ? static_cast<long>(static_cast<int32_t>(u)) : static_cast<long>(u);
    }
    if (out == S_MODE_INTEGER) r->value.Long[i] = v;
    else if (out == S_MODE_SINGLE) r->value.Float[i] = static_cast<float>(v);
    else r->value.Double[i] = static_cast<double>(v);
  }
  return r;
}

static s_object *do_readBin(s_object *args, s_evaluator *ev) {
  long nargs = args ? args->length : 0;
  if (nargs < 6) S_error("S_internal_readBin got only %ld arguments, it needs 6", nargs);
  bool opened;
  s_connection *con = open_for(arg(args, 0), true, read_bin_con, close_read_bin, &opened, ev);
  long n = scalar_integer(arg(args, 2), "n must be a scalar integer", ev);
  if (n == S_INT_NA || n < 0) S_error("n must be a positive integer");
  long size = scalar_integer(arg(args, 3), "size must be a scalar integer", ev);
  int is_signed = logical_value(arg(args, 4), nullptr, ev) == 1;
  s_object *what = arg(args, 1);
  long wmode;
  if (is_char1(what)) {
    wmode = mode_of_name(what->value.Char[0]);
    if (wmode < 0) S_error("Illegal mode name in what=: %s", what->value.Char[0] ? what->value.Char[0] : "");
  } else {
    wmode = what ? coevec(what, S_MODE_ANY, 0, 0, ev)->mode : S_MODE_NULL;
  }
  long out = wmode;
  if (nargs >= 7) {
    s_object *o = arg(args, 6);
    if (o && o != blt_in_NULL && o->mode != S_MODE_NULL) {
      if (is_char1(o)) {
        out = mode_of_name(o->value.Char[0]);
        if (out < 0) S_error("Illegal mode name in output= : %s", o->value.Char[0] ? o->value.Char[0] : "");
      } else {
        out = o->mode;
      }
    }
  }
  long kind, def;
  switch (wmode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: kind = S_MODE_INTEGER, def = 4; break;
    case S_MODE_SINGLE: kind = S_MODE_NUMERIC, def = 4; break;
    case S_MODE_NUMERIC: kind = S_MODE_NUMERIC, def = 8; break;
    case S_MODE_COMPLEX: kind = S_MODE_COMPLEX, def = 16; break;
    case S_MODE_CHARACTER: kind = S_MODE_CHARACTER, def = 0; break;
    default:
      S_error("Only valid modes for binary read/write are logical, integer, single, double, complex, and character (not %s)",
              mode_name(wmode, ev));
  }
  if (size == S_INT_NA) size = def;
  bool swap = swap_of(arg(args, 5), ev);
  S_newio_FILE *in = con->rfile;
  s_object *result = nullptr;
  if (kind == S_MODE_CHARACTER) {
    // the strings are gathered first: n is only an upper bound
    std::vector<char *> strings;
    std::vector<char> work(static_cast<size_t>(STRING_LIMIT + 1));
    long done = 0;
    for (; done < n; done++) {
      long k = 0;
      int c;
      bool ended = false;
      for (;;) {
        c = S_newio_getc(in);
        if (c == -1) {
          ended = true;
          break;
        }
        if (k >= STRING_LIMIT && c != 0) S_error("string too long (limit is %d characters)", static_cast<int>(STRING_LIMIT));
        work[static_cast<size_t>(k++)] = static_cast<char>(c);
        if (c == 0) break;
      }
      if (ended) {
        if (k > 0) S_warning("incomplete string at end of file has been discarded");
        break;
      }
      strings.push_back(c_s_cpy(work.data(), ev));
    }
    result = alcvec(S_MODE_CHARACTER, done, ev);
    if (done > 0) std::memcpy(result->value.Char, strings.data(), sizeof(char *) * static_cast<size_t>(done));
  } else if (n == 0) {
    result = alcvec(out, 0, ev);
  } else {
    check_conversion(kind, size, out, ev);  // a size that fits no data is named before any byte is read
    // the bytes go straight into the result when nothing is to convert
    bool direct = !swap && ((kind == S_MODE_NUMERIC && size == 8 && out == S_MODE_NUMERIC) ||
                            (kind == S_MODE_NUMERIC && size == 4 && out == S_MODE_SINGLE) ||
                            (kind == S_MODE_INTEGER && size == 8 && out == S_MODE_INTEGER) ||
                            (kind == S_MODE_COMPLEX && size == 16 && out == S_MODE_COMPLEX));
    // n is only an upper bound: room is made for what the stream can still
    // give (see first_read), and more is read only when that came whole.
    long first = first_read(in, size, n);
    void *block = direct ? nullptr : S_alloc(first * size, 1, ev);
    errno = 0;
    size_t got;
    if (direct) {
      // The result is read in large pieces straight into its data.  From
      // four elements on its room is made without zeroing (the read fills
      // it), and what a short read leaves unfilled is zeroed, as it was
      // made before.
      result = first >= 4 ? alcvec_u(out, first, ev) : alcvec(out, first, ev);
      block = result->value.Double;
      got = S_newio_fread_block(block, static_cast<size_t>(size), static_cast<size_t>(first), in);
      if (first >= 4 && static_cast<long>(got) < first)
        std::memset(static_cast<char *>(block) + got * static_cast<size_t>(size), 0,
                    static_cast<size_t>(first - static_cast<long>(got)) * static_cast<size_t>(size));
    } else {
      got = S_newio_fread(block, static_cast<size_t>(size), static_cast<size_t>(first), in);
    }
    if (got == 0) {
      S_newio_perror("fread");
      S_error("error reading data");
    }
    if (static_cast<long>(got) == first && first < n) {
      // the stream may hold more: the rest is read into growing room
      staged all;
      long count = read_more(all, static_cast<const unsigned char *>(block), first, size, n, in, ev);
      if (direct) {
        result = alcvec_u(out, count, ev);
        std::memcpy(result->value.Double, all.p, static_cast<size_t>(count * size));
      } else {
        result = S_raw_to_mode(all.p, count, kind, is_signed, size, swap, out, ev);
      }
    } else if (direct) {
      if (static_cast<long>(got) < first) set_length2(result, static_cast<long>(got), ev);
    } else {
      result = S_raw_to_mode(block, static_cast<long>(got), kind, is_signed, size, swap, out, ev);
    }
  }
  done_with(opened, read_bin_con, close_read_bin, ev);
  return result;
}

static s_object *do_readChar(s_object *args, s_evaluator *ev) {
  long nargs = args ? args->length : 0;
  if (nargs < 2) S_error("S_internal_readChar got only %ld arguments, it needs 2", nargs);
  bool opened;
  s_connection *con = open_for(arg(args, 0), true, read_char_con, close_read_char, &opened, ev);
  s_object *nc = coevec(arg(args, 1), S_MODE_INTEGER, 0, 63, ev);
  for (long i = 0; i < nc->length; i++) {
    if (nc->value.Long[i] == S_INT_NA) S_error("NA found in nchars argument");
    if (nc->value.Long[i] < 0) S_error("negative value, %ld, found in nchars argument", nc->value.Long[i]);
  }
  s_object *result = alcvec(S_MODE_CHARACTER, nc->length, ev);
  long done = 0;
  for (; done < nc->length; done++) {
    long k = nc->value.Long[done];
    char *s;
    if (k <= (1L << 20)) {
      s = static_cast<char *>(S_alloc(k + 1, 1, ev));  // zero-filled
      if (k > 0 && S_newio_fread(s, 1, static_cast<size_t>(k), con->rfile) == 0) break;
    } else {
      // a count beyond the data is only a bound: a megabyte at a time,
      // into room that grows with what comes
      std::string text;
      size_t got;
      do {
        size_t want = static_cast<size_t>(k) - text.size();
        if (want > (size_t(1) << 20)) want = size_t(1) << 20;
        size_t at = text.size();
        try {
          text.resize(at + want);
        } catch (const std::bad_alloc &) {
          S_error("Unable to obtain requested dynamic memory");
        }
        got = S_newio_fread(&text[at], 1, want, con->rfile);
        text.resize(at + got);
        if (got < want) break;
        if (SignalPending) process_signal();
      } while (text.size() < static_cast<size_t>(k));
      if (text.empty()) break;
      s = static_cast<char *>(S_alloc(static_cast<long>(text.size()) + 1, 1, ev));
      std::memcpy(s, text.data(), text.size());
    }
    result->value.Char[done] = s;
  }
  if (done < nc->length) set_length2(result, done, ev);
  done_with(opened, read_char_con, close_read_char, ev);
  return result;
}

static s_object *do_writeBin(s_object *args, s_evaluator *ev) {
  long nargs = args ? args->length : 0;
  if (nargs < 4) S_error("S_internal_writeBin got only %ld arguments, it needs 4", nargs);
  s_object *obj = coevec(arg(args, 0), S_MODE_ANY, 0, 0, ev);
  bool opened;
  s_connection *con = open_for(arg(args, 1), false, write_bin_con, close_write_bin, &opened, ev);
  long size = scalar_integer(arg(args, 2), "size must be a scalar integer", ev);
  long mode = obj ? obj->mode : S_MODE_NULL;
  long stored, def;
  switch (mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: stored = 8, def = 4; break;
    case S_MODE_SINGLE:
      stored = 4, def = 4;
      if (size == 8) obj = coevec(obj, S_MODE_NUMERIC, 0, 63, ev), mode = S_MODE_NUMERIC, stored = 8;
      break;
    case S_MODE_NUMERIC:
      stored = 8, def = 8;
      if (size == 4) obj = coevec(obj, S_MODE_SINGLE, 0, 63, ev), mode = S_MODE_SINGLE, stored = 4;
      break;
    case S_MODE_COMPLEX: stored = 16, def = 16; break;
    case S_MODE_CHARACTER: stored = 0, def = 0; break;
    default:
      S_error("Only valid modes for binary read/write are logical, integer, single, double, character, and complex (not %s)",
              mode_name(mode, ev));
  }
  if (size == S_INT_NA) size = def;
  bool swap = swap_of(arg(args, 3), ev);
  S_newio_FILE *out = con->wfile;
  long n = obj->length;
  if (mode == S_MODE_CHARACTER) {
    for (long i = 0; i < n; i++) {
      const char *s = obj->value.Char[i] ? obj->value.Char[i] : "";
      size_t len = std::strlen(s) + 1;
      errno = 0;
      if (S_newio_fwrite(s, 1, len, out) != len) S_error("Cannot completely write data: %s", s_strerror(errno));
    }
  } else {
    if (mode == S_MODE_LOGICAL || mode == S_MODE_INTEGER) {
      if (size != 1 && size != 2 && size != 4 && size != 8)
        S_error("illegal size (%ld) for integral data, only 1, 2, and 4 allowed", size);
    } else if (mode == S_MODE_SINGLE && size != 4) {
      S_error("must use size=4 or 8 with single precision data, not %ld", size);
    } else if (mode == S_MODE_NUMERIC && size != 8) {
      S_error("must use size=8 or 4 with double precision data, not %ld", size);
    } else if (mode == S_MODE_COMPLEX && size != 16) {
      S_error("must use size=%ld with complex data, not %ld", 16L, size);
    }
    const void *data = obj->value.Long;
    if (swap || size != stored) {
      unsigned char *copy = static_cast<unsigned char *>(S_alloc(n * size, 1, ev));
      for (long i = 0; i < n; i++) {
        unsigned char *p = copy + i * size;
        if (mode == S_MODE_LOGICAL || mode == S_MODE_INTEGER) {
          uint64_t v = static_cast<uint64_t>(obj->value.Long[i]);
          switch (size) {
            case 1: *p = static_cast<unsigned char>(v); break;
            case 2: store<uint16_t>(p, static_cast<uint16_t>(v), swap); break;
            case 4: store<uint32_t>(p, static_cast<uint32_t>(v), swap); break;
            default: store<uint64_t>(p, v, swap); break;
          }
        } else if (mode == S_MODE_SINGLE) {
          store<float>(p, obj->value.Float[i], swap);
        } else if (mode == S_MODE_NUMERIC) {
          store<double>(p, obj->value.Double[i], swap);
        } else {
          store<double>(p, obj->value.Double[2 * i], swap);
          store<double>(p + 8, obj->value.Double[2 * i + 1], swap);
        }
      }
      data = copy;
    }
    errno = 0;
    if (n > 0 && S_newio_fwrite(data, static_cast<size_t>(size), static_cast<size_t>(n), out) != static_cast<size_t>(n))
      S_error("Cannot completely write data: %s", s_strerror(errno));
  }
  done_with(opened, write_bin_con, close_write_bin, ev);
  return blt_in_NULL;
}

static s_object *do_writeChar(s_object *args, s_evaluator *ev) {
  long nargs = args ? args->length : 0;
  if (nargs < 4) S_error("S_internal_writeChar got only %ld arguments, it needs 4", nargs);
  s_object *text = coevec(arg(args, 0), S_MODE_CHARACTER, 0, 63, ev);
  bool opened;
  s_connection *con = open_for(arg(args, 1), false, write_char_con, close_write_char, &opened, ev);
  s_object *nc = coevec(arg(args, 2), S_MODE_INTEGER, 0, 63, ev);
  long m = nc->length < text->length ? nc->length : text->length;
  for (long i = 0; i < m; i++) {
    if (nc->value.Long[i] == S_INT_NA) S_error("NA found in nchars argument");
    if (nc->value.Long[i] < 0) S_error("negative value, %ld, found in nchars argument", nc->value.Long[i]);
  }
  s_object *eos = arg(args, 3);
  const char *end = nullptr;
  if (eos && eos != blt_in_NULL && eos->mode != S_MODE_NULL) {
    s_object *e = eos->mode == S_MODE_CHARACTER ? eos : coevec(eos, S_MODE_CHARACTER, 0, 63, ev);
    end = e->length > 0 && e->value.Char[0] ? e->value.Char[0] : "";
  }
  S_newio_FILE *out = con->wfile;
  // A regular file is given no more than its file system has room for:
  // what does not fit is refused before anything is written (nchars = 2^53
  // would fill the disk, then fail).
  {
    unsigned long long total = 0;
    const unsigned long long per_end = end ? std::strlen(end) + 1 : 0;
    for (long i = 0; i < m; i++)
      if (__builtin_add_overflow(total, static_cast<unsigned long long>(nc->value.Long[i]) + per_end, &total))
        total = ULLONG_MAX;
    struct stat st;
    struct statvfs fs;
    int fd = S_newio_fileno(out);
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fstatvfs(fd, &fs) == 0) {
      unsigned long long room = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
      if (total > room)
        S_error("cannot write %llu characters to the connection: its file system has no room for them", total);
    }
  }
  // The padding is written from one block of NUL bytes, a piece at a time,
  // however wide it is.
  static const char pad[1 << 16] = {};
  auto put = [&](const char *p, size_t k) {
    errno = 0;
    if (k > 0 && S_newio_fwrite(p, 1, k, out) != k) S_error("error writing to connection: %s", s_strerror(errno));
  };
  for (long i = 0; i < m; i++) {
    const char *s = text->value.Char[i] ? text->value.Char[i] : "";
    long len = static_cast<long>(std::strlen(s));
    long w = nc->value.Long[i] < len ? nc->value.Long[i] : len;
    put(s, static_cast<size_t>(w));
    if (end) put(end, std::strlen(end) + 1);
    for (long left = nc->value.Long[i] - w; left > 0;) {
      long k = left < static_cast<long>(sizeof pad) ? left : static_cast<long>(sizeof pad);
      put(pad, static_cast<size_t>(k));
      left -= k;
      if (SignalPending) process_signal();  // a long padding can be interrupted
    }
  }
  done_with(opened, write_char_con, close_write_char, ev);
  return blt_in_NULL;
}

// Each routine is left by an error with the connection it opened from a
// name closed.  Its exit action does that when the routine runs in a frame
// of its own; called from the top level, or as a quick call in the frame of
// the top level, there is no frame to leave, so the error is caught on its
// way out here.  A connection an exit action closed first is not closed
// twice: closing forgets it.
template <typename F>
static s_object *closing_on_error(s_connection *&remember, s_evaluator *ev, F body) {
  s_connection *before = remember;
  try {
    return body();
  } catch (...) {
    if (remember && remember != before) close_remembered(remember, ev);
    throw;
  }
}

s_object *S_internal_readBin(s_object *, s_object *args, s_evaluator *ev) {
  return closing_on_error(read_bin_con, ev, [&] { return do_readBin(args, ev); });
}

s_object *S_internal_readChar(s_object *, s_object *args, s_evaluator *ev) {
  return closing_on_error(read_char_con, ev, [&] { return do_readChar(args, ev); });
}

s_object *S_internal_writeBin(s_object *, s_object *args, s_evaluator *ev) {
  return closing_on_error(write_bin_con, ev, [&] { return do_writeBin(args, ev); });
}

s_object *S_internal_writeChar(s_object *, s_object *args, s_evaluator *ev) {
  return closing_on_error(write_char_con, ev, [&] { return do_writeChar(args, ev); });
}
