// SAS data sets of the PC DOS releases 6.03 and 6.04 (code 52), read only:
// data-set fields at 122, 106-byte variable descriptors from 216, then
// records whose first four bytes mark a deleted record.  Integers and
// numbers are little-endian.
#include "sas.h"

namespace dcv {

namespace {

// State kept between calls. The dictionary reader fills it; the row reader then moves left,
// next_pos and recno, and rewind resets those three from nobs and first_pos, so rows can be read
// again without parsing the header a second time.
struct pcdos_state {
  int nvars, reclen;
  int64_t nobs, left, first_pos, next_pos, recno;
  unsigned char *rec;
};

struct pfail {
  int code;
};

pcdos_state *ps(td *t) { return static_cast<pcdos_state *>(t->fp.fmt_state); }

int u16(const unsigned char *p) { return p[0] | p[1] << 8; }

std::string trimmed(const unsigned char *p, int n) {
  std::string s(reinterpret_cast<const char *>(p), static_cast<size_t>(n));
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}


// Step 1 is the dictionary and step 2 the records. The text is built in the transfer's own buffer,
// so msg stays valid after the return.
void report(td *t, int step, int code) {
  dcv_get_error_message(t, 1, code, step, t->msg_buf, 1, sizeof t->msg_buf);
  t->msg = t->msg_buf;
}

}  // namespace

int read_sas_pcdoc_dict(td *t) {
  auto *s = static_cast<pcdos_state *>(Pool_alloc(t, sizeof(pcdos_state), 1, -1));
  t->fp.fmt_state = s;
  io_stream *in = t->fp.in;
  try {
    unsigned char f[94];
    // These 94 bytes end at 122 + 94 = 216, where the variable descriptors begin.
    if (io_seek(in, 122, 0) != 0) throw pfail{14};
    if (io_read(in, f, 94) != 94) throw pfail{49};
    s->nvars = u16(f);
    s->reclen = u16(f + 2);
    // The top byte is shifted as unsigned, so a count with its highest bit set stays positive in
    // the 64-bit field.
    s->nobs = static_cast<int64_t>(static_cast<uint32_t>(f[4] | f[5] << 8 | f[6] << 16 | uint32_t(f[7]) << 24));
    if (!s->nvars) throw pfail{70};
    if (!s->reclen) throw pfail{71};
    if (!s->nobs) throw pfail{72};
    t->fp.n_cases = s->nobs;
    s->left = s->nobs;
    allocdict(t, s->nvars);
    if (io_seek(in, 216, 0) != 0) throw pfail{14};
    // No offsets are taken from the descriptors: values are placed one after another behind the
    // four mark bytes. Lengths 8 and 3 give positions 4 and 12, and the next value starts at 15.
    int pos = 4, k = 1;
    for (dict_var *v = t->fp.dict; v; v = v->next, k++) {
      unsigned char d[106];
      if (io_read(in, d, 106) != 106) throw pfail{73};
      int type = u16(d), len = u16(d + 4), number = u16(d + 6);
      if (type != 1 && type != 2) throw pfail{74};
      if (type == 1 && (len < 3 || len > 8)) throw pfail{76};
      if (type == 2 && (len < 1 || len > 200)) throw pfail{77};
      // Every value lies inside the record after the deletion mark.
      if (pos + len > s->reclen) throw pfail{71};
      std::string name = trimmed(d + 8, 8), label = trimmed(d + 16, 40), fmt = trimmed(d + 56, 8);
      snprintf(v->name, sizeof v->name, "%s", name.c_str());
      if (!label.empty()) v->label = Pool_strdup(t, label.c_str());
      snprintf(v->native_fmt, sizeof v->native_fmt, "%s", fmt.c_str());
      v->stype = type == 1 ? 6 : 1;
      // A numeric variable whose format is a known date format takes the date type instead of the
      // plain number type 6.
      if (type == 1) {
        int dt = is_sas_date_fmt(fmt.c_str());
        if (dt) v->stype = static_cast<uint16_t>(dt);
      }
      v->in_width = v->print_width = static_cast<uint16_t>(len);
      v->in_pos = static_cast<uint32_t>(pos);
      v->selected = 1;
      pos += len;
      // A different number only raises a warning, because pos follows the physical order of the
      // descriptors and not this number.
      if (number != k) {
        char m[512];
        snprintf(m, sizeof m,
                 " physical numbering[%d] of column [%s] differs from the logical one[%d], stored in the file. "
                 "The input dataset can be sorted",
                 k, v->name, number);
        info_msg(t, 16, "WARNING:", m);
      }
    }
    s->rec = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(s->reclen) + 1, 1, -1));
    // Records follow the last descriptor directly: 10 variables give 216 + 1060 = 1276.
    s->first_pos = s->next_pos = 216 + 106 * int64_t(s->nvars);
  } catch (const pfail &e) {
    // With the state cleared, later row, rewind and close calls take their no-state returns.
    t->fp.fmt_state = nullptr;
    report(t, 1, e.code);
    return -1;
  }
  return 0;
}

int rd_sas_pcdos(td *t) {
  pcdos_state *s = ps(t);
  if (!s) return -2;
  for (;;) {
    // Deleted records use up the count too, since the skip below comes back here. Resetting left
    // to 0 makes further calls keep answering -1.
    if (--s->left < 0) {
      s->left = 0;
      return -1;
    }
    s->recno++;
    if (io_seek(t->fp.in, s->next_pos, 0) != 0 || io_read(t->fp.in, s->rec, s->reclen) != s->reclen) {
      report(t, 2, 38);
      return -2;
    }
    s->next_pos += s->reclen;
    if (s->rec[0] | s->rec[1] | s->rec[2] | s->rec[3]) {
      char m[128];
      snprintf(m, sizeof m, "record[%lld] was skipped because it was marked as deleted",
               static_cast<long long>(s->recno));
      info_msg(t, 16, "WARNING:", m);
      continue;
    }
    break;
  }
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const unsigned char *src = s->rec + v->in_pos;
    char *slot = t->fp.rec + v->offset;
    int len = v->in_width;
    if (v->stype == 1) {
      // One byte of the slot is kept for the terminator: 20 bytes of text in a slot of 11 give 10
      // characters.
      int n = v->slot_width ? std::min(len, v->slot_width - 1) : 0;
      memcpy(slot, src, static_cast<size_t>(n));
      slot[n] = 0;
      while (n > 0 && slot[n - 1] == ' ') slot[--n] = 0;
      // The dictionary admits text of 1 to 200 bytes, so a blank value becomes an empty string
      // that is not marked missing.
      v->miss = len == 0 ? 1 : 0;
      continue;
    }
    unsigned char b8[8] = {0};
    // A shortened number lacks its low-order bytes. Being little-endian, its bytes go to the end
    // of the double: a length of 3 fills b8[5] to b8[7] and the rest stay zero.
    memcpy(b8 + 8 - len, src, static_cast<size_t>(len));
    double x;
    memcpy(&x, b8, 8);
    int m = check_sas_miss(t, &x, len, 0, 0);
    v->miss = static_cast<uint16_t>(m);
    // For a missing value the slot is not written; v->miss alone carries the result.
    if (m) continue;
    x = from_sas_date(v, x);
    memcpy(slot, &x, 8);
  }
  return 0;
}

int sas_pcdos_rewind(td *t) {
  pcdos_state *s = ps(t);
  if (!s) return 19;
  s->left = s->nobs;
  s->next_pos = s->first_pos;
  s->recno = 0;
  return io_seek(t->fp.in, s->first_pos, 0) == 0 ? 0 : 19;
}

// Only the pointer is dropped here; the state itself came from Pool_alloc and is not freed in this
// function.
int close_sas_pcdos(td *t) {
  if (!ps(t)) return 19;
  t->fp.fmt_state = nullptr;
  return 0;
}

}  // namespace dcv
