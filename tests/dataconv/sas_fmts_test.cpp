// SAS format catalogs built here from their layout, and SAS user formats
// attached as value labels from catalogs, list files and control data sets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "dcv.h"
#include "formats/sas_catalog.h"

using namespace dcv;

namespace {

using bytes = std::vector<unsigned char>;

struct tmpdir {
  std::string dir;
  tmpdir() {
    char d[] = "/tmp/dcvfmtXXXXXX";
    EXPECT_TRUE(mkdtemp(d));
    dir = d;
  }
  ~tmpdir() { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }
  std::string operator/(const std::string &f) const { return dir + "/" + f; }
};

void le(bytes &b, size_t at, uint64_t v, int n) {
  if (b.size() < at + n) b.resize(at + n);
  for (int i = 0; i < n; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A numeric key as a catalog stores it: positive values negated, negative
// ones complemented, then big-endian.
std::string key(double v) {
  uint64_t bits;
  double x = v > 0 ? -v : v;
  memcpy(&bits, &x, 8);
  if (v < 0) bits = ~bits;
  std::string s(8, 0);
  for (int i = 0; i < 8; i++) s[i] = static_cast<char>(bits >> (8 * (7 - i)));
  return s;
}

struct range { std::string start, end; int label, flags; };
struct entry {
  std::string name;
  int type;  // 1 numeric, 11 character
  std::vector<range> ranges;
  std::vector<std::string> labels;
  int other = 0;
  int links = 1;  // blocks the entry is stored in
  int flags104 = 0, flags114 = 0;
};

constexpr int P = 1024;

// A catalog: page 1 the directory (first entry SYSRESR), or with `indexed`
// an index of two directory pages (3 and 4); page 2 the XLSR records; then
// each entry's blocks on pages of their own.
std::string catalog(const std::vector<entry> &entries, bool indexed = false, double created = 0) {
  std::vector<bytes> pages(indexed ? 4 : 2, bytes(P, 0));
  std::vector<bytes> dir_entries(1, bytes(52, 0));
  memcpy(dir_entries[0].data(), "SYSRESR", 7);
  // Its XLSR record on page 2 after the others' (the file header holds the
  // time stamps where a record at the file's start would have its length).
  le(dir_entries[0], 40, 2, 4);
  le(dir_entries[0], 44, 200 * entries.size(), 2);
  for (size_t j = 0; j < entries.size(); j++) {
    const entry &e = entries[j];
    bytes de(52, 0);
    memcpy(de.data() + 8, e.name.data(), e.name.size());
    le(de, 40, 2, 4);
    le(de, 44, 200 * j, 2);
    de[47] = static_cast<unsigned char>(e.name.size());
    dir_entries.push_back(de);
    // The assembled buffer: 16 header bytes, fields, ranges, labels.
    bytes b(130, 0);
    le(b, 18, 130 - 22, 4);
    le(b, 42, e.type, 2);
    le(b, 54, e.ranges.size(), 4);
    le(b, 58, e.labels.size(), 4);
    le(b, 78, e.other, 4);
    le(b, 104, e.flags104, 2);
    le(b, 114, e.flags114, 4);
    le(b, 44, 7, 2);  // one of the four numbers passed on
    for (auto &r : e.ranges) {
      bytes rec(e.type == 1 ? 32 : 30, 0);
      le(rec, 2, rec.size() - 6, 2);
      rec[7] = static_cast<unsigned char>(r.flags);
      le(rec, 10, r.label, 4);
      if (e.type == 1) {
        std::string s = key(std::stod(r.start)), t = key(std::stod(r.end));
        memcpy(rec.data() + 14, s.data(), 8), memcpy(rec.data() + 22, t.data(), 8);
      } else {
        rec[6] = 10;
        std::string s = r.start;
        s.resize(16, ' ');
        memcpy(rec.data() + 14, s.data(), 16);
      }
      b.insert(b.end(), rec.begin(), rec.end());
    }
    for (auto &l : e.labels) {
      bytes rec(10, 0);
      le(rec, 2, 4 + l.size(), 2);
      le(rec, 8, l.size(), 2);
      rec.insert(rec.end(), l.begin(), l.end());
      b.insert(b.end(), rec.begin(), rec.end());
    }
    // The data after the header, cut into links on pages of their own.
    bytes data(b.begin() + 16, b.end());
    size_t chunk = (data.size() + e.links - 1) / e.links;
    size_t first_page = pages.size() + 1;
    for (int k = 0; k < e.links; k++) {
      bytes pg(P, 0);
      size_t from = std::min(data.size(), k * chunk), to = std::min(data.size(), from + chunk);
      bool last = k + 1 == e.links;
      le(pg, 8, last ? 0 : first_page + k + 1, 4);
      le(pg, 12, last ? 0 : 8, 2);
      le(pg, 14, to - from, 2);
      pg.insert(pg.begin() + 24, data.begin() + from, data.begin() + to);
      pg.resize(P);
      pages.push_back(pg);
    }
    bytes &x = pages[1];
    le(x, 200 * j + 4, first_page, 4);
    le(x, 200 * j + 8, 8, 4);
    le(x, 200 * j + 170, 0, 2);
  }
  // The directory pages: their entry counts, offsets 0 and the entries.
  auto fill_dir = [&](size_t page, size_t from, size_t to) {
    le(pages[page], 20, to - from, 2);
    le(pages[page], 22, 0, 2);
    for (size_t j = from; j < to; j++) memcpy(pages[page].data() + 28 + 52 * (j - from), dir_entries[j].data(), 52);
  };
  if (!indexed) {
    fill_dir(0, 0, dir_entries.size());
  } else {
    fill_dir(2, 0, 2);
    fill_dir(3, 2, dir_entries.size());
    le(pages[0], 20, 2, 2);
    le(pages[0], 28, 100, 2);  // one offset: the first directory page's number is at 96
    le(pages[0], 96, 3, 2);
    le(pages[0], P - 4, 4, 2);
  }
  bytes f(1024, 0);
  le(f, 200, P, 4);
  le(f, 204, pages.size(), 4);
  if (created != 0) {
    uint64_t u;
    memcpy(&u, &created, 8);
    le(f, 164, u, 8);
    double later = created + 60;
    memcpy(&u, &later, 8);
    le(f, 172, u, 8);
  }
  for (auto &p : pages) f.insert(f.end(), p.begin(), p.end());
  return std::string(f.begin(), f.end());
}

const std::vector<entry> sample = {
    {"SEXF", 1, {{"1", "1", 0, 0}}, {"numeric sexf"}},
    {"SEXF", 11, {{"M", "M", 0, 0}, {"F", "F", 1, 0}}, {"male", "female", "other"}, 3},
    {"AGEF", 1, {{"1", "1", 0, 0}, {"1", "5", 1, 0}, {"2", "2", 2, 0}, {"-3", "-3", 3, 0x08}, {"-2.5", "-2.5", 4, 0x09}},
     {"one", "one to five", "two", "minus three", "it's negative"}, 0, 3},
};

TEST(SasCatalog, DirectoryItemsAndLookups) {
  tmpdir d;
  std::string p = d / "formats.sas7bcat";
  // The directory on page 1, and on two pages that page 1 lists.
  std::ofstream(p, std::ios::binary) << catalog(sample, true);
  sas_catalog *c = nullptr;
  ASSERT_EQ(sas_read_and_process_catalog(p.c_str(), &c, nullptr), 0);
  ASSERT_EQ(sas_get_all_entries_num(c), 3);
  EXPECT_EQ(c->entries[1].name, "SEXF");
  EXPECT_EQ(c->entries[3].name, "AGEF");
  EXPECT_EQ(c->entries[3].labels.size(), 5u);
  sas_clean_catalog_storage(c);
  std::ofstream(p, std::ios::binary) << catalog(sample);
  c = nullptr;
  ASSERT_EQ(sas_read_and_process_catalog(p.c_str(), &c, nullptr), 0);
  EXPECT_EQ(sas_get_all_entries_num(c), 3);
  int i;
  EXPECT_EQ(sas_get_entry_info_by_name(c, "$SEXF", &i), 0);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(sas_get_entry_info_by_name(c, "SEXF", &i), 0);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(sas_get_entry_info_by_name(c, "sexf", &i), 28);
  EXPECT_EQ(sas_get_entry_info_by_name(c, "$AGEF", &i), 28);
  // The other values count with mask 0, not with 0x20.
  int n0, n20, n3f;
  EXPECT_EQ(sas_get_num_items_from_entry_by_index(c, 2, 0, &n0), 0);
  EXPECT_EQ(sas_get_num_items_from_entry_by_index(c, 2, 0x20, &n20), 0);
  EXPECT_EQ(n0, 3);
  EXPECT_EQ(n20, 2);
  // AGEF, stored in three blocks: the range flagged 0x08 is skipped under 0x3F, 0x09 is kept.
  EXPECT_EQ(sas_get_num_items_from_entry_by_index(c, 3, 0x3F, &n3f), 0);
  EXPECT_EQ(n3f, 4);
  EXPECT_EQ(c->entries[3].buf[6] | c->entries[3].buf[7] << 8, static_cast<int>(c->entries[3].buf.size()));
  std::vector<cat_item> items;
  EXPECT_EQ(sas_get_items_labels_from_entry_by_index(c, 3, 0x3F, n3f, &items), 0);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].label, "one to five");
  EXPECT_EQ(items[3].label, "it's negative");
  EXPECT_EQ(items[3].start, key(-2.5));
  EXPECT_EQ(sas_convert_double(-1.0), 1.0);
  // Entry numbers 0 and count are refused.
  for (int bad : {0, 4}) {
    EXPECT_EQ(sas_get_num_items_from_entry_by_index(c, bad, 0, &n0), 25);
    EXPECT_EQ(sas_get_items_labels_from_entry_by_index(c, bad, 0, 9, &items), 25);
  }
  sas_clean_catalog_storage(c);
  // A label number that names no label, and a record of length 0.
  std::vector<entry> broken = {{"X", 1, {{"1", "1", 5, 0}}, {"one"}}};
  std::ofstream(p, std::ios::binary) << catalog(broken);
  c = nullptr;
  ASSERT_EQ(sas_read_and_process_catalog(p.c_str(), &c, nullptr), 0);
  EXPECT_EQ(sas_get_num_items_from_entry_by_index(c, 1, 0x3F, &n0), 0);
  EXPECT_EQ(sas_get_items_labels_from_entry_by_index(c, 1, 0x3F, n0, &items), 24);
  sas_clean_catalog_storage(c);
  std::string f = catalog(sample);
  f.resize(f.size() - 3 * P + 20);  // the last entry's blocks cut off
  std::ofstream(p, std::ios::binary) << f;
  c = nullptr;
  EXPECT_NE(sas_read_and_process_catalog(p.c_str(), &c, nullptr), 0);
  sas_clean_catalog_storage(c);
}

// A SAS version 6 data set of numeric and string variables whose
// descriptors name the given formats.
struct col { const char *name; bool chr; const char *fmt; };
void v6_data(const std::string &path, const std::vector<col> &cols, const std::vector<std::vector<std::string>> &rows) {
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_InitUserDict(h, static_cast<int>(cols.size())), 0);
  for (size_t i = 0; i < cols.size(); i++)
    ASSERT_EQ(DCV_AddUserVar(h, static_cast<int>(i), cols[i].name, cols[i].chr ? 2 : 1, cols[i].chr ? 8 : 8, 0), 0);
  DCV_SelectAllVars(h);
  DCV_SetSasStyle(h, 1);
  ASSERT_EQ(DCV_OpenOutFile(h, 20, path.c_str()), 0);
  for (auto &r : rows) {
    for (size_t i = 0; i < cols.size(); i++) {
      if (cols[i].chr) DCV_SetVarString(h, static_cast<int>(i), r[i].c_str());
      else {
        double x = std::stod(r[i]);
        DCV_SetVarDouble(h, static_cast<int>(i), &x);
      }
    }
    ASSERT_EQ(DCV_WriteRecord(h), 0);
  }
  ASSERT_EQ(DCV_CloseFiles(h), 0);
  DCV_SetSasStyle(h, 0);
  DCV_CloseEnvironment(h);
  // The format names go into the descriptors (Windows style, one page).
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  for (size_t i = 0; i < cols.size(); i++) {
    std::string fmt = cols[i].fmt;
    fmt.resize(8, ' ');
    f.seekp(static_cast<std::streamoff>(256 + 8192 - 280 - 112 * (i + 1) + 72));
    f.write(fmt.data(), 8);
  }
}

// The value labels of each variable as "value=label" texts.
std::vector<std::string> labels_of(int h) {
  std::vector<std::string> out;
  for (dict_var *v = get_handle_to_td(h)->fp.dict; v; v = v->next) {
    std::string s = std::string(v->name) + ":";
    for (int i = 0; i < v->n_vlabels; i++) {
      char b[64];
      if (v->stype == 1) snprintf(b, sizeof b, "%s", v->vlabels[i].svalue);
      else snprintf(b, sizeof b, "%g", v->vlabels[i].value);
      s += std::string(" ") + b + "=" + v->vlabels[i].text;
    }
    out.push_back(s);
  }
  return out;
}

TEST(SasFormats, FromTheCatalogBesideTheInput) {
  tmpdir d;
  v6_data(d / "x.sd2", {{"SEX", true, "$SEXF"}, {"AGE", false, "AGEF"}, {"N", false, "BEST"}}, {{"M", "1", "0"}});
  std::ofstream(d / "formats.sas7bcat", std::ios::binary) << catalog(sample);
  int h = DCV_OpenEnvironment();
  DCV_SetOption(h, 2, 1, nullptr);
  ASSERT_EQ(DCV_OpenInputFile(h, 20, (d / "x.sd2").c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 3) << DCV_GetErrorMsg(h);
  EXPECT_EQ(labels_of(h), (std::vector<std::string>{"SEX: M=male F=female", "AGE: 1=one 2=two -2.5=it's negative", "N:"}));
  EXPECT_STREQ(get_handle_to_td(h)->fp.dict->vlab_name, "SEXF");
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
}

TEST(SasFormats, ListFileEntriesBesideTheListAndMissingOnes) {
  tmpdir d, lists;
  v6_data(d / "x.sd2", {{"SEX", true, "$SEXF"}}, {{"F"}});
  std::ofstream(lists / "formats.sas7bcat", std::ios::binary) << catalog(sample);
  std::ofstream(lists / "f.loc") << "nothere.sas7bcat\nformats.sas7bcat\n";
  int h = DCV_OpenEnvironment();
  DCV_SetOption(h, 2, 1, nullptr);
  DCV_SetOption(h, 3, 0, (lists / "f.loc").c_str());
  ASSERT_EQ(DCV_OpenInputFile(h, 20, (d / "x.sd2").c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 1) << DCV_GetErrorMsg(h);
  EXPECT_EQ(labels_of(h), (std::vector<std::string>{"SEX: M=male F=female"}));
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  // Without a catalog the dictionary request fails with the missing file named.
  int g = DCV_OpenEnvironment();
  DCV_SetOption(g, 2, 1, nullptr);
  ASSERT_EQ(DCV_OpenInputFile(g, 20, (d / "x.sd2").c_str()), 0);
  EXPECT_LT(DCV_ReadDict(g), 0);
  EXPECT_NE(std::string(DCV_GetErrorMsg(g)).find("Cannot open file: " + d.dir + "/formats.sas7bcat"), std::string::npos)
      << DCV_GetErrorMsg(g);
  DCV_CloseEnvironment(g);
}

TEST(SasFormats, FromAControlDataSet) {
  tmpdir d;
  v6_data(d / "x.sd2", {{"P", false, "A"}, {"Q", true, "$B"}}, {{"1", "x"}});
  const char *names[17] = {"FMTNAME", "START", "END", "LABEL", "MIN", "MAX", "DEFAULT", "LENGTH", "FUZZ",
                           "PREFIX", "MULT", "FILL", "NOEDIT", "TYPE", "SEXCL", "EEXCL", "HLO"};
  std::vector<col> cols;
  for (auto n : names) cols.push_back({n, true, ""});
  auto rec = [](const char *f, const char *s, const char *e, const char *l, const char *type) {
    std::vector<std::string> r(17, "");
    r[0] = f, r[1] = s, r[2] = e, r[3] = l, r[13] = type;
    return r;
  };
  v6_data(d / "sas_fmts.sd2", cols,
          {rec("A", "1", "1", "one", "N"), rec("A", "2", "2", "two", "N"), rec("A", "1", "2", "range", "N"),
           rec("B", "x", "x", "ex", "C")});
  int h = DCV_OpenEnvironment();
  DCV_SetOption(h, 2, 1, nullptr);
  DCV_SetOption(h, 3, 0, "");
  ASSERT_EQ(DCV_OpenInputFile(h, 20, (d / "x.sd2").c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 2) << DCV_GetErrorMsg(h);
  EXPECT_EQ(labels_of(h), (std::vector<std::string>{"P: 1=one 2=two", "Q: x=ex"}));
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
}

// The control data set as a SAS transport file: its member is chosen by
// name ("SAS_FMTS" by default); a file without that member is refused.
TEST(SasFormats, FromAControlDataSetInATransportFile) {
  tmpdir d;
  v6_data(d / "x.sd2", {{"P", false, "A"}}, {{"1"}});
  const char *names[17] = {"FMTNAME", "START", "END", "LABEL", "MIN", "MAX", "DEFAULT", "LENGTH", "FUZZ",
                           "PREFIX", "MULT", "FILL", "NOEDIT", "TYPE", "SEXCL", "EEXCL", "HLO"};
  // format name, start, end, label and type; the other columns empty
  const char *rows[3][5] = {{"A", "1", "1", "one", "N"}, {"A", "2", "2", "two", "N"}, {"B", "x", "x", "ex", "C"}};
  for (const char *file : {"sas_fmts.xpt", "other.xpt"}) {
    int w = DCV_OpenEnvironment();
    ASSERT_EQ(DCV_InitUserDict(w, 17), 0);
    for (int i = 0; i < 17; i++) ASSERT_EQ(DCV_AddUserVar(w, i, names[i], 2, 8, 0), 0);
    DCV_SelectAllVars(w);
    ASSERT_EQ(DCV_OpenOutFile(w, 12, (d / file).c_str()), 0) << DCV_GetErrorMsg(w);
    for (auto &r : rows) {
      for (int i = 0; i < 17; i++) DCV_SetVarString(w, i, i < 4 ? r[i] : i == 13 ? r[4] : "");
      ASSERT_EQ(DCV_WriteRecord(w), 0);
    }
    ASSERT_EQ(DCV_CloseFiles(w), 0);
    DCV_CloseEnvironment(w);
  }
  struct { const char *file; bool found; } cases[] = {{"sas_fmts.xpt", true}, {"other.xpt", false}};
  for (auto &c : cases) {
    int h = DCV_OpenEnvironment();
    DCV_SetOption(h, 2, 1, nullptr);
    DCV_SetOption(h, 3, 0, (d / c.file).c_str());
    ASSERT_EQ(DCV_OpenInputFile(h, 20, (d / "x.sd2").c_str()), 0);
    if (c.found) {
      ASSERT_EQ(DCV_ReadDict(h), 1) << c.file << ": " << DCV_GetErrorMsg(h);
      EXPECT_EQ(labels_of(h), (std::vector<std::string>{"P: 1=one 2=two"})) << c.file;
    } else {
      EXPECT_LT(DCV_ReadDict(h), 0) << c.file;
      EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("The requested member-dataset [SAS_FMTS] is invalid."),
                std::string::npos)
          << DCV_GetErrorMsg(h);
    }
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
}

}  // namespace

TEST(SasCatalog, EntryInformationFiltersAndFileInformation) {
  tmpdir d;
  std::string p = d / "info.sas7bcat";
  std::vector<entry> es = sample;
  es[0].flags104 = 0x100;
  es[1].flags104 = 0x001;
  es[2].flags114 = 0x10000;
  std::ofstream(p, std::ios::binary) << catalog(es, false, 1.9e9);
  sas_catalog *c = nullptr;
  ASSERT_EQ(sas_read_and_process_catalog(p.c_str(), &c, nullptr), 0);
  cat_entry_info info;
  int i = -1;
  ASSERT_EQ(sas_get_entry_info_by_name(c, "$SEXF", &info, &i), 0);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(info.name, "SEXF");
  EXPECT_EQ(info.attribute, 4);  // character format
  EXPECT_EQ(info.flags, 4);
  EXPECT_EQ(info.numbers[0], 7);
  EXPECT_EQ(sas_get_entry_info_by_name(c, "NOPE", &info, &i), 28);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(sas_get_entry_info_by_name(c, "SEXF", nullptr, &i), 9);
  ASSERT_EQ(sas_get_entry_info_by_index(c, 3, &info), 0);
  EXPECT_EQ(info.flags, 1);
  EXPECT_EQ(info.attribute, 1);
  EXPECT_EQ(sas_get_entry_info_by_index(c, 4, &info), 25);
  // By name, the same counts and items as by number.
  int a = 0, b = 0;
  EXPECT_EQ(sas_get_num_items_from_entry_by_name(c, "AGEF", 0x3F, &a), 0);
  EXPECT_EQ(sas_get_num_items_from_entry_by_index(c, 3, 0x3F, &b), 0);
  EXPECT_EQ(a, b);
  std::vector<cat_item> items;
  EXPECT_EQ(sas_get_items_labels_from_entry_by_name(c, "AGEF", 0x3F, a, &items), 0);
  EXPECT_EQ(items.size(), 4u);
  EXPECT_EQ(sas_get_num_items_from_entry_by_name(c, "$AGEF", 0, &a), 28);
  // Filters: by attribute and by the three exclusion flags.
  int n = 0;
  std::vector<int> list;
  EXPECT_EQ(sas_get_num_filt_entries(c, 0, 0, &n, &list), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(sas_get_num_filt_entries(c, 1, 0, &n, &list), 0);  // numeric formats
  EXPECT_EQ(list, (std::vector<int>{1, 3}));
  EXPECT_EQ(sas_get_num_filt_entries(c, 0, 2, &n, &list), 0);
  EXPECT_EQ(list, (std::vector<int>{2, 3}));
  EXPECT_EQ(sas_get_num_filt_entries(c, 0, 4 | 1, &n, nullptr), 0);
  EXPECT_EQ(n, 1);
  cat_file_info fi;
  EXPECT_EQ(sas_get_file_info(c, &fi), 0);
  EXPECT_EQ(fi.created, 1.9e9);
  EXPECT_EQ(fi.modified, 1.9e9 + 60);
  sas_clean_catalog_storage(c);
  // A catalog without time stamps answers 18.
  std::ofstream(p, std::ios::binary) << catalog(sample);
  c = nullptr;
  ASSERT_EQ(sas_read_and_process_catalog(p.c_str(), &c, nullptr), 0);
  EXPECT_EQ(sas_get_file_info(c, &fi), 18);
  sas_clean_catalog_storage(c);
  EXPECT_EQ(sas_get_file_info(nullptr, &fi), 9);
}
