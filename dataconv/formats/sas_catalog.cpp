// SAS format catalogs (sas7bcat), read whole into memory: the directory of
// entries (on page 1, or on the pages page 1 lists), each entry's XLSR
// record, its chain of blocks assembled into one buffer, and the range and
// label records of the format entries.  The module has its own small status
// codes; every offset and length taken from the file is checked against the
// file image or the assembled buffer, and what does not fit is damage.
#include "sas_catalog.h"

#include <sys/stat.h>

#include <cstdio>

namespace dcv {

namespace {

// Attributes of the entry types: numeric format 1, character format 4.
int ab_attribute(int type) {
  // Known types each get a bit of their own, so callers can OR several into one filter: 1 | 4 = 5
  // selects numeric and character formats together. An unlisted type gets 255, which overlaps any
  // filter built from these bits.
  switch (type) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 2;
    case 11: return 4;
    case 20: return 8;
    case 30: return 16;
    default: return 255;
  }
}

// Thrown by the parsing helpers with a module status code. Each exported function that parses
// catches it and returns the code, so it must not be thrown outside those try blocks.
struct cfail {
  int code;
};

// Reads little-endian whatever the host's byte order. The caller passes the status code to raise
// when the four bytes don't fit, so the same helper reports 13 for the directory, 14 for blocks
// and 6 or 23 for records.
uint32_t u32(const std::vector<unsigned char> &b, int64_t at, int code) {
  if (at < 0 || at + 4 > static_cast<int64_t>(b.size())) throw cfail{code};
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
int u16(const std::vector<unsigned char> &b, int64_t at, int code) {
  if (at < 0 || at + 2 > static_cast<int64_t>(b.size())) throw cfail{code};
  return b[at] | b[at + 1] << 8;
}

// Pages count from 1 and follow a 1024-byte file header, while page 0 means the header itself.
// With a page size of 4096, page 3 starts at 1024 + 2 * 4096 = 9216.
int64_t page_pos(const sas_catalog *c, int64_t page) { return page == 0 ? 0 : 1024 + (page - 1) * c->psize; }

void status(void (*cb)(const char *, int), const char *text) {
  if (cb) cb(text, 0);
}

// Collects the directory page numbers first, then reads the 52-byte entries of each page in turn.
// The order matters, because entry indexes handed to callers are positions in this list.
void read_directory(sas_catalog *c) {
  const auto &f = c->image;
  int64_t p1 = page_pos(c, 1);
  int a = u16(f, p1 + 22, 13);
  std::vector<int64_t> pages;
  // The marker shows that page 1 holds directory entries itself; otherwise page 1 is an index of
  // directory pages.
  if (p1 + a + 28 + 7 <= static_cast<int64_t>(f.size()) && memcmp(f.data() + p1 + a + 28, "SYSRESR", 7) == 0) {
    pages.push_back(1);
  } else {
    int n = u16(f, p1 + 20, 13);
    if (n < 1 || n > c->npages) throw cfail{13};
    std::vector<int> offs;
    for (int i = 0; i < n - 1; i++) offs.push_back(u16(f, p1 + 28 + 2 * i, 13));
    // The index has n - 1 offsets, each pointing just past a page number, and they are taken last
    // to first. The nth number sits at the end of page 1. With n = 3 the order is the second
    // offset's page, the first offset's page, then the one at the page end.
    for (int i = static_cast<int>(offs.size()) - 1; i >= 0; i--) pages.push_back(u16(f, p1 + offs[i] - 4, 13));
    pages.push_back(u16(f, p1 + c->psize - 4, 13));
  }
  for (int64_t pg : pages) {
    if (pg < 1 || pg > c->npages) throw cfail{13};
    int64_t base = page_pos(c, pg);
    int cnt = u16(f, base + 20, 13), off = u16(f, base + 22, 13);
    for (int j = 0; j < cnt; j++) {
      int64_t e = base + off + 28 + 52 * int64_t(j);
      if (e + 52 > base + c->psize || e + 52 > static_cast<int64_t>(f.size())) throw cfail{13};
      cat_entry ce;
      int nl = f[e + 47];
      // The name field runs from byte 8 to byte 39, right before the page number at byte 40, so a
      // longer length would run into the other fields.
      if (nl > 32) throw cfail{13};
      ce.name.assign(reinterpret_cast<const char *>(f.data() + e + 8), static_cast<size_t>(nl));
      ce.xlsr_page = u32(f, e + 40, 13);
      ce.xlsr_off = u16(f, e + 44, 13);
      c->entries.push_back(ce);
    }
  }
}

// The XLSR record and the assembled chain of blocks of every entry.
void read_entries(sas_catalog *c) {
  const auto &f = c->image;
  int64_t size = static_cast<int64_t>(f.size());
  for (auto &e : c->entries) {
    if (e.xlsr_page > c->npages) throw cfail{14};
    int64_t x = page_pos(c, e.xlsr_page) + e.xlsr_off;
    // The XLSR record gives the page and offset of the entry's first block; its description is a
    // length at byte 170 followed by the text.
    int64_t bpage = u32(f, x + 4, 14), boff = u32(f, x + 8, 14);
    int dl = u16(f, x + 170, 14);
    if (x + 172 + dl > size) throw cfail{14};
    e.description.assign(reinterpret_cast<const char *>(f.data() + x + 172), static_cast<size_t>(dl));
    if (bpage > c->npages) throw cfail{14};
    int64_t link = page_pos(c, bpage) + boff;
    if (link + 16 > size) throw cfail{14};
    // Only the first block's 16-byte header is kept; later blocks add just their payload. The
    // fixed offsets used on the buffer from here on therefore count from that first header.
    e.buf.assign(f.begin() + link, f.begin() + link + 16);
    int64_t links = 0;
    for (;;) {
      int64_t next_page = u32(f, link, 14), next_off = u16(f, link + 4, 14), len = u16(f, link + 6, 14);
      if (link + 16 + len > size) throw cfail{14};
      e.buf.insert(e.buf.end(), f.begin() + link + 16, f.begin() + link + 16 + len);
      // Two guards end a chain that loops back on itself: blocks with a payload soon outgrow the
      // file, and empty blocks, which never grow the buffer, run into the limit on links.
      if (static_cast<int64_t>(e.buf.size()) > size) throw cfail{5};
      if (++links > c->npages + 1) throw cfail{2};
      if (!next_page || !next_off) break;
      if (next_page > c->npages) throw cfail{14};
      link = page_pos(c, next_page) + next_off;
      if (link + 16 > size) throw cfail{14};
    }
    // The header's length described the first block alone, so for a joined chain it is replaced by
    // the low 16 bits of the buffer size, header included. fill_info reports this field as the
    // length.
    if (links > 1) {
      int64_t n = static_cast<int64_t>(e.buf.size());
      e.buf[6] = static_cast<unsigned char>(n), e.buf[7] = static_cast<unsigned char>(n >> 8);
    }
    // A buffer too short to hold a type gets -1, which no format lookup matches, instead of
    // failing the whole catalog.
    e.type = e.buf.size() >= 44 ? u16(e.buf, 42, 6) : -1;
  }
}

// Copies the range and label records of the format entries.
void disassemble(sas_catalog *c) {
  for (auto &e : c->entries) {
    if (e.type != 1 && e.type != 11) continue;
    const auto &b = e.buf;
    // The records lie back to back, all nr ranges first and then all nl labels, so a label's
    // number is its position after the last range.
    int64_t nr = u32(b, 54, 6), nl = u32(b, 58, 6);
    e.other = static_cast<int>(u32(b, 78, 6));
    e.several = (u32(b, 114, 6) & 0x10000) != 0;
    if (nr + nl == 0) continue;
    // Every record takes at least seven bytes, so a count larger than the buffer can't be genuine
    // and is refused before the loop.
    if (nr > static_cast<int64_t>(b.size()) || nl > static_cast<int64_t>(b.size())) throw cfail{6};
    int64_t at = int64_t(u32(b, 18, 6)) + 22;
    for (int64_t i = 0; i < nr + nl; i++) {
      // The stored length leaves out the first six bytes: a value of 20 means a 26-byte record,
      // which as a label has room for 16 characters of text after its 10-byte head.
      int c16 = u16(b, at + 2, 6);
      if (c16 == 0) throw cfail{6};
      int64_t len = c16 + 6;
      if (at + len > static_cast<int64_t>(b.size())) throw cfail{6};
      std::vector<unsigned char> rec(b.begin() + at, b.begin() + at + len);
      if (i < nr) {
        e.ranges.push_back(rec);
      } else {
        int tl = u16(rec, 8, 6);
        if (10 + tl > len) throw cfail{6};
        e.labels.emplace_back(reinterpret_cast<const char *>(rec.data() + 10), static_cast<size_t>(tl));
      }
      at += len;
    }
  }
}

// Trims the padding of a 16-byte text but keeps at least one character, so an all-blank value
// stays a single blank and differs from an empty one.
std::string rtrim16(const std::vector<unsigned char> &r, int at) {
  if (at + 16 > static_cast<int>(r.size())) throw cfail{23};
  std::string s(reinterpret_cast<const char *>(r.data() + at), 16);
  while (s.size() > 1 && s.back() == ' ') s.pop_back();
  return s;
}

// The start, end, flags and label numbers of one range record.
struct range_view {
  std::string start, end;
  int flags;
  std::vector<int64_t> label_nos;
};

// Decodes one range record on demand. Numeric bounds are returned as their raw eight bytes, which
// may include zero bytes, so use the string's size and not a terminator.
range_view view_range(const cat_entry &e, const std::vector<unsigned char> &r) {
  range_view v;
  int64_t L = u32(r, 2, 23);
  // Flag 0x10 turns the field that normally holds the single label number into a count of numbers
  // stored elsewhere in the record. That is accepted only if the entry itself is marked as
  // allowing several labels per range (22 otherwise), and a count of zero gives 21.
  auto labels_at = [&](int count_at, int64_t from) {
    int64_t m = static_cast<int64_t>(u32(r, count_at, 23));
    if (m <= 0) throw cfail{21};
    if (!e.several) throw cfail{22};
    for (int64_t k = 0; k < m; k++) v.label_nos.push_back(u32(r, from + 4 * k, 23));
  };
  auto text = [&](int at, int len) {
    if (at < 0 || len < 0 || at + len > static_cast<int>(r.size())) throw cfail{23};
    return std::string(reinterpret_cast<const char *>(r.data() + at), static_cast<size_t>(len));
  };
  if (e.type == 1) {
    if (r.size() < 30) throw cfail{23};
    v.flags = r[7];
    v.start = text(14, 8);
    v.end = text(22, 8);
    if (v.flags & 0x10) labels_at(10, 46);
    else v.label_nos.push_back(u32(r, 10, 23));
    return v;
  }
  if (r.size() < 8) throw cfail{23};
  switch (r[6]) {
    // Kind 3 is a single value of variable length, so start and end are the same text.
    case 3: {
      if (r.size() < 15) throw cfail{23};
      v.flags = r[14];
      v.start = v.end = text(15, u16(r, 8, 23));
      if (v.flags & 0x10) {
        // The numbers fill the end of the record, which is L + 6 bytes long. With L = 50 and m = 3
        // they start at 56 - 12 = 44 and end exactly at 56.
        int64_t m = u32(r, 10, 23);
        labels_at(10, L + 6 - 4 * m);
      } else {
        v.label_nos.push_back(u32(r, 10, 23));
      }
      break;
    }
    // Kind 4 stores two texts of variable length back to back from byte 18, so the end's position
    // depends on the start's length.
    case 4: {
      v.flags = r[7];
      int sl = u16(r, 8, 23), el = u16(r, 10, 23);
      v.start = text(18, sl);
      v.end = text(18 + sl, el);
      if (v.flags & 0x10) {
        int64_t m = u32(r, 14, 23);
        labels_at(14, L + 6 - 4 * m);
      } else {
        v.label_nos.push_back(u32(r, 14, 23));
      }
      break;
    }
    // Kinds 10 and 11 use fixed 16-byte texts, one or two of them. A list of label numbers follows
    // directly after the last text, at byte 30 or 46.
    case 10:
    case 11:
      v.flags = r[7];
      v.start = rtrim16(r, 14);
      v.end = r[6] == 11 ? rtrim16(r, 30) : v.start;
      if (v.flags & 0x10) labels_at(10, r[6] == 11 ? 46 : 30);
      else v.label_nos.push_back(u32(r, 10, 23));
      break;
    default:
      throw cfail{23};
  }
  return v;
}

// A range is left out only when it shares exactly one of the five low bits with the mask. Flags
// 0x11 are skipped by mask 0x01 but not by mask 0x11, where two bits coincide.
bool skipped(int flags, int mask) {
  int g = flags & mask;
  return g == 0x01 || g == 0x02 || g == 0x04 || g == 0x08 || g == 0x10;
}

}  // namespace

// *out must be null on entry. From the point where the catalog is allocated, *out is set even if a
// later step fails, so the caller has to release it with sas_clean_catalog_storage after an error
// as well.
int sas_read_and_process_catalog(const char *path, sas_catalog **out, void (*cb)(const char *, int)) {
  if (!out || *out) return 27;
  if (!path || !*path) return 9;
  FILE *fp = fopen(path, "rb");
  if (!fp) return 10;
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || st.st_size <= 0) {
    fclose(fp);
    return 11;
  }
  auto *c = new (std::nothrow) sas_catalog();
  if (!c) {
    fclose(fp);
    return 1;
  }
  *out = c;
  c->image.resize(static_cast<size_t>(st.st_size));
  size_t got = fread(c->image.data(), 1, c->image.size(), fp);
  fclose(fp);
  if (got != c->image.size()) {
    status(cb, "\t<STATUS>:: SAS catalog reading was failed");
    return 12;
  }
  try {
    c->psize = u32(c->image, 200, 12);
    // The lower bound on the page size also keeps the division below from dividing by zero. A
    // partial page at the end of the file isn't counted.
    if (c->psize < 64 || c->image.size() < 1024) throw cfail{12};
    c->npages = (static_cast<int64_t>(c->image.size()) - 1024) / c->psize;
    status(cb, "\t<STATUS>:: SAS catalog was read sucessfully");
    status(cb, "\t<STATUS>:: SAS catalog file header was processed sucessfully");
    read_directory(c);
    status(cb, "\t<STATUS>:: SAS catalog XLCH table was parsed sucessfully");
    read_entries(c);
    status(cb, "\t<STATUS>:: SAS catalog entries were parsed sucessfully");
    disassemble(c);
    status(cb, "\t<STATUS>:: SAS catalog entries were disassembled sucessfully");
  } catch (const cfail &f) {
    return f.code;
  }
  return 0;
}

// Entry 0 is left out here and in every lookup, so valid indexes run from 1 to this count and 0
// can stand for "not found".
int sas_get_all_entries_num(const sas_catalog *c) {
  return c && !c->entries.empty() ? static_cast<int>(c->entries.size()) - 1 : 0;
}

int sas_get_entry_info_by_name(sas_catalog *c, const char *name, int *index) {
  if (index) *index = 0;
  if (!c || !name) return 9;
  // A leading $ selects character formats and isn't part of the stored name: "$SEX" looks for SEX
  // with type 11, "SEX" for type 1. The comparison is case-sensitive and the first match wins.
  bool chr = name[0] == '$';
  std::string want = chr ? name + 1 : name;
  for (size_t i = 1; i < c->entries.size(); i++) {
    const cat_entry &e = c->entries[i];
    if (e.type != (chr ? 11 : 1) || e.name != want) continue;
    if (index) *index = static_cast<int>(i);
    return 0;
  }
  return 28;
}

int sas_get_entry_info_by_name_ex(td *t, sas_catalog *c, const char *name, int *index, dict_var *v) {
  int i;
  int r = sas_get_entry_info_by_name(c, name, &i);
  if (index) *index = i;
  if (r) return r;
  cat_entry &e = c->entries[static_cast<size_t>(i)];
  // Variables using the same format are numbered 1, 2, 3 in call order and chained through
  // vl_next. The catalog keeps a pointer to the last one and writes to it on the next call, so
  // that variable must still exist then.
  if (v) {
    v->vlab_name = Pool_strdup(t, name);
    v->vl_share_no = ++e.uses;
    if (e.last_var) e.last_var->vl_next = v;
    e.last_var = v;
  }
  return 0;
}

int sas_get_num_items_from_entry_by_index(sas_catalog *c, int index, int mask, int *count) {
  if (!c || index < 1 || index >= static_cast<int>(c->entries.size())) return 25;
  cat_entry &e = c->entries[static_cast<size_t>(index)];
  if (e.type == 3 || e.type == 20 || e.type == 30) return 20;
  if (e.type != 1 && e.type != 11) return 19;
  int n = 0;
  bool any_skipped = false;
  try {
    for (auto &r : e.ranges) {
      range_view v = view_range(e, r);
      if (skipped(v.flags, mask)) {
        any_skipped = true;
        continue;
      }
      // A range with several labels counts once per label, matching the items that the label call
      // produces.
      n += static_cast<int>(v.label_nos.size());
    }
  } catch (const cfail &f) {
    return f.code;
  }
  bool other = e.other && !(mask & 0x20);
  n += other ? 1 : 0;
  if (count) *count = n;
  // 17 means the format has nothing to list at all. If the mask merely filtered everything out,
  // the result is 0 with a count of zero.
  if (n == 0 && !e.other && !any_skipped) return 17;
  if (n) e.n_items = n;
  return 0;
}

int sas_get_items_labels_from_entry_by_index(sas_catalog *c, int index, int mask, int capacity,
                                             std::vector<cat_item> *items) {
  if (!c || index < 1 || index >= static_cast<int>(c->entries.size())) return 25;
  cat_entry &e = c->entries[static_cast<size_t>(index)];
  // The capacity must cover the last non-zero count taken for this entry, even if that count used
  // a different mask.
  if (capacity <= 0 || capacity < e.n_items) return 26;
  items->clear();
  auto label = [&](int64_t no) -> const std::string & {
    if (no < 0 || no >= static_cast<int64_t>(e.labels.size())) throw cfail{24};
    return e.labels[static_cast<size_t>(no)];
  };
  try {
    if (e.other && !(mask & 0x20)) {
      cat_item it;
      it.flags = 0x20;
      // The number for "other" counts from 1, with 0 meaning none, while the label numbers in
      // range records count from 0. This item comes first and has no start or end.
      it.label = label(e.other - 1);
      it.attribute = ab_attribute(e.type);
      it.name = e.name;
      items->push_back(it);
    }
    for (auto &r : e.ranges) {
      range_view v = view_range(e, r);
      if (skipped(v.flags, mask)) continue;
      for (int64_t no : v.label_nos) {
        // A full list ends the call with success, so reaching the capacity isn't reported.
        if (static_cast<int>(items->size()) >= capacity) return 0;
        cat_item it;
        it.start = v.start;
        it.end = v.end;
        it.flags = v.flags;
        it.label = label(no);
        it.attribute = ab_attribute(e.type);
        it.name = e.name;
        items->push_back(it);
      }
    }
  } catch (const cfail &f) {
    return f.code;
  }
  return 0;
}

namespace {
double le_double(const std::vector<unsigned char> &b, int64_t at, int code) {
  if (at < 0 || at + 8 > static_cast<int64_t>(b.size())) throw cfail{code};
  uint64_t u = 0;
  for (int i = 7; i >= 0; i--) u = u << 8 | b[static_cast<size_t>(at + i)];
  double d;
  memcpy(&d, &u, 8);
  return d;
}

// Reads up to byte 117 of the assembled buffer, so a shorter entry fails with 23 and may leave
// info partly filled.
void fill_info(const cat_entry &e, cat_entry_info *info) {
  *info = cat_entry_info();
  const auto &b = e.buf;
  info->length = u16(b, 6, 23);
  info->value34 = le_double(b, 34, 23);
  info->value62 = le_double(b, 62, 23);
  for (int k = 0; k < 4; k++) info->numbers[k] = u16(b, 44 + 2 * k, 23);
  const int f104 = u16(b, 104, 23);
  const uint32_t f114 = u32(b, 114, 23);
  info->flags = (f114 & 0x10000 ? 1 : 0) | (f104 & 0x100 ? 2 : 0) | (f104 & 0x001 ? 4 : 0);
  info->attribute = ab_attribute(e.type);
  info->description = e.description;
  info->name = e.name;
}
}  // namespace

int sas_get_entry_info_by_name(sas_catalog *c, const char *name, cat_entry_info *info, int *index) {
  if (index) *index = 0;
  if (!info) return 9;
  int i;
  int r = sas_get_entry_info_by_name(c, name, &i);
  if (r) return r;
  if (index) *index = i;
  try {
    fill_info(c->entries[static_cast<size_t>(i)], info);
  } catch (const cfail &f) {
    return f.code;
  }
  return 0;
}

int sas_get_entry_info_by_index(sas_catalog *c, int index, cat_entry_info *info) {
  if (!c || index < 1 || index >= static_cast<int>(c->entries.size())) return 25;
  if (!info) return 9;
  try {
    fill_info(c->entries[static_cast<size_t>(index)], info);
  } catch (const cfail &f) {
    return f.code;
  }
  return 0;
}

int sas_get_num_items_from_entry_by_name(sas_catalog *c, const char *name, int mask, int *count) {
  int i;
  int r = sas_get_entry_info_by_name(c, name, &i);
  return r ? r : sas_get_num_items_from_entry_by_index(c, i, mask, count);
}

int sas_get_items_labels_from_entry_by_name(sas_catalog *c, const char *name, int mask, int capacity,
                                            std::vector<cat_item> *items) {
  int i;
  int r = sas_get_entry_info_by_name(c, name, &i);
  return r ? r : sas_get_items_labels_from_entry_by_index(c, i, mask, capacity, items);
}

// Attributes of 0 accept every type. The exclude bits are numbered like the flags in fill_info: 1
// drops entries allowing several labels per range. On failure the count stays 0, but the list may
// already hold indexes.
int sas_get_num_filt_entries(sas_catalog *c, int attributes, int exclude, int *count, std::vector<int> *list) {
  if (count) *count = 0;
  if (list) list->clear();
  if (!c) return 9;
  int n = 0;
  try {
    for (size_t i = 1; i < c->entries.size(); i++) {
      const cat_entry &e = c->entries[i];
      const int a = ab_attribute(e.type);
      if (attributes && !(a & attributes)) continue;
      const int f104 = u16(e.buf, 104, 23);
      const uint32_t f114 = u32(e.buf, 114, 23);
      if ((exclude & 2) && (f104 & 0x100)) continue;
      if ((exclude & 4) && (f104 & 0x001)) continue;
      if ((exclude & 1) && (f114 & 0x10000)) continue;
      ++n;
      if (list) list->push_back(static_cast<int>(i));
    }
  } catch (const cfail &f) {
    return f.code;
  }
  if (count) *count = n;
  return 0;
}

int sas_get_file_info(const sas_catalog *c, cat_file_info *info) {
  if (!c || c->image.size() < 1024 || !info) return 9;
  const auto &h = c->image;
  *info = cat_file_info();
  memcpy(info->head84, h.data() + 84, 8);
  for (int k = 0; k < 8; k++) {
    uint64_t u = 0;
    for (int i = 7; i >= 0; i--) u = u << 8 | h[static_cast<size_t>(92 + 8 * k + i)];
    info->values92[k] = u;
  }
  info->value156 = u32(h, 156, 9);
  info->value160 = u16(h, 160, 9);
  info->value162 = u16(h, 162, 9);
  info->created = le_double(h, 164, 9);
  info->modified = le_double(h, 172, 9);
  memcpy(info->bytes216, h.data() + 216, 8);
  memcpy(info->bytes224, h.data() + 224, 8);
  // 18 only says that one of the two times is zero; info is completely filled either way.
  return info->created == 0 || info->modified == 0 ? 18 : 0;
}

// The catalog is freed even when 16 is returned for one with no usable entries, so the pointer
// must not be used again whatever the result.
int sas_clean_catalog_storage(sas_catalog *c) {
  if (!c) return 16;
  bool empty = c->entries.size() <= 1;
  delete c;
  return empty ? 16 : 0;
}

}  // namespace dcv
