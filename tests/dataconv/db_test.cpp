// Database tables through the SQLite driver: connections, tables, sources
// and the write-back of every driver kind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "dbglue.h"

#include "../common/scratch_dir.h"

using namespace dcv;

namespace {

std::string run(const std::string &cmd) {
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  char b[256];
  while (p && fgets(b, sizeof b, p)) out += b;
  if (p) pclose(p);
  return out;
}

struct DbTest : ::testing::Test {
  std::string dir, drivers, db;
  int h = -1;
  void SetUp() override {
    dir = vorel_test::scratch_dir("dcvdb");
    drivers = dir + "/drivers";
    mkdir(drivers.c_str(), 0700);
    for (const char *n : {"DCVODBC16.DLL", "DCVDBD16.DLL", "libdcvora.so.1", "libdcvdb2.so.1",
                          "libdcvsyb.so.1", "libdcvsybct.so.1"})
      std::ofstream(drivers + "/" + n, std::ios::binary)
          << std::ifstream(DCVSQLITE, std::ios::binary).rdbuf();
    db = dir + "/t.db";
    // The fixture is made by Python's sqlite3.
    run("/usr/bin/python3 -c \"import sqlite3; c = sqlite3.connect('" + db +
        "'); c.execute('CREATE TABLE people (name TEXT, age INTEGER, score REAL)'); "
        "c.executemany('INSERT INTO people VALUES (?,?,?)', [('Ann', 31, 2.5), ('Bob', None, -0.125), "
        "('Cy', 7, None)]); c.execute('CREATE TABLE towns (town TEXT)'); "
        "c.execute(\\\"INSERT INTO towns VALUES ('Oslo')\\\"); c.commit()\"");
    db_driver_dir = drivers;
    h = DCV_OpenEnvironment();
  }
  void TearDown() override {
    DCV_CloseEnvironment(h);
    db_driver_dir.clear();
    run("rm -rf " + dir);
  }
};

TEST_F(DbTest, ParametersKeepTheirSideAndIndex) {
  EXPECT_EQ(DCV_DBSetParm(h, 3, 1, "ann"), 0);
  EXPECT_STREQ(DCV_DBGetParm(h, 1, 1), "ann");
  EXPECT_EQ(DCV_DBSetParm(h, 0, 1, "x"), -1);
  EXPECT_EQ(DCV_DBSetParm(h, 4, 1, "x"), -1);
  EXPECT_EQ(DCV_DBSetParm(h, 1, 9, "x"), -1);
  EXPECT_EQ(DCV_DBSetParm(h, 2, 5, "t"), 0);
  EXPECT_STREQ(DCV_DBGetParm(h, 2, 5), "t");
  EXPECT_EQ(DCV_DBSetParm(h, 1, 1, ""), 0);
  EXPECT_EQ(DCV_DBGetParm(h, 1, 1), nullptr);
  char buf[8] = "junk";
  EXPECT_EQ(DCV_DBGetParmVB(h, 1, 1, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  DCV_DBSetParm(h, 1, 3, "1234567");
  EXPECT_EQ(DCV_DBGetParmVB(h, 1, 3, buf, sizeof buf), -1);
  DCV_DBSetParm(h, 1, 3, "123456");
  EXPECT_EQ(DCV_DBGetParmVB(h, 1, 3, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "123456");
}

TEST_F(DbTest, EveryDriverCodeReadsTheTableAndWritesItBack) {
  std::string out = dir + "/out.db";
  for (int code : {23, 24, 58, 25, 28, 42, 43, 44, 45}) {
    SCOPED_TRACE(code);
    DCV_DBSetParm(h, 1, 3, db.c_str());
    std::string table = "copy" + std::to_string(code);
    DCV_DBSetParm(h, 2, 5, table.c_str());
    ASSERT_EQ(DCV_OpenInputFile(h, code, db.c_str()), 0) << DCV_GetErrorMsg(h);
    EXPECT_EQ(DCV_FormatHasTables(h), code == 42 || code == 43 || code == 44 || code == 45 ? 0 : 1);
    ASSERT_EQ(DCV_ReadMembers(h), 2);
    char name[DCV_MAX_NAME];
    EXPECT_EQ(DCV_GetMemberName(h, 0, name, nullptr), 0);
    EXPECT_STREQ(name, "people");
    EXPECT_EQ(DCV_GetTableName(h, 1, name, nullptr), 0);
    EXPECT_STREQ(name, "towns");
    EXPECT_EQ(DCV_GetMemberName(h, 2, name, nullptr), -1);
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(DCV_GetQualifiedTname(h, "TOWNS"), "main.\"towns\"");
    EXPECT_EQ(DCV_SetTable(h, "towns"), 0);
    EXPECT_EQ(DCV_SetMember(h, "nosuch"), -1);
    EXPECT_STREQ(db_get_curtable(get_handle_to_td(h)), "people");
    EXPECT_EQ(DCV_SetTable(h, "towns"), 0);
    EXPECT_EQ(DCV_SetFirstTable(h), 0);
    ASSERT_EQ(DCV_ReadDict(h), 3);
    DCV_SelectAllVars(h);
    ASSERT_EQ(DCV_OpenOutFile(h, 44, out.c_str()), 0) << DCV_GetErrorMsg(h);
    EXPECT_EQ(DCV_TransferAllRecords(h), 3);
    EXPECT_EQ(DCV_CloseFiles(h), 0) << DCV_GetErrorMsg(h);
  }
  // Python's sqlite3 compares every copy with the original.
  std::string check = run(
      "/usr/bin/python3 -c \"import sqlite3; a = sqlite3.connect('" + db + "'); b = sqlite3.connect('" + out +
      "'); o = a.execute('SELECT * FROM people').fetchall(); "
      "ts = [r[0] for r in b.execute(\\\"SELECT name FROM sqlite_master WHERE type='table'\\\")]; "
      "print(len(ts), all(b.execute('SELECT * FROM ' + t).fetchall() == o for t in ts))\"");
  EXPECT_EQ(check, "9 True\n");
}

TEST_F(DbTest, TableChoiceAndDataSources) {
  DCV_DBSetParm(h, 1, 3, db.c_str());
  DCV_DBSetParm(h, 1, 5, "nosuch");
  EXPECT_EQ(DCV_OpenInputFile(h, 42, ""), -1);
  EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("nosuch"), std::string::npos);
  DCV_DBSetParm(h, 1, 5, "TOWNS");
  ASSERT_EQ(DCV_OpenInputFile(h, 42, ""), 0);
  ASSERT_EQ(DCV_ReadDict(h), 1);
  char *rec = static_cast<char *>(DCV_InitReadOnly(h));
  ASSERT_EQ(DCV_ReadRecord(h), 0);
  EXPECT_STREQ(rec + get_handle_to_td(h)->fp.dict->offset, "Oslo");
  EXPECT_EQ(DCV_ReadRecord(h), -1);
  DCV_CloseFiles(h);

  EXPECT_EQ(DCV_DBReadSources(h, 18), -1);
  DCV_DBSetParm(h, 1, 4, dir.c_str());
  EXPECT_EQ(DCV_DBReadSources(h, 24), 1);
  char name[DCV_MAX_NAME], desc[DCV_MAX_NAME];
  EXPECT_EQ(DCV_DBGetSource(h, 0, name, desc), 0);
  EXPECT_STREQ(name, "t.db");
  EXPECT_STREQ(desc, "SQLite database");
  EXPECT_EQ(DCV_DBGetSource(h, 1, name, desc), -1);
  EXPECT_STREQ(name, "");
}

TEST_F(DbTest, LoadAndConnectionFailures) {
  // A missing library, and a driver folder others can write, are refused.
  std::string empty = dir + "/none";
  mkdir(empty.c_str(), 0700);
  db_driver_dir = empty;
  EXPECT_EQ(DCV_OpenInputFile(h, 45, ""), -1);
  std::string m = DCV_GetErrorMsg(h);
  EXPECT_EQ(m.rfind("Cannot load library: libdcvsyb.so.1 - ", 0), 0u) << m;
  DCV_SetOption(h, 80, 1, nullptr);
  EXPECT_EQ(DCV_OpenInputFile(h, 45, ""), -1);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)).rfind("Cannot load library: libdcvsybct.so.1 - ", 0), 0u);
  DCV_SetOption(h, 80, 0, nullptr);
  chmod(drivers.c_str(), 0777);
  db_driver_dir = drivers;
  EXPECT_EQ(DCV_OpenInputFile(h, 44, ""), -1);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)).rfind("Cannot load library: libdcvdb2.so.1 - ", 0), 0u);
  chmod(drivers.c_str(), 0700);

  std::string missing = dir + "/missing.mdb";
  EXPECT_EQ(DCV_OpenInputFile(h, 23, missing.c_str()), -1);
  EXPECT_EQ(std::string(get_handle_to_td(h)->db_msg), "Cannot open Access File: " + missing);
  // The password never reaches the messages.
  DCV_DBSetParm(h, 1, 2, "s3cret-pw");
  DCV_DBSetParm(h, 1, 3, (dir + "/nodb/x.db").c_str());
  EXPECT_EQ(DCV_OpenInputFile(h, 24, ""), -1);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)).find("s3cret"), std::string::npos);
  EXPECT_EQ(DCV_OpenInputFile(h, 43, ""), -1);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)), "Error connecting to Database source");
}

// A client-named driver folder is used only when nobody else can write it;
// it is checked again when a driver loads.
TEST_F(DbTest, ClientNamedDriverFolder) {
  std::string empty = dir + "/none";
  mkdir(empty.c_str(), 0700);
  db_driver_dir = empty;  // the library's own folder holds no drivers here
  DCV_DBSetParm(h, 1, 3, db.c_str());
  DCV_DBSetParm(h, 1, 5, "towns");
  EXPECT_EQ(DCV_OpenInputFile(h, 42, ""), -1);

  struct { std::string d; mode_t mode; } refused[] = {{"drivers", 0700}, {drivers, 0770}, {drivers, 0702}};
  for (auto &c : refused) {
    chmod(drivers.c_str(), c.mode);
    EXPECT_EQ(DCV_DBSetDriverDir(h, c.d.c_str()), -1) << c.d << " " << c.mode;
    EXPECT_EQ(std::string(DCV_GetErrorMsg(h)).rfind("Cannot use the driver directory " + c.d, 0), 0u);
  }
  chmod(drivers.c_str(), 0700);
  ASSERT_EQ(DCV_DBSetDriverDir(h, drivers.c_str()), 0);
  ASSERT_EQ(DCV_OpenInputFile(h, 42, ""), 0);
  DCV_CloseFiles(h);
  // a second environment loads its own driver: the folder made writable
  // after it was named is refused then
  int h2 = DCV_OpenEnvironment();
  DCV_DBSetParm(h2, 1, 3, db.c_str());
  ASSERT_EQ(DCV_DBSetDriverDir(h2, drivers.c_str()), 0);
  chmod(drivers.c_str(), 0777);
  EXPECT_EQ(DCV_OpenInputFile(h2, 42, ""), -1);
  EXPECT_NE(std::string(DCV_GetErrorMsg(h2)).find("writable by group or others"), std::string::npos);
  chmod(drivers.c_str(), 0700);
  EXPECT_EQ(DCV_DBSetDriverDir(h2, nullptr), 0);  // back to the library's own folder
  EXPECT_EQ(DCV_OpenInputFile(h2, 42, ""), -1);
  DCV_CloseEnvironment(h2);
  EXPECT_EQ(DCV_DBSetDriverDir(h2, drivers.c_str()), -1);
}

// Data-set information of a database input: the table's kind (the stand-in
// lists plain tables, kind 1); 3 for a name it does not list.
TEST_F(DbTest, DatasetInfoOfTables) {
  DCV_DBSetParm(h, 1, 3, db.c_str());
  DCV_DBSetParm(h, 1, 5, "towns");
  ASSERT_EQ(DCV_OpenInputFile(h, 42, ""), 0);
  int r = 0;
  EXPECT_EQ(DCV_GetDatasetInfo(h, 2, &r, const_cast<char *>("PEOPLE")), 0);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(DCV_GetDatasetInfo(h, 2, &r, const_cast<char *>("towns")), 0);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(DCV_GetDatasetInfo(h, 2, &r, const_cast<char *>("nosuch")), 0);
  EXPECT_EQ(r, 3);
  DCV_CloseFiles(h);
}

TEST_F(DbTest, DelimitedInputHasNoMembers) {
  std::string p = dir + "/a.csv";
  std::ofstream(p) << "x,y\n1,2\n";
  ASSERT_EQ(DCV_OpenInputFile(h, 18, p.c_str()), 0);
  EXPECT_EQ(DCV_ReadMembers(h), -1);
  char name[DCV_MAX_NAME];
  EXPECT_EQ(DCV_GetMemberName(h, 0, name, nullptr), -1);
  EXPECT_EQ(DCV_SetMember(h, "x"), -1);
  EXPECT_EQ(DCV_FormatHasMembers(h), 0);
}

}  // namespace

namespace {

std::string file_bytes(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Names that differ only in case are one column name to SQLite: the table is
// refused before a database file is made, naming both variables, and an
// existing database is left byte for byte as it was.
TEST_F(DbTest, NamesDifferingOnlyInCaseAreRefusedBeforeTheFileIsMade) {
  std::string p = dir + "/dup.csv";
  std::ofstream(p) << "id,Age,name,AGE\n1,2,a,3\n";
  std::string out = dir + "/new.db";
  std::string before = file_bytes(db);
  for (const std::string &target : {out, db}) {
    SCOPED_TRACE(target);
    ASSERT_EQ(DCV_OpenInputFile(h, 18, p.c_str()), 0) << DCV_GetErrorMsg(h);
    ASSERT_EQ(DCV_ReadDict(h), 4);
    DCV_SelectAllVars(h);
    DCV_DBSetParm(h, 2, 5, "dup");
    EXPECT_EQ(DCV_OpenOutFile(h, 44, target.c_str()), -1);
    std::string m = DCV_GetErrorMsg(h);
    EXPECT_NE(m.find("Age"), std::string::npos) << m;
    EXPECT_NE(m.find("AGE"), std::string::npos) << m;
    EXPECT_NE(m.find("differ only in case"), std::string::npos) << m;
    DCV_CloseFiles(h);
  }
  struct stat st;
  EXPECT_NE(stat(out.c_str(), &st), 0) << "an empty database was left behind";
  EXPECT_EQ(file_bytes(db), before);
  // with one of the two left out the table is written
  ASSERT_EQ(DCV_OpenInputFile(h, 18, p.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 4);
  DCV_SelectAllVars(h);
  DCV_SetVarSelect(h, 3, 0);
  ASSERT_EQ(DCV_OpenOutFile(h, 44, out.c_str()), 0) << DCV_GetErrorMsg(h);
  EXPECT_EQ(DCV_TransferAllRecords(h), 1);
  EXPECT_EQ(DCV_CloseFiles(h), 0);
  EXPECT_EQ(run("/usr/bin/python3 -c \"import sqlite3; print(sqlite3.connect('" + out +
                "').execute('SELECT * FROM dup').fetchall())\""),
            "[(1, 2, 'a')]\n");
}

}  // namespace

namespace {

// A table named as an existing one but in other case is that table to
// SQLite: appending (option 75) adds to it, and without an overwrite
// answer it is kept with "Table already exists".
TEST_F(DbTest, ATableNamedInOtherCaseIsTheExistingOne) {
  std::string p = dir + "/t.csv";
  std::ofstream(p) << "name,age,score\nDee,40,1.5\n";
  for (int append : {1, 0}) {
    SCOPED_TRACE(append);
    ASSERT_EQ(DCV_OpenInputFile(h, 18, p.c_str()), 0);
    ASSERT_EQ(DCV_ReadDict(h), 3);
    DCV_SelectAllVars(h);
    DCV_DBSetParm(h, 2, 5, "PEOPLE");
    DCV_SetOption(h, 75, append, nullptr);
    if (append) {
      ASSERT_EQ(DCV_OpenOutFile(h, 44, db.c_str()), 0) << DCV_GetErrorMsg(h);
      EXPECT_EQ(DCV_TransferAllRecords(h), 1);
      EXPECT_EQ(DCV_CloseFiles(h), 0);
    } else {
      EXPECT_EQ(DCV_OpenOutFile(h, 44, db.c_str()), -1);
      EXPECT_EQ(std::string(DCV_GetErrorMsg(h)), "Table already exists: PEOPLE");
      DCV_CloseFiles(h);
    }
  }
  EXPECT_EQ(run("/usr/bin/python3 -c \"import sqlite3; c = sqlite3.connect('" + db +
                "'); print(c.execute('SELECT count(*) FROM people').fetchone()[0], "
                "[r[0] for r in c.execute(\\\"SELECT name FROM sqlite_master WHERE type='table'\\\")])\""),
            "4 ['people', 'towns']\n");
}

}  // namespace
