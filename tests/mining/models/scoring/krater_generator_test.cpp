// The scoring-code generators over a small template directory of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "../dqk_test_util.h"
#include "kratergen.h"
#include "krater_util.h"

#include "../../../common/scratch_dir.h"
#include "../../../common/special_files.h"

namespace {

std::string scratch(const char* name) {
  static const std::string base = vorel_test::scratch_dir("kratergen_");
  std::string p = base + "/" + name;
  std::string cmd = "rm -rf '" + p + "'";
  if (system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  return p;
}

void put(const std::string& path, const std::string& text) {
  std::ofstream f(path);
  f << text;
}

std::string get(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// Templates for the kind "Tree": a long line, a line without a break, two
// "$$model" on one line.
std::string templates(const char* name) {
  std::string t = scratch(name);
  mkdir(t.c_str(), 0755);
  put(t + "/readme.txt", "model $$model and $$model\n" + std::string(5000, 'r') + "\nlast");
  put(t + "/KrObjects.h", "/* h */\n");
  put(t + "/KrObjects.c", "/* $$model stays */\n");
  put(t + "/KrTree.h", "/* tree h */\n");
  put(t + "/KrTree.c", "/* tree c */\n");
  put(t + "/Tree_main.c", "int main(void) { return 0; }\n");
  return t;
}

}  // namespace

TEST(KraterGenerator, WritesTheProjectIntoANewDirectory) {
  std::string t = templates("tpl"), out = scratch("out");
  KObj model, md;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  double b[] = {1, 2};
  ASSERT_EQ(KraterLinearRegressionModel_create(&model, &md, 2, b), 1);
  CGenerator gen(out.c_str(), t.c_str());
  ASSERT_TRUE(gen.isValid());
  EXPECT_EQ(gen.writeModelAndC(&model, "Tree"), 1);
  EXPECT_EQ(get(out + "/readme.txt"), "model Tree and Tree\n" + std::string(5000, 'r') + "\nlast\n");
  EXPECT_EQ(get(out + "/KrObjects.c"), "/* $$model stays */\n");
  EXPECT_EQ(get(out + "/main.c"), "int main(void) { return 0; }\n");
  KObj back;
  ASSERT_EQ(KraterObject_createFromFile(&back, (out + "/model.txt").c_str()), 1);
  EXPECT_TRUE(KraterLinearRegressionModel_isValid(&back));
  // A model word holding the marker itself ends (the search resumes after it).
  CGenerator gen2(out.c_str(), t.c_str());
  EXPECT_EQ(gen2.copyFile("readme.txt", nullptr, "$$model!"), 1);
  EXPECT_EQ(get(out + "/readme.txt").substr(0, 26), "model $$model! and $$model");
}

TEST(KraterGenerator, FailuresAreReportedAndStopTheExport) {
  std::string t = templates("tpl2"), out = scratch("out2");
  remove((t + "/KrTree.c").c_str());
  KObj model, md;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  double b[] = {1, 2};
  ASSERT_EQ(KraterLinearRegressionModel_create(&model, &md, 2, b), 1);
  CGenerator gen(out.c_str(), t.c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(gen.writeModelAndC(&model, "Tree"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "bad input file\n");
  EXPECT_FALSE(exists(out + "/main.c"));
  EXPECT_FALSE(exists(out + "/model.txt"));
  // A model that cannot be dumped: the answer says so.
  put(t + "/KrTree.c", "/* tree c */\n");
  KObj words;
  const char* s[] = {"two words"};
  ASSERT_EQ(KraterVector_create(&words, 1, KRATER_MODE_STRING, s), 1);
  EXPECT_EQ(gen.writeModelAndC(&words, "Tree"), 0);
  EXPECT_FALSE(exists(out + "/model.txt"));
  // A kind word that is none of the eight kinds names no template.
  std::string outKind = scratch("outkind");
  CGenerator genKind(outKind.c_str(), t.c_str());
  testing::internal::CaptureStdout();
  EXPECT_EQ(genKind.writeModelAndC(&model, "../Tree"), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(exists(outKind + "/readme.txt"));
  // A template directory that does not exist: invalid, nothing made.
  std::string none = scratch("none"), out3 = scratch("out3");
  CGenerator bad(out3.c_str(), none.c_str());
  EXPECT_FALSE(bad.isValid());
  EXPECT_FALSE(exists(out3));
  EXPECT_EQ(bad.writeModelAndC(&model, "Tree"), 0);
}

TEST(KraterGenerator, DataSetFromMatrix) {
  TMatrix<double> X(2, 2);
  X(0, 0) = 1;
  X(1, 0) = 2;
  X(0, 1) = 3;
  X(1, 1) = 4;
  KObj d;
  ASSERT_EQ(KraterDataSet_create_from_dMatrix(&d, X), 1);
  EXPECT_EQ(cell(&d, 1, 0), 3.0);
  EXPECT_EQ(cell(&d, 0, 1), 2.0);
  TMatrix<double> empty;
  KObj e;
  EXPECT_EQ(KraterDataSet_create_from_dMatrix(&e, empty), 2);
}

// An export that fails leaves the output directory as it was: a directory
// made for it is removed, and the files of an earlier export stay as they
// were, whichever file failed.
TEST(KraterGenerator, FailedExportLeavesNothingBehind) {
  std::string t = templates("tpl4"), fresh = scratch("fresh"), kept = scratch("kept");
  KObj model, md;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  double b[] = {1, 2};
  ASSERT_EQ(KraterLinearRegressionModel_create(&model, &md, 2, b), 1);
  KObj spaced, smd;
  ASSERT_EQ(makeMeta(&smd, {{"two words", {}, 0}}), 1);
  ASSERT_EQ(KraterLinearRegressionModel_create(&spaced, &smd, 2, b), 1);
  {
    CGenerator gen(fresh.c_str(), t.c_str());
    ASSERT_TRUE(gen.isValid());
    EXPECT_EQ(gen.writeModelAndC(&spaced, "Tree"), 0);
    EXPECT_EQ(std::string(gen.failure()),
              "cannot export a scoring project: the name or level \"two words\" is empty or holds white space, "
              "which the project's model file cannot store");
  }
  EXPECT_FALSE(exists(fresh));
  {
    CGenerator gen(kept.c_str(), t.c_str());
    ASSERT_EQ(gen.writeModelAndC(&model, "Tree"), 1);
    EXPECT_STREQ(gen.failure(), "");
  }
  put(kept + "/main.c", "earlier\n");
  const std::string before = get(kept + "/model.txt");
  // An input that cannot be written (a string cell that is missing): the
  // last file of the export fails.
  char* cells[1] = {nullptr};
  KraterObject broken;
  memset(&broken, 0, sizeof broken);
  broken.mode = KRATER_MODE_STRING;
  broken.length = 1;
  broken.data = cells;
  {
    CGenerator gen(kept.c_str(), t.c_str());
    EXPECT_EQ(gen.KRCSRCGenerator::writeModelInputAndC(&model, &broken, "Tree"), 0);
    EXPECT_EQ(std::string(gen.failure()), "failed to write the scoring project into " + kept);
    EXPECT_EQ(gen.writeModelAndC(&spaced, "Tree"), 0);
  }
  EXPECT_EQ(get(kept + "/main.c"), "earlier\n");
  EXPECT_EQ(get(kept + "/model.txt"), before);
  EXPECT_FALSE(exists(kept + "/input.txt"));
  std::string listing;
  FILE* ls = popen(("ls -A '" + kept + "'").c_str(), "r");
  ASSERT_NE(ls, nullptr);
  for (char buf[256]; fgets(buf, sizeof buf, ls);) listing += buf;
  pclose(ls);
  EXPECT_EQ(listing, "KrObjects.c\nKrObjects.h\nKrTree.c\nKrTree.h\nmain.c\nmodel.txt\nreadme.txt\n");
}

// Files of the project already in the folder as a link, a device or a FIFO:
// the project's files were renamed over them, so a link became a plain file
// (the file it named unchanged) and a device or FIFO a file.  Now a link is
// followed, also to a file not there yet, a device or FIFO is written in
// place, and a full device fails the export.
TEST(KraterGenerator, ProjectFilesThroughLinksAndDevices) {
  std::string t = templates("tpl_special"), out = scratch("out_special"), elsewhere = scratch("elsewhere");
  mkdir(out.c_str(), 0755);
  mkdir(elsewhere.c_str(), 0755);
  put(elsewhere + "/readme", "old");
  ASSERT_EQ(symlink((elsewhere + "/readme").c_str(), (out + "/readme.txt").c_str()), 0);
  ASSERT_EQ(symlink("KrObjects.later", (out + "/KrObjects.h").c_str()), 0);
  const bool devices = vorel_test::make_device(out + "/KrObjects.c", false);
  KObj model, md;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}}), 1);
  double b[] = {1, 2};
  ASSERT_EQ(KraterLinearRegressionModel_create(&model, &md, 2, b), 1);
  {
    vorel_test::fifo_reader reader(out + "/main.c");
    ASSERT_TRUE(reader.ok());
    CGenerator gen(out.c_str(), t.c_str());
    EXPECT_EQ(gen.writeModelAndC(&model, "Tree"), 1);
    EXPECT_EQ(reader.text(), "int main(void) { return 0; }\n");
  }
  EXPECT_TRUE(vorel_test::is_link(out + "/readme.txt"));
  EXPECT_EQ(get(elsewhere + "/readme"), "model Tree and Tree\n" + std::string(5000, 'r') + "\nlast\n");
  EXPECT_TRUE(vorel_test::is_link(out + "/KrObjects.h"));
  EXPECT_EQ(get(out + "/KrObjects.later"), "/* h */\n");
  struct stat st;
  ASSERT_EQ(lstat((out + "/main.c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  if (!devices) GTEST_SKIP() << "device nodes cannot be made here (mknod needs the privilege): devices not tried";
  EXPECT_TRUE(vorel_test::is_char_device(out + "/KrObjects.c"));
  ASSERT_EQ(unlink((out + "/main.c").c_str()), 0);
  ASSERT_EQ(unlink((out + "/model.txt").c_str()), 0);
  ASSERT_TRUE(vorel_test::make_device(out + "/model.txt", true));
  CGenerator gen(out.c_str(), t.c_str());
  EXPECT_EQ(gen.writeModelAndC(&model, "Tree"), 0);
  EXPECT_TRUE(vorel_test::is_char_device(out + "/model.txt"));
}
