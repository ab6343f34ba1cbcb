// OSIRIS data sets, code 36, read only: the dictionary is a file of 80-byte
// card images in EBCDIC with binary fields ("T" records describe variables,
// "C" and "L" records give value labels); the data file beside it holds
// fixed-width records in EBCDIC or ASCII.  Every column and width from the
// dictionary is checked before a record is cut by it.
#include <cctype>
#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

// EBCDIC to ASCII, the table of the POSIX dd conversion "ascii".
const unsigned char e2a[256] = {
    0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x9D, 0x85, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x0A, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,
    0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,
    0x20, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xD5, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
    0x26, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0x7E,
    0x2D, 0x2F, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xCB, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0xC3, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
    0xCA, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x5E, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0,
    0xD1, 0xE5, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xD2, 0xD3, 0xD4, 0x5B, 0xD6, 0xD7,
    0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0x5D, 0xE6, 0xE7,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3,
    0x5C, 0x9F, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// Works in place, one byte for one byte, so lengths and column positions stay valid. The table has
// an entry for each byte value, and no index can fall outside it.
void to_ascii(unsigned char *buffer, int64_t n) {
  for (int64_t i = 0; i < n; i++) buffer[i] = e2a[buffer[i]];
}

namespace {

constexpr int OS_CARD = 80;
constexpr int OS_MAX_RESPONSES = 32;
// The error message in read_osiris_dict spells this number out, so the two must be changed
// together.
constexpr int64_t OS_MAX_RECORD = 1 << 20;
constexpr int OS_MAX_LABELS = 1024;

// reclen is datalen plus 0, 1 or 2 bytes of line end, as found in the first record. Fields are cut
// by datalen; reading advances by reclen.
struct os_state {
  int ascii;       // the data are ASCII (else EBCDIC)
  int64_t reclen;  // bytes of a record with its line end
  int64_t datalen; // bytes of the values
  unsigned char *record;
  const char *data_path;  // the data file beside the dictionary
};

os_state *state(td *t) { return static_cast<os_state *>(t->fp.fmt_state); }

// High byte first, whatever the host's order: 0x01 0x2C is 300.
unsigned be16(const unsigned char *p) { return static_cast<unsigned>(p[0] << 8 | p[1]); }

// Converts a copy, so the card stays as it was read. The conversion has to come before the
// trimming, because an EBCDIC blank is 0x40 and would not be recognized.
std::string text_of(const unsigned char *p, int n) {
  std::string s(reinterpret_cast<const char *>(p), static_cast<size_t>(n));
  to_ascii(reinterpret_cast<unsigned char *>(s.data()), n);
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  size_t lead = s.find_first_not_of(' ');
  return lead == std::string::npos ? "" : s.substr(lead);
}

// Tells an empty missing-value field from a real zero, since atof gives 0 for both.
bool has_digit(const std::string &s) {
  for (char c : s)
    if (isdigit(static_cast<unsigned char>(c))) return true;
  return false;
}

struct label_entry {
  std::string code, text;
};

// Attaches the gathered labels to the variables of the latest T record.
void attach(td *t, dict_var *first, int count, std::vector<label_entry> &labels) {
  // Labels with no variable to take them are dropped here, so they cannot pass to the next T
  // record.
  if (labels.empty() || !first) {
    labels.clear();
    return;
  }
  dict_var *v = first;
  for (int k = 0; k < count && v; k++, v = v->next) {
    // Each response variable gets its own table. Character variables keep the code as text; for
    // the others it becomes a number.
    auto *tab = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * labels.size(), 1, 36));
    for (size_t j = 0; j < labels.size(); j++) {
      tab[j].text = Pool_strdup(t, labels[j].text.c_str());
      if (v->stype == 1) {
        tab[j].svalue = Pool_strdup(t, labels[j].code.c_str());
        tab[j].value_len = static_cast<int>(labels[j].code.size());
      } else {
        tab[j].value = atof(labels[j].code.c_str());
      }
    }
    v->vlabels = tab;
    v->n_vlabels = static_cast<uint16_t>(labels.size());
    t->fp.vlab_present = 1;
  }
  labels.clear();
}

// Only a regular file counts, so a directory with the wanted name is passed over.
bool exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string with_ext(const std::string &path, const char *ext) {
  size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
  std::string base = path;
  // A dot counts as an extension only after the last slash: "/a.b/study" becomes
  // "/a.b/study.data", while "/x/study.dict" becomes "/x/study.data".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  return base + ext;
}

}  // namespace

// n characters of a field as a number: converted from EBCDIC unless the data
// are ASCII; without a point, the implied decimals divide it.
double cnvt_ebcdic_numb(td *t, const unsigned char *text, int n, int decimals, int *digits) {
  os_state *s = state(t);
  std::string f(reinterpret_cast<const char *>(text), static_cast<size_t>(n));
  if (!s || !s->ascii) to_ascii(reinterpret_cast<unsigned char *>(f.data()), n);
  *digits = 0;
  for (char c : f) *digits += isdigit(static_cast<unsigned char>(c)) ? 1 : 0;
  // The digit count goes back to the caller because a result of 0 alone could be a blank field or
  // a true zero.
  if (*digits == 0) return 0;
  double v = dcv_atof(f.c_str());
  // With two decimals, "1234" gives 12.34, while "12.34" has its own point and is left alone.
  if (f.find('.') == std::string::npos && decimals) v /= std::pow(10.0, decimals);
  return v;
}

// Reads the dictionary cards, then replaces fp.in with the data file and studies its first record.
// A first card that does not open with the bytes 0, 0, 0, 1 returns -1 before the dictionary is
// touched.
int read_osiris_dict(td *t) {
  auto &fp = t->fp;
  auto *s = static_cast<os_state *>(Pool_alloc(t, sizeof(os_state), 1, 36));
  fp.fmt_state = s;
  unsigned char card[OS_CARD];
  if (io_read(fp.in, card, OS_CARD) != OS_CARD || card[0] || card[1] || card[2] || card[3] != 1) return -1;
  fp.dict = nullptr;
  fp.n_alloc_vars = 0;
  dict_var *last = nullptr, *t_first = nullptr;
  int t_count = 0, t_number = 0;
  bool after_l = false;
  int64_t reclen = 0;
  std::vector<label_entry> labels;
  while (io_read(fp.in, card, OS_CARD) == OS_CARD) {
    char type = static_cast<char>(e2a[card[0]]);
    // A K card directly after an L card, or after another such K card, continues the labels.
    // Elsewhere it is ignored.
    if (type == 'K' && after_l) type = 'L';
    after_l = type == 'L';
    if (type == 'T') {
      // The labels gathered so far belong to the previous T record, so they must be attached
      // before t_first and t_count are replaced.
      attach(t, t_first, t_count, labels);
      t_number++;
      bool character = card[4] == 1;
      bool multiple = card[5] != 0;
      std::string label = text_of(card + 6, 23);
      int start = static_cast<int>(be16(card + 30));
      int width = static_cast<int>(be16(card + 32));
      int dec = card[34];
      int responses = static_cast<int>(be16(card + 35));
      if (responses > OS_MAX_RESPONSES) Put_err(t, "Internal error too many responses", nullptr);
      // Zero responses stay zero: no variable is made, t_first stays null, and label cards that
      // follow are skipped.
      if (!multiple && responses > 1) responses = 1;
      if (start < 1 || width < 1 || width > 255 || dec > 16)
        put_err_ext(t, "Invalid OSIRIS dictionary: variable %d has column %d and width %d", t_number, start, width);
      std::string miss1 = text_of(card + 40, 7), miss2 = text_of(card + 47, 7);
      t_first = nullptr;
      t_count = responses;
      for (int r = 0; r < responses; r++) {
        dict_var *v = add_new_var(t, last);
        last = v;
        if (!t_first) t_first = v;
        if (multiple) snprintf(v->name, sizeof v->name, "V%dR%d", t_number, r + 1);
        else snprintf(v->name, sizeof v->name, "V%d", t_number);
        v->name_len = static_cast<uint16_t>(strlen(v->name));
        // Columns count from 1 in the dictionary and from 0 here. Start 11 and width 2 put three
        // responses at 10, 12 and 14.
        v->in_pos = static_cast<uint32_t>(start - 1 + r * width);
        v->in_width = v->print_width = static_cast<uint16_t>(width);
        v->decimals = static_cast<int8_t>(dec);
        v->aux_pos = character ? 1 : 0;  // the character flag, for the record reader
        // Numbers with decimals get type 5; whole numbers get 2, 3 or 4 by field width, the limits
        // being two and four characters.
        v->stype = character ? 1 : dec ? 5 : width <= 2 ? 2 : width <= 4 ? 3 : 4;
        v->selected = 1;
        if (!label.empty()) v->label = Pool_strdup(t, label.c_str());
        if (!character && has_digit(miss1)) {
          v->miss_kind[0] = 1;
          v->miss_val[0] = atof(miss1.c_str());
        }
        if (!character && has_digit(miss2)) {
          double x = atof(miss2.c_str());
          // The second missing code is a bound, not a single value: 98 makes 98 and above missing,
          // -1 makes -1 and below missing.
          v->miss_kind[1] = x > 0 ? 2 : 3;
          v->miss_val[1] = x;
        }
        reclen = std::max<int64_t>(reclen, v->in_pos + width);
        if (reclen > OS_MAX_RECORD) Put_err(t, "Invalid OSIRIS dictionary: records longer than %s bytes", "1048576");
      }
    } else if (type == 'C' && t_first) {
      if (labels.size() >= OS_MAX_LABELS) continue;
      int w = std::min<int>(t_first->in_width, 15);
      // The code is right-justified against byte 15 of the card: a width of 2 takes bytes 13 and
      // 14. The cap of 15 keeps the start inside the card.
      labels.push_back({text_of(card + 15 - w, w), text_of(card + 15, 55)});
      if (labels.back().code.empty() || labels.back().text.empty()) labels.pop_back();
    } else if (type == 'L' && t_first) {
      // Four entries of 14 bytes start at byte 12, each with 3 bytes of code and 8 of text.
      // Entries lacking either part are left out.
      for (int e = 0; e < 4 && labels.size() < OS_MAX_LABELS - 4; e++) {
        const unsigned char *p = card + 12 + 14 * e;
        label_entry le{text_of(p, 3), text_of(p + 3, 8)};
        if (!le.code.empty() && !le.text.empty()) labels.push_back(le);
      }
    }
  }
  // No T record follows the last variable to trigger this, so its labels are attached here.
  attach(t, t_first, t_count, labels);
  if (!fp.dict) Put_err(t, "The OSIRIS dictionary describes no variables", nullptr);
  if (opt_int(t, 87)) map_user_miss_to_extended(t);
  fp.n_vars = n_dict(t);
  // the data file beside the dictionary
  std::string data = with_ext(t->in_path, ".data");
  if (!exists(data)) data = with_ext(t->in_path, ".dat");
  io_stream *in = io_std_open(t, data.c_str(), "rb", 32767);
  if (!in) put_err_ext(t, "Cannot open data file: %s", data.c_str());
  // The dictionary is closed only once the data file is open; from here on fp.in is the data file.
  io_close(fp.in);
  fp.in = in;
  s->data_path = Pool_strdup(t, data.c_str());
  s->datalen = s->reclen = reclen;
  // The spare bytes leave room for the two read past the values when looking for a line end.
  s->record = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(reclen) + 8, 1, -1));
  // sense the character code and the line ends from the first record
  int64_t got = io_read(fp.in, s->record, reclen + 2);
  // Only a numeric field can show the character code, since its first byte should be a digit or a
  // blank. ASCII digits are 0x30 to 0x39, EBCDIC ones 0xF0 to 0xF9. With no numeric variable the
  // data are taken as EBCDIC.
  dict_var *num = fp.dict;
  while (num && num->aux_pos) num = num->next;
  if (num && got > num->in_pos) {
    unsigned char c = s->record[num->in_pos];
    s->ascii = isdigit(c) || c == ' ';  // an ASCII blank is no EBCDIC character
  }
  if (got > reclen && s->record[reclen] == '\n') s->reclen = reclen + 1;
  else if (got > reclen + 1 && s->record[reclen + 1] == '\n') s->reclen = reclen + 2;
  // The probe used up the first record and may have met the end of a small file, so the position
  // and the error state are both reset.
  io_seek(fp.in, 0, SEEK_SET);
  fp.in->error = 0;
  fp.saved_pos = 0;
  return fp.n_vars;
}

// Reads one record and cuts it into the slots of the selected variables. It returns -1 at the end
// of the data.
int read_osiris_data(td *t) {
  auto &fp = t->fp;
  os_state *s = state(t);
  if (!s) return -1;
  int64_t got = io_read(fp.in, s->record, s->reclen);
  // the last record may lack its line end; one with only some of its
  // columns is a file cut short (a stray line end or end mark is no record)
  if (got < s->datalen) {
    for (int64_t i = 0; i < got; i++) {
      const unsigned char c = s->record[i];
      if (c != '\r' && c != '\n' && c != 0x1A) return record_cut(t, "OSIRIS data", s->data_path);
    }
    return -1;
  }
  int o4 = opt_int(t, 4), o87 = opt_int(t, 87);
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const unsigned char *f = s->record + v->in_pos;
    char *slot = fp.rec + v->offset;
    v->miss = 0;
    if (v->aux_pos) {
      // Cut to leave a byte for the closing zero. The conversion is done in the slot, so the
      // record buffer keeps its original bytes.
      int n = std::min<int>(v->in_width, v->slot_width ? v->slot_width - 1 : 0);
      memcpy(slot, f, static_cast<size_t>(n));
      if (!s->ascii) to_ascii(reinterpret_cast<unsigned char *>(slot), n);
      while (n > 0 && slot[n - 1] == ' ') n--;
      slot[n] = 0;
      continue;
    }
    int digits;
    double x = cnvt_ebcdic_numb(t, f, v->in_width, v->decimals, &digits);
    if (digits == 0) {
      v->miss = 1;
      continue;
    }
    int hit = -1;
    // Option 4 up to 1 applies both missing codes, 2 applies neither, and anything higher applies
    // only the second. An exact match with the first code is tried before the bound.
    if (o4 <= 1 && v->miss_kind[0] == 1 && x == v->miss_val[0]) hit = 0;
    else if (o4 != 2 && v->miss_kind[1] == 2 && x >= v->miss_val[1]) hit = 1;
    else if (o4 != 2 && v->miss_kind[1] == 3 && x <= v->miss_val[1]) hit = 1;  // option 4 = 2: none
    if (hit >= 0) {
      // With option 87 on, a code assigned to the matching rule is stored in place of the plain 1.
      // The value itself is not copied to the slot.
      v->miss = static_cast<uint16_t>(o87 && v->miss_code[hit] ? v->miss_code[hit] : 1);
      continue;
    }
    memcpy(slot, &x, 8);
  }
  return 0;
}

}  // namespace dcv
