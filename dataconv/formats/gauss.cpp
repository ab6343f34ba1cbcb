// Gauss data sets, code 9: read in the two-file form (.dat with a .dht
// header), the Gauss 92 and the Gauss 96 single-file forms; written in the
// Gauss 96 form, every element an 8-byte double or text.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

// Turns Gauss data sets into dictionaries and records, and writes them back. On reading, getgsdict
// settles the layout, element size and byte order in gs_state, builds the dictionary and leaves
// the stream at the first element; rdgsdata then takes one record per call and relies on that
// state. On writing, wgshdr must come first, wgauss appends the records in the same dictionary
// order, and close_gauss fills in the count that the header left at zero.
constexpr uint32_t MAGIC96 = 0xABCDEF02u, MAGIC92 = 0xEECACACAu;
// An exponent of all ones with a nonzero fraction makes this a NaN, so chkgsdmiss recognises it
// when the file is read back.
constexpr uint64_t DMISS = 0x7FFFFFFF00000000ull;

struct gs_state {
  int elsize;
  int kind;  // 1 float, 2 double, 3 integer
  int swap;
};

gs_state *state(td *t) { return static_cast<gs_state *>(t->fp.fmt_state); }

void swap_bytes(unsigned char *p, int n) {
  for (int i = 0; i < n / 2; i++) std::swap(p[i], p[n - 1 - i]);
}

uint32_t u4(const unsigned char *p, int swap) {
  unsigned char b[4];
  memcpy(b, p, 4);
  if (swap) swap_bytes(b, 4);
  uint32_t v;
  memcpy(&v, b, 4);
  return v;
}

uint16_t u2(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void read_exact(td *t, void *dst, int64_t n) {
  if (io_read(t->fp.in, dst, n) != n) Put_err(t, "File is not a gauss file", nullptr);
}

// The name ends at a blank, a zero byte or len, so a field filled to its last byte needs no
// terminator.
void set_var(dict_var *v, const char *name, size_t len, bool numeric) {
  size_t k = 0;
  while (k < len && k < sizeof v->name - 1 && name[k] && name[k] != ' ') k++;
  memcpy(v->name, name, k);
  v->name[k] = 0;
  v->name_len = static_cast<uint16_t>(k);
  v->selected = 1;
  if (numeric) {
    v->stype = 5;
    v->print_width = 12;
    v->decimals = 2;
  } else {
    v->stype = 1;
    v->in_width = v->print_width = 8;
  }
}

// The two-file form: true when a .dht header lies beside the data.
bool read_dht(td *t, const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned char h[128];
  // The length test comes first, so h is looked at only when all 128 bytes were read.
  bool ok = fread(h, 1, 128, f) == 128 && h[0] == 0xDA && h[1] == 0xDA;
  int nvars = ok ? u2(h + 6) : 0;
  if (!ok || nvars < 1) {
    fclose(f);
    Put_err(t, "File is not a gauss file", nullptr);
  }
  int kind = u2(h + 12);
  gs_state *s = state(t);
  s->elsize = kind == 2 ? 2 : kind == 4 ? 4 : 8;
  s->kind = kind == 2 ? 3 : kind == 4 ? 1 : 2;
  allocdict(t, nvars);
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    char name[8];
    if (fread(name, 1, 8, f) != 8) {
      fclose(f);
      Put_err(t, "File is not a gauss file", nullptr);
    }
    // This form has no table of kinds: the case of the first letter decides. "AGE" becomes
    // numeric, "name" becomes text.
    set_var(v, name, 8, isupper(static_cast<unsigned char>(name[0])) != 0);
  }
  fclose(f);
  return true;
}

}  // namespace

int getgsdict(td *t) {
  t->fp.fmt_state = Pool_alloc(t, sizeof(gs_state), 1, 9);
  gs_state *s = state(t);
  std::string dht = t->in_path;
  size_t slash = dht.find_last_of('/'), dot = dht.find_last_of('.');
  // Only a dot after the last slash starts an extension: "/a.b/data" gives "/a.b/data.dht", not
  // "/a.dht".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) dht.resize(dot);
  dht += ".dht";
  // Nothing has been read from the data stream yet, so in the two-file form the records start at
  // its first byte.
  if (read_dht(t, dht)) return 0;
  unsigned char h[128];
  if (io_read(t->fp.in, h, 128) != 128) put_err_ext(t, "Cannot find Gauss DHT File: %s.", dht.c_str());
  uint32_t first;
  memcpy(&first, h, 4);
  int64_t nvars;
  size_t name_len;
  if (first == 0) {
    if (u4(h + 4, 0) != MAGIC92 && u4(h + 4, 1) != MAGIC92) Put_err(t, "File is not a gauss file", nullptr);
    // An element size is at most 8 in the right byte order; an 8 in the other order reads as
    // 134217728, which reveals the swap.
    s->swap = u4(h + 32, 0) > 8;
    s->elsize = static_cast<int>(u4(h + 32, s->swap));
    nvars = u4(h + 24, s->swap);
    name_len = 8;
  } else {
    s->swap = u4(h + 20, 0) != 0;
    // The magic number confirms the byte order just chosen; a wrong choice fails here before other
    // fields are used.
    if (u4(h + 28, s->swap) != MAGIC96) Put_err(t, "File is not a gauss file", nullptr);
    if (u4(h + 64, s->swap) != 1) Put_err(t, "Column order datasets are not supported", nullptr);
    uint32_t type = u4(h + 44, s->swap);
    s->elsize = type == 1004 ? 4 : type == 1008 ? 8 : type == 12 ? 2 : 0;
    // Type and size must agree: type 1008 with size 4 gives 0, which the size test below refuses.
    if (s->elsize && static_cast<int>(u4(h + 48, s->swap)) != s->elsize) s->elsize = 0;
    nvars = u4(h + 84, s->swap);
    name_len = 32;
  }
  if (s->elsize != 2 && s->elsize != 4 && s->elsize != 8) Put_err(t, "Invalid numeric type", nullptr);
  s->kind = s->elsize == 2 ? 3 : s->elsize == 4 ? 1 : 2;
  // The bound comes before the allocations and the narrowing to int, as the count is an unchecked
  // 32-bit value from the file.
  if (nvars < 1 || nvars > 100000) Put_err(t, "File is not a gauss file", nullptr);
  allocdict(t, static_cast<int>(nvars));
  std::vector<char> names(name_len * static_cast<size_t>(nvars));
  std::vector<unsigned char> kinds(static_cast<size_t>(nvars));
  read_exact(t, names.data(), static_cast<int64_t>(names.size()));
  read_exact(t, kinds.data(), nvars);
  size_t k = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next, k++) set_var(v, names.data() + name_len * k, name_len, kinds[k] != 0);
  if (first == 0) {
    unsigned char fill[8];
    // The kind bytes are padded to a multiple of 8: 5 variables leave 3 bytes to skip, 8 leave
    // none.
    read_exact(t, fill, (8 - nvars % 8) % 8);
  } else {
    int64_t hlen = u4(h + 72, s->swap);
    // A header length short of what was already read would make rdgsdata take names or kinds for
    // data.
    if (hlen < io_tell(t->fp.in)) Put_err(t, "File is not a gauss file", nullptr);
    io_seek(t->fp.in, hlen, SEEK_SET);
  }
  return 0;
}

int rdgsdata(td *t) {
  auto &fp = t->fp;
  gs_state *s = state(t);
  if (!s) return -1;
  for (dict_var *v = fp.dict; v; v = v->next) {
    unsigned char b[8];
    int64_t got = io_read(fp.in, b, s->elsize);
    if (got != s->elsize) {
      // The end of the file is the end of the data only before a record's
      // first element; inside a record it was cut short.
      if (got <= 0 && v == fp.dict) return -1;
      return record_cut(t, "Gauss");
    }
    // The test follows the read because an unselected element still occupies the file; skipping it
    // earlier would shift every later value.
    if (!v->selected) continue;
    char *slot = fp.rec + v->offset;
    v->miss = 0;
    if (v->stype == 1) {
      int room = v->slot_width ? v->slot_width - 1 : 0;
      int len = 0;
      while (len < s->elsize && len < room && b[len]) len++;
      memcpy(slot, b, static_cast<size_t>(len));
      slot[len] = 0;
      continue;
    }
    // Text has already left the loop body, since its bytes are in reading order; the swap in place
    // must precede the missing tests on b.
    if (s->swap) swap_bytes(b, s->elsize);
    double d;
    if (s->kind == 1) {
      float f;
      memcpy(&f, b, 4);
      d = f;
    } else if (s->kind == 2) {
      memcpy(&d, b, 8);
    } else {
      int16_t i;
      memcpy(&i, b, 2);
      // Two-byte integers have no NaN, so the lowest value marks a missing one.
      if (i == -32768) {
        v->miss = 1;
        continue;
      }
      d = i;
    }
    // the missing patterns are NaNs
    if ((s->kind == 1 && chkgsfmiss(b)) || (s->kind == 2 && chkgsdmiss(b))) {
      v->miss = 1;
      continue;
    }
    memcpy(slot, &d, 8);
  }
  return 0;
}

namespace {

// Fixed part, then 32 name bytes and one kind byte per variable, rounded up to 8: for 3 variables
// 227 becomes 232.
int gs_hdr_len(int n) { return (128 + 33 * n + 7) / 8 * 8; }

void put4(unsigned char *p, uint32_t v) { memcpy(p, &v, 4); }

}  // namespace

int wgshdr(td *t) {
  auto &fp = t->fp;
  // The observation count is patched into the header at the end: an output that
  // cannot be positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the Gauss data set in "
                "could be made: %s", fp.out->name.c_str(), strerror(errno));
  int n = 0;
  for (dict_var *v = fp.dict; v; v = v->next) n += v->selected ? 1 : 0;
  // Zeros matter here: the word at 20 tells getgsdict not to swap, and the count at 80 stays zero
  // until close_gauss.
  unsigned char h[128] = {0};
  put4(h, 0xFFFFFFFFu);
  put4(h + 8, 0xFFFFFFFFu);
  put4(h + 16, 0xFFFFFFFFu);
  put4(h + 28, MAGIC96);
  put4(h + 32, 1);
  put4(h + 40, 1);
  put4(h + 44, 1008);
  put4(h + 48, 8);
  put4(h + 60, 2);
  put4(h + 64, 1);
  put4(h + 72, static_cast<uint32_t>(gs_hdr_len(n)));
  put4(h + 84, static_cast<uint32_t>(n));
  io_write(fp.out, h, 128);
  std::string kinds;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (!isalpha(static_cast<unsigned char>(v->name[0]))) prepend_char(v->name, '_');
    fix_chars(v->name, 32, "A-Za-z0-9_");
    v->name_len = static_cast<uint16_t>(strlen(v->name));
    char name[32] = {0};
    // Relies on fix_chars leaving at most 32 characters; a name of exactly 32 is stored without a
    // terminator.
    memcpy(name, v->name, v->name_len);
    io_write(fp.out, name, 32);
    kinds.push_back(v->stype == 1 ? 0 : 1);
    if (v->stype == 1) say_string_cut(t, v, v->print_width, "Gauss data set", 8);
  }
  // Brings the header to the length stored at 72: for 3 variables, 3 kinds and 5 zero bytes.
  kinds.resize(static_cast<size_t>(gs_hdr_len(n) - 128 - 32 * n), 0);
  io_write(fp.out, kinds.data(), static_cast<int64_t>(kinds.size()));
  return fp.out->error ? -1 : 0;
}

int wgauss(td *t) {
  auto &fp = t->fp;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const char *slot = fp.rec + v->offset;
    unsigned char b[8] = {0};
    if (v->stype == 1) {
      // A missing text stays eight zero bytes and reads back as an empty string.
      if (!v->miss) {
        const size_t full = strnlen(slot, v->slot_width ? v->slot_width : 8);
        memcpy(b, slot, whole_chars(slot, std::min<size_t>(8, full), full));
      }
    } else if (v->miss) {
      memcpy(b, &DMISS, 8);
    } else {
      double d;
      memcpy(&d, slot, 8);
      if (v->stype == 7 || v->stype == 9) {
        // the day number as the number yyyymmddhhmmss
        double whole = std::floor(d);
        // Taking the floor keeps the fraction nonnegative for days below zero too. Rounding can
        // give 86400 seconds, which the next line carries into the day.
        int64_t secs = std::llround((d - whole) * 86400.0);
        // Day 25569 gives z = 719468, which the steps below turn into 1970-01-01; 25569.5 ends as
        // 19700101120000.
        int64_t z = static_cast<int64_t>(whole) - 25569 + 719468 + secs / 86400;
        secs %= 86400;
        // Division truncates toward zero, so negative z is shifted first: z = -1 gives era -1 and
        // doe 146096, keeping doe within 0 to 146096.
        int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        int64_t doe = z - era * 146097;
        int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // Months count from March, which puts the leap day at the end of the year: doy 306 gives
        // mp 10, January.
        int64_t mp = (5 * doy + 2) / 153;
        int64_t day = doy - (153 * mp + 2) / 5 + 1;
        int64_t month = mp < 10 ? mp + 3 : mp - 9;
        // January and February belong to the calendar year after the one that began in March.
        int64_t year = yoe + era * 400 + (month <= 2);
        // Fourteen digits stay below 2 to the 53rd, so a double holds a four-digit year's stamp
        // exactly.
        d = static_cast<double>(((((year * 100 + month) * 100 + day) * 100 + secs / 3600) * 100 + secs / 60 % 60) *
                                    100 + secs % 60);
      }
      memcpy(b, &d, 8);
    }
    io_write(fp.out, b, 8);
  }
  return fp.out->error ? -1 : 0;
}

int close_gauss(td *t) {
  auto &fp = t->fp;
  // Needs the positionable output that wgshdr arranged; the stream goes back to its end after the
  // patch.
  io_seek(fp.out, 80, SEEK_SET);
  unsigned char b[4];
  put4(b, static_cast<uint32_t>(fp.n_moved));
  io_write(fp.out, b, 4);
  io_seek(fp.out, 0, SEEK_END);
  return fp.out->error ? -1 : 0;
}

namespace {
// Runs during static initialisation; the comma expression only gives the call a value to
// initialise from.
const bool registered = (register_format_writer(9, wgshdr, wgauss, close_gauss), true);
}

}  // namespace dcv

// Expects the bytes in the machine's own order; any NaN counts as missing, not just the pattern
// wgauss writes.
extern "C" DCV_API int chkgsdmiss(const void *bytes) {
  double d;
  memcpy(&d, bytes, 8);
  return std::isnan(d) ? 1 : 0;
}

extern "C" DCV_API int chkgsfmiss(const void *bytes) {
  float f;
  memcpy(&f, bytes, 4);
  return std::isnan(f) ? 1 : 0;
}
