// SAS CPORT files built here from their layout: data-set members, catalog
// members whose formats become value labels, compression, many members.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "dcv.h"
#include "formats/sas_cport.h"

using namespace dcv;

namespace {

// Builds CPORT images as strings, writes them to a scratch directory and reads them back through
// the DCV_ calls and the scpr_ catalog functions. The padding and big-endian helpers feed
// dataset() and catalog(), whose output library() puts behind a header and can compress. Every
// block built is a multiple of 80 bytes long, which the compressor's record steps and a
// hand-computed offset in one test depend on. The constants cls and fmts are shared by the tests,
// so a change to them must be followed in the expected values. The row reader needs an open input
// whose dictionary has been read.
struct tmpdir {
  std::string dir;
  tmpdir() {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array.
    // The checks here are EXPECT because ASSERT returns from the function, which a constructor or
    // destructor does not allow.
    char d[] = "/tmp/dcvcportXXXXXX";
    EXPECT_TRUE(mkdtemp(d));
    dir = d;
  }
  ~tmpdir() { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }
  std::string operator/(const std::string &f) const { return dir + "/" + f; }
};

// Gives exactly n bytes: longer text is cut, shorter text is padded with blanks. The replace()
// calls below rely on this to leave the block length unchanged.
std::string field(const std::string &s, size_t n) {
  std::string f = s.substr(0, n);
  f.resize(n, ' ');
  return f;
}
// Right-aligns a number in n columns. A number wider than n is not cut, so it would push the
// fields after it out of place.
std::string right(long long v, size_t n) {
  std::string s = std::to_string(v);
  return std::string(n > s.size() ? n - s.size() : 0, ' ') + s;
}
// Overwrites n bytes in big-endian order, so the value 2 with n = 2 becomes 00 02. The string must
// already reach at + n, and higher bits of v are dropped.
void put_be(std::string &b, size_t at, uint64_t v, int n) {
  for (int i = 0; i < n; i++) b[at + n - 1 - i] = static_cast<char>(v >> (8 * i));
}
std::string ibm(double x) {
  std::string s(8, 0);
  cnxptiee(&x, 0, s.data(), 1);
  return s;
}
// Pads with blanks to the next multiple of 80: 21 bytes become 80, 81 become 160, and an empty
// string stays empty.
std::string lines80(std::string s) {
  s.resize((s.size() + 79) / 80 * 80, ' ');
  return s;
}

// A text header of 13 + 6 + 9 + 9 + 14 + 1 = 52 columns, padded to 80. The code tells the kind of
// block that follows, and lines counts its 80-byte lines.
std::string span(int code, size_t lines) {
  std::string r = "SPAN CONTROL " + right(code, 6) + right(0, 9) + right(static_cast<long long>(lines), 9) +
                  right(0, 14) + "L";
  return field(r, 80);
}

// len is the variable's width in the record. Numeric cells are written as 8 bytes whatever len
// says, so it has to be 8 for them or the later positions no longer match.
struct var { std::string name, label, fmt; bool chr; int len; };
// Cells are text, one for each variable and in the same order. A numeric cell is either a number
// or a dot with a letter for a special missing value.
struct member { std::string name; std::vector<var> vars; std::vector<std::vector<std::string>> rows; };

std::string dataset(const member &m, bool wide) {
  int reclen = 0;
  // The record length is the sum of the widths before padding, for CLASS 8 + 1 + 12 = 21.
  for (auto &v : m.vars) reclen += v.len;
  std::string info(320, ' ');
  info.replace(0, 4, "D901");
  info.replace(12, 32, field(m.name, 32));
  info.replace(44, 7, "VC" + right(static_cast<long long>(m.vars.size()), 5));
  info.replace(51, 14, "RC" + right(static_cast<long long>(m.rows.size()), 12));
  info.replace(65, 14, "RL" + right(reclen, 12));
  info.replace(97, 3, "  0");
  std::string s = info + span(-7, 0);
  int pos = 0;
  for (auto &v : m.vars) {
    std::string d(240, '\0');
    // The length 5 is given explicitly because a plain C string would end before the zero byte.
    d.replace(0, 5, std::string("NAME\0", 5));
    put_be(d, 20, v.chr ? 2 : 1, 2);
    // Position of the variable in the record, counted from 0: AGE is at 0, SEX at 8 and NOTE at 9.
    put_be(d, 40, static_cast<uint64_t>(pos), 4);
    put_be(d, 46, static_cast<uint64_t>(v.len), 2);
    put_be(d, 52, v.name.size(), 2);
    put_be(d, 54, v.label.size(), 2);
    // Name and label stand together without a separator, so only the two lengths stored at 52 and
    // 54 tell where one ends. The layouts differ in where this text starts.
    size_t at = wide ? 72 : 88;
    d.replace(at, v.name.size() + v.label.size(), v.name + v.label);
    if (wide) {
      size_t after = at + v.name.size() + v.label.size();
      // In the wide layout the format name comes after the name and label, at a distance that
      // moves with their lengths, and has its own length. The narrow layout keeps it in 8 fixed
      // columns at 56.
      put_be(d, after + 32, v.fmt.size(), 2);
      d.replace(after + 34, v.fmt.size(), v.fmt);
    } else {
      d.replace(56, 8, field(v.fmt, 8));
    }
    // 240 bytes of descriptor are three lines of 80, hence the 3 in the header.
    s += span(-1, 3) + d;
    pos += v.len;
  }
  s += span(-3, 0);
  for (auto &r : m.rows) {
    std::string rec;
    // Character cells are cut or padded to their width. A cell such as ".C" becomes the letter C
    // followed by seven zero bytes, and any other numeric cell is converted to an 8-byte number.
    for (size_t k = 0; k < m.vars.size(); k++)
      rec += m.vars[k].chr ? field(r[k], static_cast<size_t>(m.vars[k].len)) : r[k].substr(0, 1) == "." ? r[k].substr(1, 1) + std::string(7, '\0') : ibm(std::stod(r[k]));
    rec = lines80(rec);
    s += span(0, rec.size() / 80) + rec;
  }
  return s + field("End of Data", 80);
}

// For kind 1, x is the start and a the end as text, with an empty a meaning that the end equals x.
// For other kinds a and b are the start and end texts. label is an index, from 0, into the labels
// of the format.
struct range { int kind; double x; std::string a, b; int flags, label; };
struct fmt { std::string name; bool chr; std::vector<range> ranges; std::vector<std::string> labels; };

std::string catalog(const std::string &name, const std::vector<fmt> &fmts, bool wide) {
  std::string h(80, ' ');
  h.replace(0, 1, "C");
  h.replace(12, 32, field(name, 32));
  h.replace(44, 5, "OC  0");
  h.replace(49, 10, right(static_cast<long long>(fmts.size()), 10));
  // 11 characters and a 10-column number fill the header exactly from 59 to 80.
  h.replace(59, 21, "MAX LRECL =" + right(240, 10));
  std::string s = h;
  size_t block = wide ? 240 : 160;
  for (auto &f : fmts) {
    std::string oc(240, ' ');
    oc.replace(0, 15, "OBJECT CONTROL ");
    oc.replace(15, 8, field(f.name, 8));
    oc.replace(48, 6, "FORMAT");
    oc[54] = f.chr ? 'C' : ' ';
    std::string fh(block, ' ');
    fh.replace(0, 14, "SPAN CONTROL 3");
    // The "$" of a character format is stored only here; the object header above has the bare name
    // and marks the type with C at 54.
    fh.replace(80, 9, field((f.chr ? "$" : "") + f.name, 9));
    put_be(fh, 108, f.ranges.size(), 2);
    put_be(fh, 112, f.labels.size(), 2);
    s += oc + fh;
    for (auto &r : f.ranges) {
      std::string rr(160, '\0');
      rr.replace(0, 14, "SPAN CONTROL 4");
      put_be(rr, 80, static_cast<uint64_t>(r.kind), 2);
      put_be(rr, 82, static_cast<uint64_t>(r.flags), 2);
      // The label index takes 4 bytes in a numeric range but 2 in a character one, so the bounds
      // start at 88 in the first and at 86 in the second.
      if (r.kind == 1) {
        put_be(rr, 84, static_cast<uint64_t>(r.label), 4);
        rr.replace(88, 8, ibm(r.x));
        // The AGEF entry with x = 12 and no end text is written as 12 to 12, the one with x = 1
        // and "5" as 1 to 5.
        rr.replace(96, 8, ibm(r.a.empty() ? r.x : std::stod(r.a)));
      } else {
        put_be(rr, 84, static_cast<uint64_t>(r.label), 2);
        rr.replace(86, 16, field(r.a, 16));
        rr.replace(102, 16, field(r.b, 16));
      }
      s += rr;
    }
    for (size_t k = 0; k < f.labels.size(); k++) {
      std::string lr(160, '\0');
      lr.replace(0, 14, "SPAN CONTROL 5");
      // Each label record has its own number, which is what the ranges refer to.
      put_be(lr, 80, k, 2);
      put_be(lr, 82, f.labels[k].size(), 2);
      lr.replace(84, f.labels[k].size(), f.labels[k]);
      s += lr;
    }
    s += std::string(80, ' ');
  }
  return s;
}

// Escapes runs of zeros and blanks and the escape byte, record by record.
std::string compress(const std::string &s) {
  std::string out;
  // A run never crosses an 80-byte boundary, so the counts stay far below the limits in the loop.
  for (size_t rec = 0; rec < s.size(); rec += 80) {
    size_t end = std::min(s.size(), rec + 80);
    for (size_t i = rec; i < end;) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      size_t run = 1;
      while (i + run < end && s[i + run] == s[i] && run < (c == ' ' ? 129u : 130u)) run++;
      // An escape takes two bytes, so runs of one or two are copied as they are. The count byte is
      // run - 2 for zeros and run - 2 + 128 for blanks: seven zeros give 0x05, five blanks 5 - 2 +
      // 128 = 0x83.
      if (c == 0 && run >= 3) {
        out += '\xBC', out += static_cast<char>(run - 2);
      } else if (c == ' ' && run >= 3) {
        out += '\xBC', out += static_cast<char>(run - 2 + 128);
      } else if (c == 0xBC) {
        out += "\xBC";
        // A count of 0 stands for the escape byte itself. It is appended separately because a zero
        // inside a string literal would end it. With run set back to 1, repeated escape bytes are
        // each escaped on their own.
        out += '\0';
        run = 1;
      } else {
        out += s.substr(i, run);
      }
      i += run;
    }
  }
  return out;
}

std::string library(const std::string &members, bool wide, bool compressed) {
  // The version text starts at column 32, after 11 letters and 21 blanks, and goes with the layout
  // chosen for the members.
  std::string lib = field(std::string("LIB CONTROL") + std::string(21, ' ') + (wide ? "9.0401" : "8.02"), 80) + members;
  if (!compressed) return lib;
  // The 80-byte marker line stays uncompressed; the library header after it is compressed along
  // with the members.
  return "**COMPRESSED** **COMPRESSED** **COMPRESSED** **COMPRESSED** **COMPRESSED********" + compress(lib);
}

// The rows hold the awkward cases: an inner run of blanks, a special missing value, the escape
// byte as data, and zero bytes between two letters.
const member cls = {"CLASS",
                    {{"AGE", "age in years", "AGEF", false, 8}, {"SEX", "", "$SEXF", true, 1},
                     {"NOTE", "", "", true, 12}},
                    {{"12", "M", "a     b"}, {".C", "F", "\xBC"}, {"13.5", "F", std::string("x\0\0\0\0\0\0\0y", 9)}}};
const std::vector<fmt> fmts = {{"AGEF", false, {{1, 12, "", "", 0, 0}, {1, 1, "5", "", 0, 1}}, {"twelve", "one to five"}},
                               {"SEXF", true, {{10, 0, "M", "M", 0, 0}, {10, 0, "F", "F", 0, 1}}, {"male", "female"}}};

// Each row becomes "missing code:value" cells joined by "|", with no value after a nonzero code.
// Text is printed as a C string, so the NOTE with zero bytes comes back as "x". EXPECT is used
// because ASSERT needs a void function.
std::vector<std::string> read_all(int h) {
  std::vector<std::string> out;
  EXPECT_NE(DCV_InitReadOnly(h), nullptr);
  int n = get_handle_to_td(h)->fp.n_vars;
  while (DCV_ReadRecord(h) == 0) {
    std::string row;
    for (int k = 0; k < n; k++) {
      void *p;
      int type;
      int m = DCV_GetVarMissing(h, k);
      DCV_GetVarData(h, k, &p, &type);
      char buf[64];
      if (m) snprintf(buf, sizeof buf, "%d:", m);
      else if (type == 2) snprintf(buf, sizeof buf, "0:%s", static_cast<const char *>(p));
      else snprintf(buf, sizeof buf, "0:%.17g", *static_cast<double *>(p));
      row += (k ? "|" : "") + std::string(buf);
    }
    out.push_back(row);
  }
  return out;
}

TEST(SasCport, DataSetAndCatalogMembersBothLayouts) {
  tmpdir d;
  for (bool wide : {true, false})
    for (bool compressed : {true, false}) {
      SCOPED_TRACE(std::string(wide ? "wide" : "narrow") + (compressed ? " compressed" : ""));
      std::string lib = library(dataset(cls, wide) + catalog("FORMATS", fmts, wide), wide, compressed);
      if (compressed) {
        // The literal is split because the b would otherwise be read as a further hex digit.
        EXPECT_NE(lib.find("a\xBC\x83" "b"), std::string::npos);  // five blanks
        EXPECT_NE(lib.find("x\xBC\x05y"), std::string::npos);     // seven zero bytes
        EXPECT_NE(lib.find(std::string("\xBC\0", 2)), std::string::npos);
      }
      std::string p = d / "lib.stc";
      std::ofstream(p, std::ios::binary) << lib;
      int h = DCV_OpenEnvironment();
      DCV_SetOption(h, 2, 1, nullptr);
      DCV_SetOption(h, 3, 0, p.c_str());  // formats from the library's own catalog
      ASSERT_EQ(DCV_OpenInputFile(h, 49, p.c_str()), 0) << DCV_GetErrorMsg(h);
      ASSERT_EQ(DCV_ReadDict(h), 3) << DCV_GetErrorMsg(h);
      EXPECT_STREQ(DCV_GetVarLabel(h, 0), "age in years");
      td *t = get_handle_to_td(h);
      dict_var *age = t->fp.dict, *sex = age->next;
      ASSERT_EQ(age->n_vlabels, 1);  // the range 1-5 is not used
      EXPECT_EQ(age->vlabels[0].value, 12);
      EXPECT_STREQ(age->vlabels[0].text, "twelve");
      ASSERT_EQ(sex->n_vlabels, 2);
      EXPECT_STREQ(sex->vlabels[1].svalue, "F");
      EXPECT_STREQ(sex->vlabels[1].text, "female");
      EXPECT_EQ(read_all(h), (std::vector<std::string>{"0:12|0:M|0:a     b", "4:|0:F|0:\xBC", "0:13.5|0:F|0:x"}));
      // The first pass has read to the end, and the second must still find all three rows.
      DCV_SavePosn(h);
      DCV_RestorePosn(h);
      EXPECT_EQ(read_all(h).size(), 3u);
      DCV_CloseFiles(h);
      DCV_CloseEnvironment(h);
    }
}

TEST(SasCport, ManyMembersAndRefusedFiles) {
  tmpdir d;
  std::string members;
  for (int i = 1; i <= 45; i++) {
    member m = cls;
    m.name = "D" + std::to_string(i);
    m.rows = {{std::to_string(i), "M", ""}};
    members += dataset(m, true);
  }
  std::string p = d / "many.stc";
  std::ofstream(p, std::ios::binary) << library(members, true, false);
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_OpenInputFile(h, 49, p.c_str()), 0);
  EXPECT_EQ(DCV_ReadMembers(h), 45);
  char name[DCV_MAX_NAME];
  // Members are numbered from 0, so 44 is the last of the 45.
  ASSERT_EQ(DCV_GetMemberName(h, 44, name, nullptr), 0);
  EXPECT_STREQ(name, "D45");
  EXPECT_EQ(DCV_SetMember(h, "d45"), -1);  // names compare exactly
  ASSERT_EQ(DCV_SetMember(h, "D45"), 0);
  ASSERT_EQ(DCV_ReadDict(h), 3) << DCV_GetErrorMsg(h);
  EXPECT_EQ(read_all(h), (std::vector<std::string>{"0:45|0:M|0:"}));
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  // A transport file, and a value reaching past its record.
  member bad = cls;
  bad.vars[2].len = 12;
  std::string lib = library(dataset(bad, true), true, false);
  // Skips the library header, the member header, one span line, two variables with their span
  // lines and the third's span line, then hits the low byte of the length at 46. Position 9 plus
  // 40 is 49, past the 21-byte record.
  lib[80 + 320 + 80 + 2 * (80 + 240) + 80 + 47] = 40;  // NOTE's length: 40 bytes from position 9
  struct { std::string file; const char *text; } cases[] = {
      {"HEADER RECORD*******LIBRARY HEADER RECORD!!!!!!!000000000000000000000000000000  ", "The input file is a SAS XPORT Transport file."},
      {lib, "Processing CPORT file dictionary was stopped because of the error (25)."},
  };
  for (auto &c : cases) {
    std::ofstream(p, std::ios::binary) << c.file;
    int g = DCV_OpenEnvironment();
    // Opening succeeds for both files; the refusal comes from reading the dictionary.
    ASSERT_EQ(DCV_OpenInputFile(g, 49, p.c_str()), 0);
    EXPECT_LT(DCV_ReadDict(g), 0);
    EXPECT_NE(std::string(DCV_GetErrorMsg(g)).find(c.text), std::string::npos) << DCV_GetErrorMsg(g);
    DCV_CloseEnvironment(g);
  }
}

// The catalog calls the format loader uses: lookup by name, the items of
// an entry (read twice: from its own position each time), the clean-up.
TEST(SasCport, CatalogEntriesByName) {
  tmpdir d;
  std::string p = d / "cat.stc";
  std::vector<fmt> with_flags = fmts;
  with_flags.push_back({"LOWF", false, {{1, 0, "9", "", 2, 0}}, {"low"}});  // flags 2: LOW - 9
  std::ofstream(p, std::ios::binary) << library(dataset(cls, true) + catalog("FORMATS", with_flags, true), true, false);
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_OpenInputFile(h, 49, p.c_str()), 0) << DCV_GetErrorMsg(h);
  td *t = get_handle_to_td(h);
  ASSERT_EQ(scpr_get_pmembers(t), 0);
  ASSERT_EQ(scpr_select_member_by_name(t, "FORMATS", 2), 0);
  ASSERT_EQ(scpr_cat_check_and_read_dic_recs(t), 0);
  // none starts as a non-null value so that the check below proves a failed lookup sets it to
  // null.
  cport_object *age = nullptr, *none = reinterpret_cast<cport_object *>(1);
  ASSERT_EQ(scpr_cat_info_by_name_ex(t, nullptr, "AGEF", &age), 0);
  EXPECT_EQ(age->name, "AGEF");
  EXPECT_EQ(age->nranges, 2);
  EXPECT_EQ(scpr_cat_info_by_name_ex(t, nullptr, "SEXF", &none), 28);  // a character format is "$SEXF"
  EXPECT_EQ(none, nullptr);
  cport_object sex;
  ASSERT_EQ(scpr_cat_info_by_name(t, "$SEXF", &sex), 0);
  EXPECT_TRUE(sex.chr);
  EXPECT_EQ(sex.nlabels, 2);
  for (int pass = 0; pass < 2; pass++) {
    std::vector<cport_range> ranges;
    std::vector<cport_label> labels;
    // Starting from -1 shows that the call really wrote the flag.
    int flagged = -1;
    ASSERT_EQ(scpr_cat_get_items_labels_from_entry_by_index(t, *age, &ranges, &labels, &flagged), 0);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].x_start, 12);
    EXPECT_EQ(ranges[1].x_start, 1);  // the range 1-5
    EXPECT_EQ(ranges[1].x_end, 5);
    EXPECT_EQ(flagged, 0);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1].text, "one to five");
  }
  cport_object *low = nullptr;
  ASSERT_EQ(scpr_cat_info_by_name_ex(t, nullptr, "LOWF", &low), 0);
  std::vector<cport_range> ranges;
  std::vector<cport_label> labels;
  int flagged = -1;
  ASSERT_EQ(scpr_cat_get_items_labels_from_entry_by_index(t, *low, &ranges, &labels, &flagged), 0);
  EXPECT_EQ(flagged, 1);
  // The clean-up drops the loaded entries, so a second one and a later lookup by name both answer
  // 3. The pointers age and low are not used from here on.
  EXPECT_EQ(scpr_cat_cleanup(t), 0);
  EXPECT_EQ(scpr_cat_cleanup(t), 3);  // nothing left
  EXPECT_EQ(scpr_cat_info_by_name(t, "AGEF", &sex), 3);
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
}

}  // namespace

TEST(SasCport, CatalogMembersThroughDictionaryOptions) {
  tmpdir d;
  std::string lib = library(dataset(cls, true) + catalog("FORMATS", fmts, true) + catalog("MORE", fmts, true), true,
                            false);
  std::string p = d / "cats.stc";
  std::ofstream(p, std::ios::binary) << lib;
  int h = DCV_OpenEnvironment();
  EXPECT_EQ(DCV_SetDictOption(h, 4, 0, nullptr), -1);  // no input open
  ASSERT_EQ(DCV_OpenInputFile(h, 49, p.c_str()), 0) << DCV_GetErrorMsg(h);
  // Only catalogs are counted and numbered, from 0: the CLASS data set in front is left out, MORE
  // is 1, and 2 is refused.
  EXPECT_EQ(DCV_SetDictOption(h, 5, 0, nullptr), 2);  // two catalog members
  char name[DCV_MAX_NAME];
  ASSERT_EQ(DCV_SetDictOption(h, 7, 1, name), 0);
  EXPECT_STREQ(name, "MORE");
  EXPECT_EQ(DCV_SetDictOption(h, 7, 2, name), -1);
  EXPECT_EQ(DCV_SetDictOption(h, 6, 0, nullptr), 0);
  EXPECT_EQ(DCV_SetDictOption(h, 8, 0, "MORE"), 0);
  EXPECT_EQ(DCV_SetDictOption(h, 8, 0, "more"), -1);  // names compare exactly
  EXPECT_EQ(DCV_SetDictOption(h, 11, 0, nullptr), -5);
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
}
