// Generated SAS programs (code 40) with their fixed-column data, and the
// PROC FORMAT program beside a SAS data set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "dcv.h"
#include "formats/sas.h"

using namespace dcv;

namespace {

// The directory name comes from a fixed template without quotes, so the single quotes around it in
// the shell command hold. The destructor removes the files inside as well, even when a test
// returns early.
struct tmpdir {
  std::string dir;
  tmpdir() {
    char d[] = "/tmp/dcvsasprogXXXXXX";
    EXPECT_TRUE(mkdtemp(d));
    dir = d;
  }
  ~tmpdir() { EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0); }
  std::string operator/(const std::string &f) const { return dir + "/" + f; }
};

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string pad(std::string s, size_t n) {
  s.resize(std::max(n, s.size()), ' ');
  return s;
}

// AGE (number, width 3), NAME (string 10) and BDATE (date), one record.
int env_with_sample() {
  int h = DCV_OpenEnvironment();
  EXPECT_EQ(DCV_InitUserDict(h, 3), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 0, "AGE", 1, 3, 0), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 1, "NAME", 2, 10, 0), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 2, "BDATE", 4, 10, 0), 0);
  td *t = get_handle_to_td(h);
  dict_var *age = t->fp.dict, *name = age->next;
  // The quote, the ampersand, the percent sign and the line end each need their own handling once
  // this label stands in a SAS program.
  age->label = "it's & %x\nnext";
  // Static, because the dictionary keeps plain pointers to these arrays and is used after this
  // function has returned.
  static value_label five[1], ann[1];
  five[0].value = 5, five[0].text = "five's";
  ann[0].svalue = "Ann", ann[0].value_len = 3, ann[0].text = "a */ name";
  age->vlabels = five, age->n_vlabels = 1;
  name->vlabels = ann, name->n_vlabels = 1;
  name->label = "the name";
  DCV_SelectAllVars(h);
  return h;
}

void write_record(int h) {
  // Dates here count days with 1 January 1960 as 21916. That year has 366 days, so the sum is 1
  // January 1961.
  double age = 5, day = 21916 + 366;
  DCV_SetVarDouble(h, 0, &age);
  DCV_SetVarString(h, 1, "Ann");
  DCV_SetVarDouble(h, 2, &day);
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(DCV_WriteRecord(h), 0);
}

TEST(SasProgram, FixedColumnsLabelsAndQuotes) {
  tmpdir d;
  std::string out = d / "it's.sas";
  int h = env_with_sample();
  ASSERT_EQ(DCV_OpenOutFile(h, 40, out.c_str()), 0) << DCV_GetErrorMsg(h);
  write_record(h);
  ASSERT_EQ(DCV_CloseFiles(h), 0) << DCV_GetErrorMsg(h);
  DCV_CloseEnvironment(h);
  std::string p = slurp(out);
  std::string q = d.dir;  // the directory has no quote; the file name has one
  // Searches for the text together with its line end, so it must finish a line but may begin in
  // the middle of one.
  auto has = [&](const std::string &line) { EXPECT_NE(p.find(line + "\n"), std::string::npos) << line << "\n" << p; };
  has("FILENAME datafile '" + q + "/it''s.dat' ;");
  has("libname library '" + q + "' ;");
  has("%LET dataset = it_s ;");
  // AGE takes 3 columns, NAME 10 and the date 11 (as in 01-Jan-1961), which makes 24, although
  // BDATE was declared with width 10.
  has("INFILE datafile LRECL=24;");
  has("INPUT\n" + pad("   AGE  1-3", 25) + pad("   NAME $ 4-13", 25) + "   BDATE DATE11.\n ;");
  // Labels as single-quoted literals: no macro resolution, no line end.
  has("   AGE = 'it''s & %x next'");
  // The semicolon directly after NAME shows that BDATE, which has no label, is left out of the
  // list.
  has("   NAME = 'the name'\n;");
  has("proc format library = library ;");
  // Inside the comment the quote stays single and the line end becomes a blank, while the quote in
  // the literal below is doubled.
  has("   value AGE /* it's & %x next */\n      5 = 'five''s' ;");
  // The comment end inside the label text does no harm, since it stands in a quoted literal and
  // not in the comment.
  has("   value $NAME /* the name */\n     'Ann' = 'a */ name' ;");
  has("FORMAT\n" + pad("   BDATE DATE9.", 25) + " ;");
  has("FORMAT\n" + pad("   AGE AGE.", 25) + pad("   NAME $NAME.", 25) + " ;");
  has("\nRUN ;");
  EXPECT_EQ(p.find("quit;"), std::string::npos);
  EXPECT_EQ(slurp(d / "it's.dat"), "  5Ann       01-Jan-1961\n");
}

TEST(SasProgram, FormatProgramBesideADataSet) {
  tmpdir d;
  int h = env_with_sample();
  DCV_SetOption(h, 0, 1, nullptr);
  ASSERT_EQ(DCV_OpenOutFile(h, 38, (d / "ds.sas7bdat").c_str()), 0) << DCV_GetErrorMsg(h);
  write_record(h);
  ASSERT_EQ(DCV_CloseFiles(h), 0) << DCV_GetErrorMsg(h);
  DCV_CloseEnvironment(h);
  std::string p = slurp(d / "ds.sas");
  auto has = [&](const std::string &line) { EXPECT_NE(p.find(line + "\n"), std::string::npos) << line << "\n" << p; };
  has("libname library '" + d.dir + "' ;");
  has("proc format library = library ;");
  // The member name ds is the file name without its extension.
  has("proc datasets library = library ;\nmodify ds;");
  has("   format       AGE AGE.;");
  has("   format      NAME $NAME.;");
  has("quit;");
  // The data set names the same formats.
  int r = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_OpenInputFile(r, 38, (d / "ds.sas7bdat").c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(r), 3) << DCV_GetErrorMsg(r);
  dict_var *v = get_handle_to_td(r)->fp.dict;
  EXPECT_STREQ(v->native_fmt, "AGE");
  EXPECT_STREQ(v->next->native_fmt, "$NAME");  // the columns in the dictionary's order
  // The data set gives the date the format MMDDYY, whereas the program for fixed columns uses
  // DATE9.
  EXPECT_STREQ(v->next->next->native_fmt, "MMDDYY");
  DCV_CloseFiles(r);
  DCV_CloseEnvironment(r);
}

TEST(SasProgram, FormatNamesOfLabelSets) {
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_InitUserDict(h, 3), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 0, "SCORE1", 1, 8, 0), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 1, "OTHER", 1, 8, 0), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 2, "S", 2, 8, 0), 0);
  td *t = get_handle_to_td(h);
  dict_var *score = t->fp.dict, *other = score->next, *s = other->next;
  // A SAS format name may not end in a digit, so the final 1 of SCORE1 gives way to a letter.
  EXPECT_STREQ(sl_clean_up_tag(t, score), "SCOREA");
  score->vlab_name = nullptr;
  // SCOREA now belongs to another variable, so the next call must move on to SCOREB.
  other->vlab_name = "SCOREA";
  EXPECT_STREQ(sl_clean_up_tag(t, score), "SCOREB");
  // Formats for character variables begin with a dollar sign.
  EXPECT_STREQ(sl_clean_up_tag(t, s), "$S");
  DCV_CloseEnvironment(h);
}

}  // namespace
