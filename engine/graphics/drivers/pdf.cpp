/*
 * pdf.cpp — the PDF file device: opening, the three sinks, pages, closing.
 *
 * The document goes to a file, to a shell command's standard input, or into
 * an S variable that receives it as one string at close.  Every byte written
 * is counted (outside pages into `offset`, inside the open page's content
 * stream into `stream_length`) so that the cross-reference table can give
 * each object's offset.  Offsets are 64-bit and printed with ten digits; a
 * document that would pass ten digits is refused.  A document always has a
 * page: one closed with nothing drawn gets a blank one.
 */
#include "graphics/drivers/pdf.h"

#include <signal.h>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/connections/newio.h"
#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "graphics/device/graphics.h"
#include "graphics/drivers/devfile.h"
#include "graphics/grz/grz.h"

extern "C" {
S_EXPORT const char *whoami(void);
S_EXPORT s_object *S_pdf(char **file, s_int *how, double *width, double *height, double *region,
                         double *paper, double *pointsize, s_int *font, s_int *grey, double *colors,
                         s_int *ncolors, s_int *text_map, s_int *n_text, s_int *polygon_map,
                         s_int *n_polygon, s_int *line_map, s_int *n_line, s_int *image_map,
                         s_int *n_image, s_int *background);
}

void pdf_draw_background(pdf::doc *d);
void pdf_set_clip(pdf::doc *d);

namespace pdf {

namespace {

volatile sig_atomic_t pipe_error = 0;

extern "C" void pdf_pipe_error_handler(int) {
  pipe_error = 1;
  signal(SIGPIPE, SIG_IGN);
}

const char *const font_names[35] = {
    "Helvetica", "Courier", "Times-Roman", "Helvetica-Oblique", "Helvetica-Bold",
    "Helvetica-BoldOblique", "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique",
    "Times-Italic", "Times-Bold", "Times-BoldItalic", "Symbol", "AvantGarde-Book",
    "AvantGarde-BookOblique", "AvantGarde-Demi", "AvantGarde-DemiOblique", "Bookman-Demi",
    "Bookman-DemiItalic", "Bookman-Light", "Bookman-LightItalic", "Helvetica-Narrow",
    "Helvetica-Narrow-Bold", "Helvetica-Narrow-BoldOblique", "Helvetica-Narrow-Oblique",
    "NewCenturySchlbk-Roman", "NewCenturySchlbk-Bold", "NewCenturySchlbk-Italic",
    "NewCenturySchlbk-BoldItalic", "Palatino-Roman", "Palatino-Bold", "Palatino-Italic",
    "Palatino-BoldItalic", "ZapfChancery-MediumItalic", "ZapfDingbats"};

const double default_colors[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                     {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
const double default_grays[10] = {0, 0.6, 0.3, 0.9, 0.4, 0.7, 0.1, 0.5, 0.8, 0.2};

const char *const wday_name[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const mon_name[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char encoding_object[] =
    "5 0 obj\n<<\n/Type /Encoding\n/BaseEncoding /WinAnsiEncoding\n/Differences [\n"
    "   24 /breve /caron /circumflex /dotaccent /hungarumlaut /ogonek /ring\n"
    "   /tilde 128 /bullet /dagger /daggerdbl /ellipsis /emdash /endash\n"
    "   /florin /fraction /guilsinglleft /guilsinglright /minus /perthousand\n"
    "   /quotedblbase /quotedblleft /quotedblright /quoteleft /quoteright\n"
    "   /quotesinglbase /trademark /fi /fl /Lslash /OE /Scaron /Ydieresis\n"
    "   /Zcaron /dotlessi /lslash 157 /scaron /zcaron\n"
    "]\n>>\nendobj\n";

// The largest offset the ten-digit cross-reference entries can hold.
constexpr int64_t max_offset = 9999999999LL;

}  // namespace

/* Fonts selected in any page since the engine started. */
bool font_used[35];

doc *current() {
  auto *st = static_cast<state *>(cur_device->private_state);
  return st ? st->d : nullptr;
}

/* ---- Output ------------------------------------------------------------- */

void append_buffer(doc *d, const char *s, size_t n) {
  int64_t need = d->buf_used + (int64_t)n + 1;
  if (need > d->buf_size) {
    // Geometric growth keeps appending a long document linear in its size.
    int64_t cap = d->buf_size < 50000 ? 50000 : d->buf_size;
    while (cap < need) cap *= 2;
    char *b = static_cast<char *>(std::realloc(d->buf, (size_t)cap));
    if (!b) S_error("Out of memory in pdf.graph");
    d->buf = b;
    d->buf_size = cap;
  }
  std::memcpy(d->buf + d->buf_used, s, n);
  d->buf_used += (int64_t)n;
  d->buf[d->buf_used] = 0;
}

// The device gathers its output and hands it to the stream in pieces of
// this size, so that the stream writes it straight through.
constexpr size_t push_at = 1 << 16;

void out_push(doc *d) {
  if (d->out && !d->pending.empty()) S_newio_fwrite(d->pending.data(), 1, d->pending.size(), d->out);
  d->pending.clear();
}

// A double is m * 2^k exactly (m of 53 bits), so v * 10^4 rounded to the
// nearest integer, ties to even as printf rounds, is found with 128-bit
// integers; printf's own form (a "-" for every negative value, also one that
// rounds to 0) follows.  Magnitudes from 10^14 go to the library.
void put_fixed4(std::string &b, double v) {
  char t[400];
  b.append(t, (size_t)(put_fixed4(t, v) - t));
}

char *put_fixed4(char *out, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  bool negative = bits >> 63;
  int e = (int)((bits >> 52) & 0x7ff);
  uint64_t m = bits & ((1ull << 52) - 1);
  if (e == 0x7ff || std::fabs(v) >= 1e14) {
    auto r = std::to_chars(out, out + 360, v, std::chars_format::fixed, 4);
    return r.ec == std::errc() ? r.ptr : out;
  }
  int k;
  if (e == 0) k = -1074;  // subnormal
  else m |= 1ull << 52, k = e - 1075;
  uint64_t w;
  if (m == 0) {
    w = 0;
  } else {
    int tz = __builtin_ctzll(m);  // a single-precision value has 29 zero bits here
    m >>= tz;
    k += tz;
    if (k >= 0) {
      w = (uint64_t)((unsigned __int128)m * 10000u << k);  // below 10^18: |v| < 10^14
    } else if (k <= -70) {
      w = 0;  // m * 10^4 < 2^67, under half of 2^-k
    } else if (m < (1ull << 50) && k > -64) {
      int s = -k;
      uint64_t n = m * 10000u, q = n >> s, r = n - (q << s), half = 1ull << (s - 1);
      w = q + (r > half || (r == half && (q & 1)));
    } else {
      int s = -k;
      unsigned __int128 n = (unsigned __int128)m * 10000u, q = n >> s;
      unsigned __int128 r = n - (q << s), half = (unsigned __int128)1 << (s - 1);
      w = (uint64_t)q + (r > half || (r == half && (q & 1)));
    }
  }
  static const char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char t[32];
  char *end = t + sizeof t, *p = end;
  uint64_t f = w % 10000, ip = w / 10000;
  p -= 2, std::memcpy(p, pairs + 2 * (f % 100), 2);
  p -= 2, std::memcpy(p, pairs + 2 * (f / 100), 2);
  *--p = '.';
  while (ip >= 100) {
    p -= 2, std::memcpy(p, pairs + 2 * (ip % 100), 2);
    ip /= 100;
  }
  if (ip >= 10) p -= 2, std::memcpy(p, pairs + 2 * ip, 2);
  else *--p = (char)('0' + ip);
  if (negative) *--p = '-';
  size_t len = (size_t)(end - p);
  std::memcpy(out, p, len);
  return out + len;
}

void out_bytes(doc *d, const char *s, size_t n) {
  if (d->how == 2) {
    if (!d->buf) return;
    append_buffer(d, s, n);
  } else {
    if (!d->out) return;
    d->pending.append(s, n);
    if (d->pending.size() >= push_at) out_push(d);
  }
  if (d->page_closed)
    d->offset += (int64_t)n;
  else
    d->stream_length += (int64_t)n;
}

void output_bytes(doc *d, const char *s) { out_bytes(d, s, std::strlen(s)); }

void outf(doc *d, const char *fmt, ...) {
  char line[2048];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (n >= (int)sizeof line) n = (int)sizeof line - 1;
  out_bytes(d, line, (size_t)n);
}

bracket::bracket(doc *dd) : d(dd), active(dd && dd->how == 1), saved(nullptr) {
  if (!active) return;
  pipe_error = 0;
  auto *old = new struct sigaction;
  struct sigaction sa {};
  sa.sa_handler = pdf_pipe_error_handler;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, old);
  saved = old;
}

bracket::~bracket() {
  if (!active) return;
  // A stream in error (the command gone) counts as a broken pipe, as SIGPIPE does.
  if (d->out && (d->out->flags & S_NEWIO_ERR)) pipe_error = 1;
  auto *old = static_cast<struct sigaction *>(saved);
  sigaction(SIGPIPE, old, nullptr);
  delete old;
  if (pipe_error && !d->pipe_warned) {
    d->pipe_warned = 1;
    if (d->out)
      S_warning("Cannot send PDF output to this command, you should shut down this graphics device");
    else
      S_warning("Could not send all PDF output to that command");
  }
}

/* Stores the offset of the next object and counts it. */
void record_object(doc *d) {
  if (d->offset > max_offset) S_error("PDF output too large: more than %lld bytes", (long long)max_offset);
  if ((int64_t)d->offsets.size() <= d->n_objects) d->offsets.resize((size_t)d->n_objects + 33, 0);
  d->offsets[(size_t)d->n_objects] = d->offset;
  d->n_objects++;
}

void check_count(doc *d, int64_t expected, int place) {
  if (d->n_objects != expected) S_error("Assertion failed, file \"%s\", line %d\n", "Spdf", place);
}

/* ---- Pages -------------------------------------------------------------- */

void begin_page(doc *d) {
  d->page_closed = 0;
  // A broken command pipe is reported once per page: the page that meets it.
  d->pipe_warned = 0;
  d->n_pages++;
  d->stream_length = 0;
  int64_t P = 3 * d->n_pages + 3;
  d->page_objects.push_back(P);
  // The page dictionary and the stream head lie outside the content stream.
  d->page_closed = 1;
  record_object(d);
  outf(d, "%lld 0 obj\n<<\n/Type /Page\n/Parent 3 0 R\n/Resources 4 0 R\n/Contents %lld 0 R\n>>\nendobj\n",
       (long long)P, (long long)(P + 1));
  record_object(d);
  outf(d, "%lld 0 obj\n<<\n/Length %lld 0 R\n>>\nstream\r\n", (long long)(P + 1), (long long)(P + 2));
  d->page_closed = 0;
  d->mode = 0;
  d->in_text = 0;
  d->clipping = 0;
  for (float &c : d->clip) c = -1;
  d->last_index = -1;
  d->last_color.v[0] = -1;
}

void ocheck(doc *d, int kind) {
  if (d->page_closed) {
    {
      bracket b(d);
      begin_page(d);
      pdf_draw_background(d);
      pdf_set_clip(d);
    }
    bracket b(d);
    setparam(d, kind);
  } else {
    bracket b(d);
    pdf_set_clip(d);
    setparam(d, kind + 1);
  }
}

void end_page(doc *d) {
  if (d->page_closed) return;
  setparam(d, 1);  // leaves an open text object
  if (d->clipping) {
    d->clipping = 0;
    output_bytes(d, "Q\n");
  }
  for (float &c : d->clip) c = -1;
  d->offset += d->stream_length;
  d->page_closed = 1;
  output_bytes(d, "endstream\nendobj\n");
  int64_t P = 3 * d->n_pages + 3;
  record_object(d);
  outf(d, "%lld 0 obj\n%lld\nendobj\n", (long long)(P + 2), (long long)d->stream_length);
}

namespace {

/* At the end of a page the document so far goes on to the file, so that a
 * full disk is reported at the page that meets it (once). */
void pass_on(doc *d) {
  if (!d->out) return;
  out_push(d);
  int err = gr_file_flush(d->out);
  if (err && d->how == 0 && !d->write_warned) {
    d->write_warned = 1;
    gr_file_warn("PDF", d->file_name.c_str(), err);
  }
}

s_object *pdf_clear(void) {
  doc *d = current();
  if (!d) return S_void;
  if (!d->page_closed) {
    bracket b(d);
    end_page(d);
    pass_on(d);
  }
  d->page_closed = 1;
  return S_void;
}

s_object *pdf_flush(void) {
  doc *d = current();
  if (!d) return S_void;
  bracket b(d);
  out_push(d);
  if (d->out) S_newio_fflush(d->out);
  return S_void;
}

s_object *pdf_signalled(void) {
  doc *d = current();
  if (!d) return S_void;
  if (!d->page_closed) {
    {
      bracket b(d);
      // Cover the whole paper, whatever its size.
      outf(d, "1 g 0 0 %g %g re f\n", 72 * d->paper[0], 72 * d->paper[1]);
    }
    pdf_clear();
  }
  return pdf_flush();
}

/* A string made safe for a PDF literal string: parentheses and backslashes escaped,
 * control characters left out. */
std::string pdf_string_safe(const char *s) {
  std::string r;
  for (; s && *s; s++) {
    unsigned char c = (unsigned char)*s;
    if (c < 32 || c == 127) continue;
    if (c == '(' || c == ')' || c == '\\') r += '\\';
    r += (char)c;
  }
  return r;
}

void release(doc *d) {
  if (d->out) {
    S_newio_FILE *f = d->out;
    d->out = nullptr;
    gr_file_close(f, false);
  }
  std::free(d->buf);
  d->buf = nullptr;
  std::free(d->var_name);
  d->var_name = nullptr;
}

s_object *pdf_wrap(void) {
  auto *st = static_cast<state *>(cur_device->private_state);
  doc *d = st ? st->d : nullptr;
  if (!d) return S_void;
  if (!d->out && !d->var_name) return S_void;
  try {
    {
      bracket b(d);
      end_page(d);
      // A document without pages is refused by its readers ("Invalid page
      // count 0"): a device closed with nothing drawn, or after a refused
      // plot, leaves one blank page of its background, as other producers do.
      if (d->n_pages == 0) {
        begin_page(d);
        pdf_draw_background(d);
        end_page(d);
      }
      d->page_closed = 1;
      int64_t L = d->n_objects;
      d->n_objects = 2;
      record_object(d);
      check_count(d, 3, 1);
      output_bytes(d, "3 0 obj\n<<\n/Type /Pages\n/Kids [\n");
      for (int64_t p : d->page_objects) outf(d, "       %lld 0 R\n", (long long)p);
      outf(d, "      ]\n/Count %lld\n/MediaBox [0 0 %f %f]\n>>\nendobj\n", (long long)d->n_pages,
           72 * d->paper[0], 72 * d->paper[1]);
      record_object(d);
      check_count(d, 4, 2);
      output_bytes(d, "4 0 obj\n<<\n/ProcSet [/PDF /Text /ImageB /ImageC]\n/Font <<\n");
      int64_t k = L;
      for (int f = 0; f < 35; f++)
        if (font_used[f]) outf(d, "/F%d %lld 0 R\n", f + 1, (long long)++k);
      if (!d->alphas.empty()) {
        output_bytes(d, ">>\n/ExtGState <<\n");
        for (size_t i = d->alphas.size(); i-- > 0;) {
          long long a = d->alphas[i];
          outf(d, "/ALPHA%lld <<\n/Type /ExtGState\n/ca %f\n/CA %f\n>>\n", a, a / 255.0, a / 255.0);
        }
      }
      output_bytes(d, ">>\n>>\nendobj\n");
      record_object(d);
      check_count(d, 5, 3);
      output_bytes(d, encoding_object);
      d->n_objects = L;
      for (int f = 0; f < 35; f++) {
        if (!font_used[f]) continue;
        record_object(d);
        bool enc = f != 12 && f != 34;
        outf(d, "%lld 0 obj\n<<\n/Type /Font\n/Subtype /Type1\n/Name /F%d\n/BaseFont /%s\n%s>>\nendobj\n",
             (long long)d->n_objects, f + 1, font_names[f], enc ? "/Encoding 5 0 R\n" : "");
      }
      if (d->offset > max_offset) S_error("PDF output too large: more than %lld bytes", (long long)max_offset);
      int64_t xref = d->offset;
      outf(d, "xref\n0 %lld\n0000000000 65535 f \n", (long long)(d->n_objects + 1));
      for (int64_t i = 0; i < d->n_objects; i++) outf(d, "%010lld 00000 n \n", (long long)d->offsets[(size_t)i]);
      outf(d,
           "trailer\n<<\n/Size %lld\n/Info 1 0 R\n/Root 2 0 R\n/ID [<4163e938b6c5a13411ea2072b5d03d50>"
           "<4163e938b6c5a13411ea2072b5d03d50>]\n>>\nstartxref\n%lld\n%%%%EOF\n",
           (long long)(d->n_objects + 1), (long long)xref);
      if (d->out) {
        out_push(d);
        S_newio_FILE *f = d->out;
        d->out = nullptr;
        int err = gr_file_close(f, d->how == 0);
        if (err && d->how == 0) gr_file_failed("PDF", d->file_name.c_str(), err);
      }
    }
    if (d->how == 2 && d->var_name) {
      s_evaluator *ev = S_evaluator;
      long prev = set_alloc(1, ev);
      try {
        s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
        v->value.Char[0] = c_s_cpy(d->buf ? d->buf : "", ev);
        set_in_frame(1, v, make_name(d->var_name, ev), ev);
      } catch (...) {
        set_alloc(prev, ev);
        throw;
      }
      set_alloc(prev, ev);
    }
  } catch (...) {
    release(d);
    delete d;
    st->d = nullptr;
    throw;
  }
  release(d);
  delete d;
  st->d = nullptr;
  return S_void;
}

}  // namespace

/* The slot routines of the drawing part (pdf_draw.cpp). */
void points(float *x, float *y, s_int *n, gr_device *);
void lines(float *x, float *y, s_int *n, gr_device *);
void polygon(float *x, float *y, s_int *n, gr_device *);
void text(float *x, float *y, char *chars, s_int *n, float *adj, gr_device *);
void segments(float *x0, float *y0, float *x1, float *y1, s_int *n, gr_device *);
s_int hook(s_int *type, float *x, s_int *n, float *y, s_int *m, gr_device *);

namespace {

void pdf_readpen(float *x, float *y, s_int *count, s_int *m, gr_device *) { brdpnz_(x, y, count, m); }
void pdf_getxy(s_int *x, s_int *y, s_int *status) { bquxyz_(x, y, status); }

gr_device make_template() {
  static state local_template{};
  gr_device t{};
  t.n_private = sizeof(state);
  t.private_state = &local_template;
  t.ops.wrap = pdf_wrap;
  t.ops.flush = pdf_flush;
  t.ops.signalled = pdf_signalled;
  t.ops.points = points;
  t.ops.lines = lines;
  t.ops.polygon = polygon;
  t.ops.text = text;
  t.ops.segments = segments;
  t.ops.clear = pdf_clear;
  t.ops.readpen = pdf_readpen;
  t.ops.hook = hook;
  t.ops.getxy = pdf_getxy;
  t.ops.image = image;
  t.ops.image_rgba = image_rgba;
  return t;
}

/* Copies a colour map, or makes the identity map when it is empty; every
 * entry must name a colour of the table. */
std::vector<int64_t> take_map(const s_int *map, s_int n, int64_t n_colors, const char *what) {
  std::vector<int64_t> m;
  if (n < 0) S_error("Bad length (%ld) for the %s color map in S_pdf", (long)n, what);
  if (n == 0) {
    for (int64_t i = 1; i <= n_colors; i++) m.push_back(i);
    return m;
  }
  for (s_int i = 0; i < n; i++) {
    if (map[i] < 1 || map[i] > n_colors)
      S_error("Color number %ld in the %s color map is not between 1 and %ld", (long)map[i], what,
              (long)n_colors);
    m.push_back(map[i]);
  }
  return m;
}

}  // namespace
}  // namespace pdf

extern "C" const gr_device d_pdf = pdf::make_template();

namespace pdf {
namespace {
/* The sizes, the block and the document's first objects of a new device. */
void begin_document(doc *d, gr_device *dev, double *width, double *height, double *region, double *paper,
                    double *pointsize, s_int *font, bool rgb, int64_t n_colors, s_int *ncolors,
                    std::vector<double> &table, std::vector<int64_t> &tmap, std::vector<int64_t> &pmap,
                    std::vector<int64_t> &lmap, std::vector<int64_t> &imap, s_int *background);
}  // namespace
}  // namespace pdf

s_object *S_pdf(char **file, s_int *how, double *width, double *height, double *region, double *paper,
                double *pointsize, s_int *font, s_int *grey, double *colors, s_int *ncolors, s_int *text_map,
                s_int *n_text, s_int *polygon_map, s_int *n_polygon, s_int *line_map, s_int *n_line,
                s_int *image_map, s_int *n_image, s_int *background) {
  using namespace pdf;
  if (*how < 0 || *how > 2) S_error("Bad value (%ld) for how argument to S_pdf", (long)*how);
  const char *name = file && *file ? *file : "";
  if (*pointsize < 0) S_error("Illegal pointsize %g", *pointsize);
  if (!(region[0] < region[2]) || !(region[1] < region[3]))
    S_error("Illegal imageable region: %g %g %g %g", region[0], region[1], region[2], region[3]);
  if (!(paper[0] > 0) || !(paper[1] > 0)) S_error("Illegal paper size: %g %g", paper[0], paper[1]);
  // The colour table and the maps are checked before anything is opened.
  bool rgb = *grey == 0;
  if (*ncolors < 0) S_error("Bad number of colors (%ld) in S_pdf", (long)*ncolors);
  std::vector<double> table;
  int64_t n_colors = *ncolors;
  if (n_colors == 0) {
    if (rgb) {
      n_colors = 7;
      for (auto &c : default_colors) table.insert(table.end(), c, c + 3);
    } else {
      n_colors = 10;
      table.assign(default_grays, default_grays + 10);
    }
  } else {
    table.assign(colors, colors + (rgb ? 3 : 1) * n_colors);
    for (double v : table)
      if (!(v >= 0 && v <= 1)) S_error("Color values for S_pdf must lie between 0 and 1");
  }
  auto tmap = take_map(text_map, *n_text, n_colors, "text");
  auto pmap = take_map(polygon_map, *n_polygon, n_colors, "polygon");
  auto lmap = take_map(line_map, *n_line, n_colors, "line");
  auto imap = take_map(image_map, *n_image, n_colors, "image");
  if (*background < 1 || *background > n_colors)
    S_error("Background color %ld is not between 1 and %ld", (long)*background, (long)n_colors);

  S_newio_FILE *out = nullptr;
  if (*how == 0) {
    gr_file_room(std::string("Cannot open ") + name + " for PDF output", 1);
    gr_file_busy(std::string("Cannot open ") + name + " for PDF output", name);
    out = S_newio_Binopen(name, "w");
    if (!out) S_error("Cannot open %s for PDF output", name);
    S_newio_set_flush_cr_flag(out, 0);  // a file is written in large pieces, not line by line
    gr_file_track(out);
  } else if (*how == 1) {
    struct sigaction ign {}, old_int {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    gr_file_room(std::string("Cannot exec ") + name + " for PDF output", 2);
    sigaction(SIGINT, &ign, &old_int);
    out = S_newio_popen(name, "w");
    sigaction(SIGINT, &old_int, nullptr);
    if (!out) S_error("Cannot exec %s for PDF output", name);
    S_newio_set_flush_cr_flag(out, 0);
    gr_file_track(out);
  }
  doc *d = new doc;
  d->how = (int)*how;
  d->out = out;
  d->file_name = name;
  gr_device *dev;
  try {
    if (d->how == 2) {
      d->var_name = strdup(name);
      d->buf = static_cast<char *>(std::malloc(1));
      if (!d->var_name || !d->buf) S_error("Out of memory in pdf.graph");
      d->buf[0] = 0;
      d->buf_size = 1;
    }
    dev = new_device(&d_pdf, 0);
    set_device(dev->number);
  } catch (...) {
    release(d);
    delete d;
    throw;
  }
  static_cast<state *>(dev->private_state)->d = d;
  d->pipe_warned = 0;
  try {
    begin_document(d, dev, width, height, region, paper, pointsize, font, rgb, n_colors, ncolors, table, tmap,
                   pmap, lmap, imap, background);
  } catch (...) {
    // A device whose opening fails is not left behind.
    static_cast<state *>(dev->private_state)->d = nullptr;
    release(d);
    delete d;
    gr_open_failed(dev);
    throw;
  }
  return S_void;
}

namespace pdf {
namespace {
void begin_document(doc *d, gr_device *, double *width, double *height, double *region, double *paper,
                    double *pointsize, s_int *font, bool rgb, int64_t n_colors, s_int *ncolors,
                    std::vector<double> &table, std::vector<int64_t> &tmap, std::vector<int64_t> &pmap,
                    std::vector<int64_t> &lmap, std::vector<int64_t> &imap, s_int *background) {

  // Fit the plot into the region, in inches, and centre it.
  if (region[0] < 0) region[0] = 0;
  if (region[1] < 0) region[1] = 0;
  if (region[2] > paper[0]) region[2] = paper[0];
  if (region[3] > paper[1]) region[3] = paper[1];
  double w = *width, h = *height;
  if (!(w > 0) || w > region[2] - region[0]) w = region[2] - region[0];
  if (!(h > 0) || h > region[3] - region[1]) h = region[3] - region[1];
  region[0] += (region[2] - region[0] - w) / 2;
  region[1] += (region[3] - region[1] - h) / 2;
  region[2] = region[0] + w;
  region[3] = region[1] + h;
  *width = w;
  *height = h;
  d->paper[0] = paper[0];
  d->paper[1] = paper[1];
  for (int i = 0; i < 4; i++) d->region[i] = 72 * region[i];
  if (*pointsize == 0) {
    *pointsize = 0.75 * h + 5.75;
    if (*pointsize < 5) *pointsize = 5;
  }
  for (int i = 1; i <= 39; i++) bgrp_[i - 1] = 0;
  bgrp_[19] = (float)(*pointsize * 0.65);
  bgrp_[20] = (float)(*pointsize * 1.1);
  bgrp_[21] = (float)d->region[0];
  bgrp_[22] = (float)d->region[2];
  bgrp_[23] = (float)d->region[1];
  bgrp_[24] = (float)d->region[3];
  bgrp_[25] = bgrp_[26] = 0.5f;
  bgrp_[27] = bgrp_[28] = 1.0f / 72;
  bgrp_[29] = -984;
  bgrp_[30] = 1;
  bgrp_[0] = 1;
  defltz_();
  bgrp_[G_FONT - 1] = (float)*font;

  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  char when[64];
  std::snprintf(when, sizeof when, "%s %s %02d %02d:%02d:%02d %4d", wday_name[lt.tm_wday], mon_name[lt.tm_mon],
                lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, lt.tm_year + 1900);
  d->mode = d->in_text = d->text_render = 0;
  d->alphas.clear();
  d->color = rgb ? 1 : 0;
  d->last_index = -1;
  d->cur_index = 1;
  *ncolors = n_colors;
  d->n_colors = n_colors;
  d->colors = std::move(table);
  d->image_map = std::move(imap);
  d->text_map = std::move(tmap);
  d->line_map = std::move(lmap);
  d->polygon_map = std::move(pmap);
  d->background = *background;

  bracket b(d);
  out_bytes(d, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\r\n", 16);
  record_object(d);
  check_count(d, 1, 4);
  outf(d, "1 0 obj\n<<\n/CreationDate (D:%s)\n/Producer (S graphics for %s)\n>>\nendobj\n", when,
       pdf_string_safe(whoami()).c_str());
  record_object(d);
  check_count(d, 2, 5);
  output_bytes(d, "2 0 obj\n<<\n/Type /Catalog\n/Pages 3 0 R\n>>\nendobj\n");
  d->n_objects = 5;
  check_count(d, 5, 6);
  d->n_pages = 0;
  d->page_closed = 1;
}
}  // namespace
}  // namespace pdf
