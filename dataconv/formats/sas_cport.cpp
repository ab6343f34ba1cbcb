// SAS CPORT transport files (code 49): a library of data-set and catalog
// members in 80-byte records, optionally compressed (0xBC escapes runs of
// zeros and blanks).  The whole file is read into memory; positions kept for
// members and format objects are positions in the file.  Data-set members
// are read record by record; the format objects of catalog members become
// value labels through the SAS format loader.
#include <cmath>
#include <cstdlib>

#include "sas_cport.h"

namespace dcv {

namespace {

// Must stay 80 characters long (four pieces of 15 and a last one of 20), because scpr_get_pmembers
// compares 80 bytes of it with the first record.
const char COMPRESSED[] = "**COMPRESSED** **COMPRESSED** **COMPRESSED** **COMPRESSED** **COMPRESSED********";

// Carries a reader error code out of span, skip_lines and read_dict. read_scpr_dict and
// read_scpr_data catch it and turn it into a message and a negative result, so other callers of
// these helpers need a catch of their own.
struct pfail {
  int code;
};

scpr_state *ss(td *t) { return static_cast<scpr_state *>(t->fp.fmt_state); }

// Reads exactly n logical bytes; a compressed run that reaches beyond them
// is cut there.  False when the file ends first.
bool get(scpr_state *s, unsigned char *out, size_t n) {
  size_t k = 0;
  const auto &f = s->image;
  while (k < n) {
    if (s->pos >= f.size()) return false;
    unsigned char c = f[s->pos++];
    // In an uncompressed file 0xBC is ordinary data. The flag therefore has to be set before the
    // first record after the compression marker is read.
    if (!s->compressed || c != 0xBC) {
      out[k++] = c;
      continue;
    }
    if (s->pos >= f.size()) return false;
    unsigned char m = f[s->pos++];
    // A zero after the escape stands for one literal 0xBC byte, so a run length of zero is not
    // available.
    if (m == 0) {
      out[k++] = 0xBC;
      continue;
    }
    // The second byte gives both fill and length: 5 yields 7 zeros, 128 yields 130 zeros, 129
    // yields 3 blanks and 131 yields 5 blanks.
    size_t run = m <= 128 ? size_t(m) + 2 : size_t(m) - 128 + 2;
    unsigned char fill = m <= 128 ? 0 : ' ';
    // What is left of a cut run is dropped, not kept for the next call. Splitting one read into
    // several, or joining several, can therefore change the bytes returned from a compressed file.
    size_t take = std::min(run, n - k);
    memset(out + k, fill, take);
    k += take;
  }
  return true;
}

// Strips blanks and zero bytes from the end but only blanks from the front; a field of nothing but
// padding becomes an empty string.
std::string text(const unsigned char *p, size_t n) {
  std::string s(reinterpret_cast<const char *>(p), n);
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b);
}
// A blank or non-numeric field gives 0, which is why callers test counts and lengths for zero or
// less. Digits are read up to the first other character.
long long number(const unsigned char *p, size_t n) { return atoll(text(p, n).c_str()); }
int be16(const unsigned char *p) { return p[0] << 8 | p[1]; }
int64_t be32(const unsigned char *p) { return int64_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// A span control record: its code and the count of lines after it.
void span(scpr_state *s, int *code, long long *lines, int not_span, int no_l) {
  // The caller supplies the codes for a record that is no span control and for one without its 'L'
  // mark, and checks the span code itself, as negative values such as -7 are legitimate.
  unsigned char r[80];
  if (!get(s, r, 80)) throw pfail{6};
  if (memcmp(r, "SPAN CONTROL ", 13) != 0) throw pfail{not_span};
  if (r[51] != 'L') throw pfail{no_l};
  *code = static_cast<int>(number(r + 13, 6));
  *lines = number(r + 28, 9);
  // Bounds the line count before a caller multiplies it by 80 to size a buffer.
  if (*lines < 0 || *lines > 1 << 20) throw pfail{30};
}

// Lines are read and discarded instead of adding 80 bytes each to the position, because in a
// compressed file a line takes a varying number of file bytes.
void skip_lines(scpr_state *s, long long lines) {
  unsigned char r[80];
  for (long long i = 0; i < lines; i++)
    if (!get(s, r, 80)) throw pfail{6};
}

// Walks the objects from the current position, checking each one, and leaves the position after
// the last. The member scan passes a null list just to validate the catalog and find its end;
// scpr_cat_check_and_read_dic_recs passes a list to collect the objects.
int scan_catalog_objects(scpr_state *s, cport_member *m, std::vector<cport_object> *objs) {
  int block = s->wide ? 240 : 160;
  for (long long i = 0; i < m->objects; i++) {
    std::vector<unsigned char> oc(240), fh(static_cast<size_t>(block));
    if (!get(s, oc.data(), 240)) return 6;
    if (memcmp(oc.data(), "OBJECT CONTROL ", 15) != 0) return 57;
    if (memcmp(oc.data() + 48, "FORMAT", 6) != 0) return 56;
    if (oc[54] != 'C' && oc[54] != ' ') return 61;
    cport_object o;
    // Taken after the object control and before the format header, since
    // scpr_cat_get_items_labels_from_entry_by_index starts by reading that header again.
    o.pos = s->pos;
    if (!get(s, fh.data(), static_cast<size_t>(block))) return 6;
    if (memcmp(fh.data(), "SPAN CONTROL 3", 14) != 0) return 63;
    o.chr = oc[54] == 'C';
    std::string name = text(oc.data() + 15, 8);
    std::string hname = text(fh.data() + 80, 9);
    // The name stands in both records. For a character format the header may hold it with or
    // without the "$": object name ABC matches "$ABC" as well as "ABC".
    if ((o.chr ? "$" + name : name) != hname && name != hname) return 60;
    o.name = o.chr ? "$" + name : name;
    o.nranges = be16(fh.data() + 108);
    o.nlabels = be16(fh.data() + 112);
    if (!o.nranges) return 58;
    if (!o.nlabels) return 59;
    std::vector<unsigned char> r(160);
    for (long long k = 0; k < o.nranges + o.nlabels; k++)
      if (!get(s, r.data(), 160)) return 6;
    if (!get(s, r.data(), 80)) return 6;  // the end record
    // Added once the whole object has been read, so a failure leaves the list with complete
    // objects alone.
    if (objs) objs->push_back(o);
  }
  return 0;
}

}  // namespace

// Builds the member table in one pass over the file and remembers that it did, so a later call
// returns at once and keeps the current selection. The name, selection and catalog functions
// refuse to work until this has succeeded; read_dict runs it when needed.
int scpr_get_pmembers(td *t) {
  scpr_state *s = ss(t);
  if (!s) return 3;
  if (s->scanned) return 0;
  s->pos = 0;
  s->compressed = false;
  const auto &f = s->image;
  if (f.size() < 80) return 33;
  unsigned char r[80];
  memcpy(r, f.data(), 80);
  s->pos = 80;
  if (memcmp(r, "LIB CONTROL", 11) != 0) {
    // The marker record itself is stored plain and has been copied directly; decoding starts with
    // the record behind it, which must then be the library control.
    if (memcmp(r, COMPRESSED, 80) == 0) {
      s->compressed = true;
      if (!get(s, r, 80)) return 33;
    } else {
      // This is the opening of a SAS XPORT file, a different transport format, so it gets its own
      // code instead of the general one for an unknown file.
      return memcmp(r, "HEADER RECORD*******LIBRARY HEADER RECORD", 41) == 0 ? 79 : 80;
    }
  }
  if (memcmp(r, "LIB CONTROL", 11) != 0) return 80;
  // The version picks the layout: "9.4" is wide, "8.2" is not, and anything below 7 is refused.
  // The wide flag later decides the size of the format header and where a variable's name and
  // format lie.
  double version = atof(text(r + 32, 10).c_str());
  if (version >= 9) s->wide = true;
  else if (version >= 7) s->wide = false;
  else return 48;
  s->start = s->pos;
  while (s->pos + 80 <= f.size()) {
    size_t at = s->pos;
    unsigned char h[80];
    if (!get(s, h, 80)) break;
    cport_member m;
    m.name = text(h + 12, 32);
    m.pos = at;
    if (h[0] == 'D') {
      bool done = false;
      unsigned char line[80];
      // Follows the end of the last complete line, so that the position does not stay inside a
      // partial one.
      size_t resume = s->pos;
      while (get(s, line, 80)) {
        if (memcmp(line, "End of Data", 11) == 0) {
          done = true;
          break;
        }
        resume = s->pos;
      }
      // A data set without its end line stops the scan but does not fail it: the members found
      // before it stay in the table and the function still returns 0.
      if (!done) {
        info_msg(t, 0xFFFFFF0, "WARNING:",
                 ("The SAS dataset " + m.name + " was excluded from transfer, because it is either empty or corrupted.").c_str());
        s->pos = resume;
        break;
      }
      m.end = s->pos;
      s->datasets.push_back(m);
    } else if (h[0] == 'C') {
      m.objects = number(h + 49, 10);
      if (m.objects <= 0) return 50;
      int r2 = scan_catalog_objects(s, &m, nullptr);
      // A damaged catalog is treated the same way, as its end is unknown and no further member can
      // be located. By contrast, a catalog without objects or an unknown member type fails the
      // whole call and leaves the table unmarked as scanned.
      if (r2) {
        info_msg(t, 0xFFFFFF0, "WARNING:",
                 ("The SAS catalog " + m.name + " was excluded from transfer, because it is either empty or corrupted.").c_str());
        break;
      }
      m.end = s->pos;
      s->catalogs.push_back(m);
    } else {
      return 77;
    }
  }
  s->scanned = true;
  // The first member of each kind is preselected, so a caller need not select one; -1 marks a kind
  // that is absent.
  s->sel_data = s->datasets.empty() ? -1 : 0;
  s->sel_cat = s->catalogs.empty() ? -1 : 0;
  return 0;
}

int scpr_open(td *t) {
  auto *s = static_cast<scpr_state *>(Pool_alloc(t, sizeof(scpr_state), 1, -1));
  // The pool hands out raw memory, so the vectors and strings inside the state must be constructed
  // here, and close_scpr must run the destructor by hand.
  new (s) scpr_state();
  // Attached before the file is read, so close_scpr can release the state even when opening fails
  // below.
  t->fp.fmt_state = s;
  io_stream *in = t->fp.in;
  if (io_seek(in, 0, 2) != 0) return -1;
  int64_t size = io_tell(in);
  if (size < 0 || io_seek(in, 0, 0) != 0) return -1;
  s->image.resize(static_cast<size_t>(size));
  if (size && io_read(in, s->image.data(), size) != size) {
    set_msg(t, "CPORT file (%s) cannot be read", t->in_path.c_str());
    return -1;
  }
  return 0;
}

int close_scpr(td *t) {
  scpr_state *s = ss(t);
  if (!s) return 3;
  s->~scpr_state();  // the file image and tables; the state's memory is the pool's
  // Cleared so that a second close finds no state and returns 3 instead of destroying it twice.
  t->fp.fmt_state = nullptr;
  return 0;
}

int scpr_get_nmembers(td *t, int kind) {
  scpr_state *s = ss(t);
  if (!s || !s->scanned) return 3;
  if (kind == 1) return static_cast<int>(s->datasets.size());
  if (kind == 2) return static_cast<int>(s->catalogs.size());
  if (kind == 3) return static_cast<int>(s->datasets.size() + s->catalogs.size());
  return -1;
}

int scpr_get_mnmame_by_numb(td *t, int kind, int n, char *out) {
  scpr_state *s = ss(t);
  if (!s || !s->scanned) return 73;
  // Any kind other than 1 means the catalogs here. The index is zero-based, and the caller's
  // buffer must hold DCV_MAX_NAME bytes.
  auto &list = kind == 1 ? s->datasets : s->catalogs;
  if (n < 0 || n >= static_cast<int>(list.size())) return -1;
  snprintf(out, DCV_MAX_NAME, "%s", list[static_cast<size_t>(n)].name.c_str());
  return 0;
}

int scpr_select_pmembers(td *t, int n, int kind) {
  scpr_state *s = ss(t);
  if (!s || !s->scanned) return 3;
  if (kind != 1 && kind != 2) return -1;
  auto &list = kind == 1 ? s->datasets : s->catalogs;
  if (n < 0 || n >= static_cast<int>(list.size())) return -1;
  (kind == 1 ? s->sel_data : s->sel_cat) = n;
  return 0;
}

int scpr_select_member_by_name(td *t, const char *name, int kind) {
  scpr_state *s = ss(t);
  if (!s || !s->scanned) return 73;
  if (!name) return 78;
  auto &list = kind == 1 ? s->datasets : s->catalogs;
  // The comparison is exact and case-sensitive, against names already stripped of padding. The
  // first match wins, and without a match the earlier selection stays.
  for (size_t i = 0; i < list.size(); i++)
    if (list[i].name == name) {
      (kind == 1 ? s->sel_data : s->sel_cat) = static_cast<int>(i);
      return 0;
    }
  return -1;
}

namespace {

// Reads the selected data set from its header to its first observation: fixed header, a span of
// code -7, one span of code -1 per variable, then a span of code -3. It leaves the position and
// counters ready for read_scpr_data.
void read_dict(td *t, scpr_state *s) {
  if (!s->scanned) {
    int r = scpr_get_pmembers(t);
    if (r) throw pfail{r};
  }
  if (s->sel_data < 0) throw pfail{74};
  const cport_member &m = s->datasets[static_cast<size_t>(s->sel_data)];
  s->pos = m.pos;
  unsigned char info[320];
  if (!get(s, info, 320)) throw pfail{6};
  if (info[0] != 'D') throw pfail{9};
  long long ver = number(info + 1, 3);
  if (ver < 701 || ver > 901) throw pfail{10};
  if (memcmp(info + 44, "VC", 2) != 0) throw pfail{11};
  long long nvars = number(info + 46, 5);
  if (nvars <= 0) throw pfail{14};
  if (memcmp(info + 51, "RC", 2) != 0) throw pfail{12};
  long long nrec = number(info + 53, 12);
  if (nrec <= 0) throw pfail{15};
  if (memcmp(info + 65, "RL", 2) != 0) throw pfail{13};
  long long reclen = number(info + 67, 12);
  if (reclen <= 0 || reclen > (1 << 24)) throw pfail{16};
  if (number(info + 97, 3) != 0) skip_lines(s, 1);
  int code;
  long long lines;
  span(s, &code, &lines, 18, 20);
  if (code != -7) throw pfail{24};
  skip_lines(s, lines);
  // Checked before the narrowing to int and before allocdict creates an entry for each variable.
  if (nvars > 1000000) throw pfail{14};
  s->nvars = static_cast<int>(nvars);
  s->nrec = nrec;
  s->reclen = static_cast<int>(reclen);
  t->fp.n_cases = nrec;
  allocdict(t, s->nvars);
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    span(s, &code, &lines, 18, 20);
    if (code != -1) throw pfail{23};
    std::vector<unsigned char> d(static_cast<size_t>(lines) * 80);
    if (!get(s, d.data(), d.size())) throw pfail{6};
    // The fixed fields read below end at byte 63, so 90 bytes cover them; the name and label have
    // lengths of their own and are checked separately.
    if (d.size() < 90 || memcmp(d.data(), "NAME", 4) != 0 || d[4] != 0) throw pfail{25};
    int flags = be16(d.data() + 20);
    int64_t pos = be32(d.data() + 40);
    int len = be16(d.data() + 46), nl = be16(d.data() + 52), ll = be16(d.data() + 54);
    // The value lies inside the record; a number is at most 8 bytes.
    if (pos < 0 || len <= 0 || pos + len > reclen || (flags == 1 && len > 8)) throw pfail{25};
    size_t name_at = s->wide ? 72 : 88;
    if (name_at + size_t(nl) + size_t(ll) > d.size()) throw pfail{25};
    if (nl == 0) throw pfail{26};
    std::string name(reinterpret_cast<const char *>(d.data() + name_at), static_cast<size_t>(nl));
    std::string label(reinterpret_cast<const char *>(d.data() + name_at + nl), static_cast<size_t>(ll));
    std::string fmt;
    // In the wide layout the format name follows name and label. With an 8-byte name and a 20-byte
    // label, these end at 72 + 28 = 100, the format's length is at 132 and its text at 134. A
    // format that does not fit is ignored, not an error.
    if (s->wide) {
      size_t after = name_at + nl + ll;
      if (after + 34 <= d.size()) {
        int fl = be16(d.data() + after + 32);
        if (after + 34 + size_t(fl) <= d.size()) fmt = text(d.data() + after + 34, static_cast<size_t>(fl));
      }
    } else {
      fmt = text(d.data() + 56, 8);
    }
    if (flags == 2) v->stype = 1;
    else if (flags == 1) v->stype = 6;
    else throw pfail{27};
    if (!fmt.empty()) {
      // A numeric variable with a date format takes the type code is_sas_date_fmt returns; 0
      // leaves it as type 6.
      int dt = v->stype != 1 ? is_sas_date_fmt(fmt.c_str()) : 0;
      if (dt) v->stype = static_cast<uint16_t>(dt);
      snprintf(v->native_fmt, sizeof v->native_fmt, "%s", fmt.c_str());
    }
    snprintf(v->name, sizeof v->name, "%s", name.substr(0, 255).c_str());
    while (v->name[0] && v->name[strlen(v->name) - 1] == ' ') v->name[strlen(v->name) - 1] = 0;
    if (!label.empty()) v->label = Pool_strdup(t, label.c_str());
    v->in_pos = static_cast<uint32_t>(pos);
    v->in_width = v->print_width = static_cast<uint16_t>(len);
    v->selected = 1;
  }
  span(s, &code, &lines, 18, 20);
  if (code != -3) throw pfail{29};
  skip_lines(s, lines);
  // The extra 80 bytes leave room for padding up to a whole line: a record of 100 bytes comes as
  // two lines, 160 bytes, in a buffer of 180.
  s->rec.assign(static_cast<size_t>(reclen) + 80, 0);
  s->left = nrec;
  s->first_obs = s->pos;
}

}  // namespace

int read_scpr_dict(td *t) {
  scpr_state *s = ss(t);
  try {
    if (!s) throw pfail{3};
    read_dict(t, s);
  } catch (const pfail &f) {
    dcv_get_error_message(t, 1, f.code, 1, t->msg_buf, 1, sizeof t->msg_buf);
    t->msg = t->msg_buf;
    return -1;
  }
  return 0;
}

// Returns 0 for a row, -1 after the last one and -2 on an error. It reads on from the shared
// position, so using a catalog between two rows moves it away from the data; scpr_rewind goes back
// to the first row.
int read_scpr_data(td *t) {
  scpr_state *s = ss(t);
  if (!s) return -2;
  if (s->left <= 0) return -1;
  try {
    int code;
    long long lines;
    span(s, &code, &lines, 18, 20);
    if (code != 0) throw pfail{31};
    // The upper limit protects the buffer; the lower one ensures that each variable, checked by
    // read_dict to lie within the record length, is filled from this row and not from the previous
    // one.
    if (lines * 80 > static_cast<long long>(s->rec.size()) || lines * 80 < s->reclen) throw pfail{30};
    if (!get(s, s->rec.data(), static_cast<size_t>(lines) * 80)) throw pfail{6};
  } catch (const pfail &f) {
    snprintf(t->msg_buf, sizeof t->msg_buf,
             "SAS Transport file (%s)\nReading records from the file was stopped because of the error (%d)\nplease "
             "try again or email a complete description of your problem to technical support.",
             t->in_path.c_str(), f.code);
    t->msg = t->msg_buf;
    return -2;
  }
  s->left--;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const unsigned char *src = s->rec.data() + v->in_pos;
    char *slot = t->fp.rec + v->offset;
    int len = v->in_width;
    if (v->stype == 1) {
      // One byte of the slot is kept for the terminating zero, so a value longer than that is cut.
      int n = v->slot_width ? std::min(len, v->slot_width - 1) : 0;
      memcpy(slot, src, static_cast<size_t>(n));
      slot[n] = 0;
      while (n > 0 && slot[n - 1] == ' ') slot[--n] = 0;
      v->miss = 0;
      continue;
    }
    // Short numbers hold the leading bytes of an eight-byte value; the zeros supply the missing
    // low-order ones.
    unsigned char ibm[8] = {0};
    memcpy(ibm, src, static_cast<size_t>(len));
    double x;
    cnxptiee(ibm, 1, &x, 0);
    int m = 0;
    if (len >= 3 && !std::isfinite(x)) {
      uint64_t bits;
      memcpy(&bits, &x, 8);
      int b = static_cast<int>((bits >> 40) & 0xFF);
      // For a value that is not finite, the third-highest byte selects the missing code: 190 gives
      // 2, 165 gives 27, 160 gives 29 and anything else gives 1.
      m = b >= 165 && b <= 190 ? 192 - b : b == 160 ? 29 : 1;
    }
    v->miss = static_cast<uint16_t>(m);
    // The slot keeps its old content for a missing value, so callers must look at miss before
    // using the number.
    if (m) continue;
    x = from_sas_date(v, x);
    memcpy(slot, &x, 8);
  }
  return 0;
}

int scpr_rewind(td *t) {
  scpr_state *s = ss(t);
  if (!t->fp.in) return 34;
  if (!s) return 3;
  // Both values come from read_dict. Before a dictionary is read they are zero, and the next read
  // then reports the end of the data.
  s->pos = s->first_obs;
  s->left = s->nrec;
  return 0;
}

int scpr_cat_check_and_read_dic_recs(td *t) {
  scpr_state *s = ss(t);
  if (!s || !s->scanned) return 3;
  if (s->sel_cat < 0) return 76;
  cport_member &m = s->catalogs[static_cast<size_t>(s->sel_cat)];
  s->pos = m.pos;
  unsigned char h[80];
  if (!get(s, h, 80)) return 42;
  if (h[0] != 'C') return 9;
  if (memcmp(h + 44, "OC", 2) != 0) return 11;
  if (memcmp(h + 59, "MAX LRECL =", 11) != 0) return 13;
  long long maxl = number(h + 70, 10);
  if (maxl <= 0 || maxl >= static_cast<long long>(s->image.size())) return 16;
  info_msg(t, 0x30000000, "INFO: \t",
           (std::string("SAS CPORT catalog type :: ") + (s->wide ? "Win32/Sol64" : "Sol32")).c_str());
  // Emptied first so that reading a catalog twice does not double its objects. This invalidates
  // pointers obtained earlier from scpr_cat_info_by_name_ex.
  s->objects.clear();
  return scan_catalog_objects(s, &m, &s->objects);
}

int scpr_cat_info_by_name_ex(td *t, dict_var *, const char *name, cport_object **entry) {
  if (entry) *entry = nullptr;
  scpr_state *s = ss(t);
  if (!s) return 3;
  if (!name) return 28;
  for (auto &o : s->objects)
    if (o.name == name) {
      if (entry) *entry = &o;
      return 0;
    }
  return 28;
}

int scpr_cat_info_by_name(td *t, const char *name, cport_object *record) {
  cport_object *o = nullptr;
  int r = scpr_cat_info_by_name_ex(t, nullptr, name, &o);
  if (r == 0 && record) *record = *o;
  return r;
}

// The reader's buffer is the file image: an entry is read again from its
// position, and a compressed run never reaches past the record it ends.
void scpr_cat_reset_internal_buffer(td *t, size_t position) {
  if (scpr_state *s = ss(t)) s->pos = position;
}

// The state is shared with the data-set side, so the member table and the file image go too, and
// the file must be opened again before any further reading.
int scpr_cat_cleanup(td *t) {
  scpr_state *s = ss(t);
  if (!s) return 3;
  s->objects.clear();
  return close_scpr(t);
}

// Results are appended to both vectors without clearing them, and a failure leaves what was read
// so far. The object must come from the file now open, as its position and counts drive the
// reading.
int scpr_cat_get_items_labels_from_entry_by_index(td *t, const cport_object &o, std::vector<cport_range> *ranges,
                                                  std::vector<cport_label> *labels, int *count) {
  if (count) *count = 0;
  scpr_state *s = ss(t);
  if (!s) return 3;
  scpr_cat_reset_internal_buffer(t, o.pos);
  int block = s->wide ? 240 : 160;
  std::vector<unsigned char> fh(static_cast<size_t>(block)), r(160);
  if (!get(s, fh.data(), fh.size())) return 4;
  if (memcmp(fh.data(), "SPAN CONTROL 3", 14) != 0) return 63;
  for (int k = 0; k < o.nranges; k++) {
    if (!get(s, r.data(), 160)) return 4;
    if (memcmp(r.data(), "SPAN CONTROL 4", 14) != 0) return 64;
    cport_range cr;
    cr.kind = be16(r.data() + 80);
    cr.flags = be16(r.data() + 82);
    if (cr.kind != 1 && cr.kind != 10 && cr.kind != 11) return 70;
    // The kind must agree with the object: 1 belongs to numeric formats, 10 and 11 to character
    // formats.
    if (o.chr && cr.kind == 1) return 71;
    if (!o.chr && cr.kind != 1) return 69;
    if (cr.kind == 1) {
      cr.label = static_cast<int>(be32(r.data() + 84));
      cnxptiee(r.data() + 88, 1, &cr.x_start, 0);
      cnxptiee(r.data() + 96, 1, &cr.x_end, 0);
    } else {
      cr.label = be16(r.data() + 84);
      cr.s_start = text(r.data() + 86, 16);
      // Kind 11 stores separate start and end texts; kind 10 is a single value, so its end repeats
      // its start.
      cr.s_end = cr.kind == 11 ? text(r.data() + 102, 16) : cr.s_start;
    }
    if (count && (cr.flags == 1 || cr.flags == 2 || cr.flags == 4 || cr.flags == 8)) ++*count;
    ranges->push_back(cr);
  }
  for (int k = 0; k < o.nlabels; k++) {
    if (!get(s, r.data(), 160)) return 4;
    if (memcmp(r.data(), "SPAN CONTROL 5", 14) != 0) return 65;
    cport_label l;
    l.number = be16(r.data() + 80);
    // The text begins at byte 84 of a 160-byte record, so 76 is all that can follow; a larger
    // stored length is cut to that.
    int n = std::min(be16(r.data() + 82), 76);
    l.text.assign(reinterpret_cast<const char *>(r.data() + 84), static_cast<size_t>(n));
    labels->push_back(l);
  }
  return 0;
}

}  // namespace dcv
