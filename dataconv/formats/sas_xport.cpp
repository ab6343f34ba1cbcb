// SAS transport (XPORT) files: a library of data-set members in 80-byte
// records, numbers as IBM hexadecimal doubles.  The members are listed when
// the input is opened; the dictionary and the observations of the current
// member are read through a buffer of one record.
#include <cctype>
#include <cstdlib>

#include "sas.h"

namespace dcv {

namespace {

constexpr int REC = 80;
constexpr int NAMESTR_LEN = 140;

struct xpt_member {
  xpt_member *next;
  char name[9];
  int n_vars;
  int64_t namestr_pos;  // stream position of the first NAMESTR record
};

struct xpt_state {
  char buf[REC];
  int pos;       // read position in buf; REC: empty
  int next_hdr;  // a freshly fetched record began with "HEADER "
  int eod;       // the end of the member's data was met
  int scanned;
  xpt_member *first, *last, *cur;
  int count;
  int n_vars;
  int reclen;
};

xpt_state *state(td *t) {
  auto *s = static_cast<xpt_state *>(t->fp.fmt_state);
  if (!s) {
    s = static_cast<xpt_state *>(Pool_alloc(t, sizeof(xpt_state), 1, 12));
    s->pos = REC;
    t->fp.fmt_state = s;
  }
  return s;
}

// Reads one record into the buffer: 1 library, 2 member, 3 descriptor,
// 4 NAMESTR header, 5 any other header; -1 a short read; -2 not a header.
int get_hdr(td *t, xpt_state *s) {
  if (io_read(t->fp.in, s->buf, REC) != REC) return -1;
  s->pos = REC;
  if (memcmp(s->buf, "HEADER RECORD", 13) != 0) return -2;
  const char *k = s->buf + 20;
  if (memcmp(k, "LIBRARY ", 8) == 0) return 1;
  if (memcmp(k, "MEMBER  ", 8) == 0) return 2;
  if (memcmp(k, "DSCRPTR ", 8) == 0) return 3;
  if (memcmp(k, "NAMESTR ", 8) == 0) return 4;
  return 5;
}

// Copies n bytes of the member into dst, fetching records as needed; answers
// the number of bytes taken (short at the end of the file).
int take(td *t, xpt_state *s, char *dst, int n) {
  int got = 0;
  while (got < n) {
    if (s->pos >= REC) {
      int64_t r = io_read(t->fp.in, s->buf, REC);
      // The file is whole 80-byte records: one that ends part way through
      // is a file cut short, not the end of the data.
      if (r > 0 && r < REC)
        put_err_ext(t, "SAS transport file is damaged: it ends part way through an 80-byte record (%s)",
                    t->in_path.c_str());
      if (r != REC) return got;
      s->pos = 0;
      if (memcmp(s->buf, "HEADER ", 7) == 0) s->next_hdr = 1;
    }
    int k = std::min(REC - s->pos, n - got);
    if (dst) memcpy(dst + got, s->buf + s->pos, static_cast<size_t>(k));
    s->pos += k;
    got += k;
  }
  return got;
}

void trimmed(char *dst, const char *src, int n) {
  memcpy(dst, src, static_cast<size_t>(n));
  dst[n] = 0;
  while (n > 0 && dst[n - 1] == ' ') dst[--n] = 0;
}

int be16(const unsigned char *p) { return (p[0] << 8) | p[1]; }
int32_t be32(const unsigned char *p) {
  return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}

// The transport writer is registered with the reader, which the file-type
// table always links in.
struct registrar {
  registrar() { register_format_writer(12, wr_sasdict, wr_sasrec, close_sas); }
} const sas_transport_writer;

}  // namespace

int get_spmembers(td *t) {
  xpt_state *s = state(t);
  s->count = 0;
  s->first = s->last = s->cur = nullptr;
  s->scanned = 1;
  if (io_seek(t->fp.in, 0, 0) != 0 || get_hdr(t, s) != 1)
    Put_err(t, "File is not a SAS TRANSPORT file", nullptr);
  int result = 0;
  for (;;) {
    int k = get_hdr(t, s);
    if (k == -1) break;
    if (k != 2) continue;
    auto *m = static_cast<xpt_member *>(Pool_alloc(t, sizeof(xpt_member), 1, 12));
    if (s->last) s->last->next = m;
    else s->first = m;
    s->last = s->cur = m;
    s->count++;
    if (get_hdr(t, s) != 3) { result = -1; break; }
    if (io_read(t->fp.in, s->buf, REC) != REC) { result = -1; break; }
    trimmed(m->name, s->buf + 8, 8);
    if (io_read(t->fp.in, s->buf, REC) != REC) { result = -1; break; }
    if (get_hdr(t, s) != 4) { result = -1; break; }
    char digits[5];
    memcpy(digits, s->buf + 54, 4);
    digits[4] = 0;
    for (int i = 0; i < 4; i++)
      if (!isdigit(static_cast<unsigned char>(digits[i]))) { result = -1; break; }
    if (result < 0) break;
    m->n_vars = atoi(digits);
    m->namestr_pos = io_tell(t->fp.in);
  }
  t->fp.in->error = 0;
  s->cur = s->first;
  s->pos = REC;
  return result < 0 ? -1 : s->count;
}

int sas_xpt_open(td *t) {
  t->fp.fmt_state = nullptr;
  get_spmembers(t);
  return 0;
}

int sas_get_nmembers(td *t) {
  auto *s = static_cast<xpt_state *>(t->fp.fmt_state);
  return s ? s->count : 0;
}

int get_mnmame_by_numb(td *t, int n, char *out) {
  auto *s = static_cast<xpt_state *>(t->fp.fmt_state);
  if (!s || n < 0) return -1;
  xpt_member *m = s->first;
  for (int i = 0; m && i < n; i++) m = m->next;
  if (!m) return -1;
  strcpy(out, m->name);
  return 0;
}

int select_sasmem(td *t, const char *name) {
  xpt_state *s = state(t);
  for (xpt_member *m = s->first; m; m = m->next)
    if (name && strcmpi(m->name, name) == 0) {
      s->cur = m;
      return 0;
    }
  s->cur = s->first;
  return -1;
}

void select_firstmem(td *t) { state(t)->cur = state(t)->first; }

const char *get_spmemname(td *t) {
  xpt_state *s = state(t);
  return s->cur ? s->cur->name : "";
}

int get_sas_dict(td *t) {
  xpt_state *s = state(t);
  if (!s->scanned) {
    get_spmembers(t);
    s->cur = s->first;
  }
  if (s->count < 1 || !s->cur) return -2;  // no data-set member
  xpt_member *m = s->cur;
  if (io_seek(t->fp.in, m->namestr_pos, 0) != 0)
    Put_err(t, "Member name invalid: %s", m->name);
  t->fp.in->error = 0;
  allocdict(t, m->n_vars);
  s->eod = s->next_hdr = 0;
  s->reclen = 0;
  s->n_vars = m->n_vars;
  s->pos = REC;
  unsigned char ns[NAMESTR_LEN];
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    memset(ns, 0, sizeof ns);
    if (take(t, s, reinterpret_cast<char *>(ns), NAMESTR_LEN) < NAMESTR_LEN) {
      // A short file leaves the rest of the variables without entries.
      v->stype = 1;
      continue;
    }
    int type = be16(ns), len = be16(ns + 4);
    char name[9], fmt[9];
    trimmed(name, reinterpret_cast<char *>(ns) + 8, 8);
    trimmed(fmt, reinterpret_cast<char *>(ns) + 56, 8);
    if ((type != 1 && type != 2) || len < 1 || (type == 1 && len > 8) || be32(ns + 84) < 0)
      put_err_ext(t, "SAS transport file is damaged: variable %s of member %s has type %d and length %d",
                  name, m->name, type, len);
    snprintf(v->name, sizeof v->name, "%s", name);
    v->selected = 1;
    v->stype = type == 1 ? 5 : 1;
    if (type == 1) {
      int dt = is_sas_date_fmt(fmt);
      if (dt) v->stype = static_cast<uint16_t>(dt);
    }
    if (*fmt) snprintf(v->native_fmt, sizeof v->native_fmt, "%s", fmt);
    v->in_width = static_cast<uint16_t>(len);
    v->print_width = static_cast<uint16_t>(len);
    v->decimals = static_cast<int8_t>(ns[67]);
    v->in_pos = static_cast<uint32_t>(be32(ns + 84));
    if (ns[16] != ' ') {
      char label[41];
      trimmed(label, reinterpret_cast<char *>(ns) + 16, 40);
      v->label = Pool_strdup(t, label);
    }
    s->reclen += len;
  }
  find_sasdata(t);
  return 0;
}

int find_sasdata(td *t) {
  xpt_state *s = state(t);
  if (get_hdr(t, s) == 5) {
    s->pos = REC;
    s->next_hdr = 0;
    return 0;
  }
  // No observation header: the member holds no observations.
  s->pos = REC;
  s->eod = 1;
  return -1;
}

// The last record of a member is filled to 80 bytes with blanks.  When the
// rest of the current record is blanks, holds at least one more observation
// and is the member's last record (the file ends or the next member's header
// follows), it is that fill and not observations: a numeric value is never
// blanks, and a record of only fill would not have been written, so only the
// blanks after the start of the last record can be fill.
static bool at_fill(td *t, xpt_state *s) {
  if (s->pos <= 0 || s->pos >= REC || s->pos + s->reclen > REC) return false;
  for (int i = s->pos; i < REC; i++)
    if (s->buf[i] != ' ') return false;
  int64_t here = io_tell(t->fp.in);
  char next[REC];
  int64_t got = io_read(t->fp.in, next, REC);
  if (got > 0 && got < REC)
    put_err_ext(t, "SAS transport file is damaged: it ends part way through an 80-byte record (%s)",
                t->in_path.c_str());
  if (got == REC && memcmp(next, "HEADER ", 7) != 0) {
    io_seek(t->fp.in, here, 0);
    return false;
  }
  t->fp.in->error = 0;
  return true;
}

int rd_sasdata(td *t) {
  xpt_state *s = state(t);
  if (s->eod || s->next_hdr) return -1;
  if (at_fill(t, s)) {
    s->eod = 1;
    return -1;
  }
  char val[256];
  std::vector<char> wide;
  // Whether the observation's bytes so far hold more than blanks: the end
  // of the file inside one that does is a file cut short at a record's end
  // (blanks alone are the fill after the last observation).
  bool any_data = false;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    int len = v->in_width;
    char *dst = val;
    if (len > static_cast<int>(sizeof val)) {
      wide.resize(static_cast<size_t>(len));
      dst = wide.data();
    }
    int got = take(t, s, dst, len);
    if (s->next_hdr) return -1;
    for (int i = 0; i < got && !any_data; i++) any_data = dst[i] != ' ';
    if (got < len) {
      s->eod = 1;
      if (any_data)
        put_err_ext(t, "SAS transport file is damaged: it ends part way through observation %lld (%s)",
                    static_cast<long long>(t->fp.n_read) + 1, t->in_path.c_str());
      return -1;
    }
    if (!v->selected) continue;
    char *slot = t->fp.rec + v->offset;
    if (v->stype == 1) {
      int n = v->slot_width ? std::min(len, v->slot_width - 1) : 0;
      trimmed(slot, dst, n);
      v->miss = 0;
      continue;
    }
    auto *b = reinterpret_cast<unsigned char *>(dst);
    bool rest_zero = true;
    for (int i = 1; i < len; i++) rest_zero &= b[i] == 0;
    if (rest_zero && (b[0] == '.' || b[0] == 0xFF)) {
      v->miss = 1;
      continue;
    }
    if (rest_zero && b[0] >= 'A' && b[0] <= 'Z') {
      v->miss = static_cast<uint16_t>(b[0] - 63);
      continue;
    }
    if (rest_zero && b[0] == '_') {
      v->miss = 29;
      continue;
    }
    if (len >= 3 && b[0] == ' ' && b[1] == ' ' && b[2] == ' ') {  // the fill after the last observation
      s->eod = 1;
      return -1;
    }
    unsigned char ibm[8] = {0};
    memcpy(ibm, b, static_cast<size_t>(len));
    double x;
    cnxptiee(ibm, 1, &x, 0);
    x = from_sas_date(v, x);
    memcpy(slot, &x, 8);
    v->miss = 0;
  }
  return 0;
}

void sas_port_rewind(td *t) {
  xpt_state *s = state(t);
  s->pos = REC;
  s->next_hdr = 0;
  s->eod = 0;
}

}  // namespace dcv
