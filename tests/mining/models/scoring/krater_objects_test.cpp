// Scoring objects: vectors, lists, factors, the hash table, matrices, model
// matrices and data sets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "krater_util.h"

TEST(KraterObjects, FactorFromStringsKeepsOrderOfFirstAppearance) {
  const char* s[] = {"b", "a", "b"};
  KObj f;
  ASSERT_EQ(KraterFactor_createFromStrings(&f, 3, s), 1);
  ASSERT_TRUE(KraterFactor_isValid(&f));
  const KraterObject* codes = krater_element(&f, 0);
  const KraterObject* levels = krater_element(&f, 1);
  ASSERT_EQ(levels->length, 2);
  EXPECT_STREQ(((char**)levels->data)[0], "b");
  EXPECT_STREQ(((char**)levels->data)[1], "a");
  EXPECT_EQ(((int64_t*)codes->data)[0], 0);
  EXPECT_EQ(((int64_t*)codes->data)[1], 1);
  EXPECT_EQ(((int64_t*)codes->data)[2], 0);
}

TEST(KraterObjects, ClassWordsOfModes) {
  struct { int64_t mode; const char* word; } cases[] = {
      {0, "null"}, {1, "Vector"}, {5, "Vector"}, {21, "Vector"}, {61, "Factor"}, {1004, "Matrix"},
      {1005, "ModelMatrix"}, {1006, "DataSet"}, {2001, "unknown"}, {-3, "unknown"}};
  for (auto& c : cases) {
    char buf[64] = {0};
    EXPECT_EQ(Krater_getClassFromMode(buf, 63, c.mode), (int64_t)strlen(c.word));
    EXPECT_STREQ(buf, c.word) << c.mode;
  }
}

TEST(KraterObjects, VectorEdges) {
  KObj v;
  int64_t mode = 0;
  EXPECT_EQ(KraterObject_getMode(&mode, &v), 2);
  EXPECT_EQ(mode, -1);
  ASSERT_EQ(KraterVector_create(&v, 2, KRATER_MODE_STRING, nullptr), 1);
  EXPECT_EQ(KraterVector_setStringAt(&v, 2, "abc"), 1);  // index = length appends
  EXPECT_EQ(v->length, 3);
  EXPECT_EQ(KraterVector_setStringAt(&v, 4, "x"), 2);
  char buf[4];
  EXPECT_EQ(KraterVector_getStringAt(buf, 3, &v, 2), 0);  // no room for the terminator
  EXPECT_EQ(KraterVector_getStringAt(buf, 4, &v, 2), 1);
  EXPECT_STREQ(buf, "abc");
  // Strings beyond a cell are refused, not cut.
  std::string s255(255, 'x'), s256(256, 'y');
  EXPECT_EQ(KraterVector_addString(&v, s255.c_str()), 1);
  EXPECT_EQ(KraterVector_addString(&v, s256.c_str()), 2);
  EXPECT_EQ(KraterVector_setStringAt(&v, 0, s256.c_str()), 2);
  EXPECT_EQ(v->length, 4);
  // Typed accessors on another kind answer 0.
  EXPECT_EQ(KraterVector_addDouble(&v, 1.0), 0);
  testing::internal::CaptureStdout();
  KObj e;
  e->mode = KRATER_MODE_DOUBLE;
  EXPECT_EQ(KraterVector_print(&e), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(KraterObjects, ListAddToEmptyNamedListGivesPlainList) {
  KObj l, x;
  l->mode = KRATER_MODE_NAMEDLIST;
  double one = 1.0;
  ASSERT_EQ(KraterVector_create(&x, 1, KRATER_MODE_DOUBLE, &one), 1);
  ASSERT_EQ(KraterList_add(&l, &x, "first"), 1);
  EXPECT_EQ(l->mode, KRATER_MODE_LIST);
  EXPECT_EQ(l->length, 1);
  const KraterObject* names = krater_element(&l, 1);
  ASSERT_EQ(names->length, 1);
  EXPECT_STREQ(((char**)names->data)[0], "first");
  ASSERT_EQ(KraterList_add(&l, &x, "second"), 1);
  KObj copy;
  ASSERT_EQ(KraterObject_clone(&copy, &l), 1);
  EXPECT_TRUE(KraterList_isValid(&copy));
  EXPECT_EQ(copy->length, 2);
}

TEST(KraterObjects, HashTableNewestEntryWins) {
  KraterHashTable* t = KraterHashTable_createHash();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->nBuckets, 769u);
  KraterHashTable_put(t, "k", 1);
  KraterHashTable_put(t, "k", 2);
  EXPECT_EQ(KraterHashTable_get(t, "k"), 2);
  EXPECT_EQ(KraterHashTable_get(t, "absent"), -1);
  KraterHashTable_freeHash(t);
}

TEST(KraterMatrix, PrintsAsRowAndColumnLabels) {
  double x[] = {1, 2, 3, 4};
  const char* cn[] = {"a", "b"};
  KObj m;
  ASSERT_EQ(KraterDoubleMatrix_create(&m, 2, 2, x, nullptr, cn), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(KraterDoubleMatrix_print(&m), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "     a, b\n[1,] 1, 3\n[2,] 2, 4\n");
}

TEST(KraterMatrix, DataSetConversionExpandsFactors) {
  KObj d, m, mm;
  ASSERT_EQ(makeDataSet(&d, {{"x", {1.5, 2.5, 3.5}, {}}, {"g", {}, {"a", "b", "a"}}}), 1);
  ASSERT_EQ(KraterDoubleMatrix_createFromDataSet(&m, &d), 1);
  EXPECT_EQ(krater_ncol(&m), 3);
  const KraterObject* names = krater_element(&m, 3);
  EXPECT_STREQ(((char**)names->data)[0], "x");
  EXPECT_STREQ(((char**)names->data)[1], "g(a)");
  EXPECT_STREQ(((char**)names->data)[2], "g(b)");
  const double* v = krater_matrixData(&m);
  double want[] = {1.5, 2.5, 3.5, 1, 0, 1, 0, 1, 0};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(v[i], want[i]) << i;
  ASSERT_EQ(KraterModelMatrix_createFromDataSet(&mm, &d), 1);
  EXPECT_TRUE(KraterModelMatrix_isValid(&mm));
  // Two factors of 2 and 3 levels give 5 columns, the second's in 2 to 4.
  KObj d2, m2;
  ASSERT_EQ(makeDataSet(&d2, {{"f", {}, {"p", "q", "p"}}, {"h", {}, {"u", "v", "w"}}}), 1);
  ASSERT_EQ(KraterDoubleMatrix_createFromDataSet(&m2, &d2), 1);
  EXPECT_EQ(krater_ncol(&m2), 5);
  EXPECT_STREQ(((char**)krater_element(&m2, 3)->data)[4], "h(w)");
  EXPECT_EQ(krater_matrixData(&m2)[1 + 3 * 3], 1.0);  // row 1 has level v: column 3
}

TEST(KraterMatrix, OutOfRangeFactorCodesStayZero) {
  KObj d, m;
  ASSERT_EQ(makeDataSet(&d, {{"g", {}, {"a", "b"}}}), 1);
  int64_t* codes = (int64_t*)krater_element(krater_element(krater_element(&d, 0), 0), 0)->data;
  codes[0] = 7;  // no level: the row stays 0 and nothing is written elsewhere
  codes[1] = -1;
  ASSERT_EQ(KraterDoubleMatrix_createFromDataSet(&m, &d), 1);
  const double* v = krater_matrixData(&m);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], 0.0);
}

TEST(KraterDataSet, ColumnSetterAndCellAccessCheckTheirRanges) {
  KObj d, shortCol, goodCol;
  ASSERT_EQ(makeDataSet(&d, {{"x", {1, 2, 3}, {}}}), 1);
  double two[] = {1, 2}, three[] = {4, 5, 6};
  ASSERT_EQ(KraterVector_create(&shortCol, 2, KRATER_MODE_DOUBLE, two), 1);
  ASSERT_EQ(KraterVector_create(&goodCol, 3, KRATER_MODE_DOUBLE, three), 1);
  EXPECT_EQ(KraterDataSet_setColumnAt(&d, 0, &shortCol), 2);
  EXPECT_EQ(KraterDataSet_setColumnAt(&d, 1, &goodCol), 2);  // index = ncol
  EXPECT_EQ(KraterDataSet_setColumnAt(&d, 0, &goodCol), 1);
  EXPECT_EQ(cell(&d, 0, 2), 6.0);
  EXPECT_TRUE(std::isnan(cell(&d, 0, 3)));
  EXPECT_TRUE(std::isnan(cell(&d, 1, 0)));
  EXPECT_TRUE(std::isnan(cell(&d, -1, 0)));
  testing::internal::CaptureStdout();
  EXPECT_EQ(KraterDataSet_print(&d), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "     x\n[1,] 4\n[2,] 5\n[3,] 6\n\n");
}

// The texts of a string vector.
static std::vector<std::string> strings(const KraterObject* v) {
  std::vector<std::string> out;
  for (int64_t i = 0; i < v->length; ++i) out.push_back(((char* const*)v->data)[i]);
  return out;
}

TEST(KraterMatrix, DimensionsAndNames) {
  double x[] = {1, 2, 3, 4, 5, 6};
  const char* rn[] = {"r1", "r2"};
  const char* cn[] = {"a", "b", "c"};
  const char* noFirst[] = {nullptr, "b", "c"};
  KObj m, none;
  ASSERT_EQ(KraterDoubleMatrix_create(&m, 2, 3, x, rn, noFirst), 1);
  int64_t n = -1;
  EXPECT_EQ(KraterDoubleMatrix_getNRows(&n, &m), 1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(KraterDoubleMatrix_getNColumns(&n, &m), 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(KraterDoubleMatrix_getNRows(&n, &none), 2);
  EXPECT_EQ(KraterDoubleMatrix_getNColumns(nullptr, &m), 2);
  {
    KObj r, c;
    ASSERT_EQ(KraterDoubleMatrix_getRowNames(&r, &m), 1);
    EXPECT_EQ(strings(&r), (std::vector<std::string>{"r1", "r2"}));
    ASSERT_EQ(KraterDoubleMatrix_getColumnNames(&c, &m), 1);   // a null first name: none were kept
    EXPECT_EQ(c->length, 0);
    EXPECT_EQ(KraterDoubleMatrix_getColumnNames(&c, &none), 2);
  }
  // names from strings: nrow of them for the rows, ncol for the columns
  const char* more[] = {"p", "q", "s", "t"};
  ASSERT_EQ(KraterDoubleMatrix_setRowNamesFromStrings(&m, more), 1);
  ASSERT_EQ(KraterDoubleMatrix_setColumnNamesFromStrings(&m, more), 1);
  EXPECT_EQ(strings(krater_element(&m, 2)), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(strings(krater_element(&m, 3)), (std::vector<std::string>{"p", "q", "s"}));
  EXPECT_EQ(KraterDoubleMatrix_setRowNamesFromStrings(&m, noFirst), 2);
  EXPECT_EQ(KraterDoubleMatrix_setColumnNamesFromStrings(&m, nullptr), 2);
  // names from a vector: a copy replaces the old names
  KObj v;
  ASSERT_EQ(KraterVector_create(&v, 3, KRATER_MODE_STRING, cn), 1);
  ASSERT_EQ(KraterDoubleMatrix_setColumnNames(&m, &v), 1);
  ASSERT_EQ(KraterVector_setStringAt(&v, 0, "changed"), 1);
  EXPECT_EQ(strings(krater_element(&m, 3)), (std::vector<std::string>{"a", "b", "c"}));
  // row names must be a string vector of no names or of nrow names, else
  // the matrix would no longer be valid: refused, and the names stay
  KObj empty, numbers, noNames;
  double one[] = {1, 2};
  ASSERT_EQ(KraterVector_create(&numbers, 2, KRATER_MODE_DOUBLE, one), 1);
  noNames->mode = KRATER_MODE_STRING;
  EXPECT_EQ(KraterDoubleMatrix_setRowNames(&m, &empty), 2);
  EXPECT_EQ(KraterDoubleMatrix_setRowNames(&m, &numbers), 2);
  EXPECT_EQ(KraterDoubleMatrix_setRowNames(&m, &v), 2);   // three names for two rows
  EXPECT_EQ(KraterDoubleMatrix_setColumnNames(&m, &numbers), 2);
  EXPECT_TRUE(KraterDoubleMatrix_isValid(&m));
  EXPECT_EQ(strings(krater_element(&m, 2)), (std::vector<std::string>{"p", "q"}));
  ASSERT_EQ(KraterDoubleMatrix_setRowNames(&m, &noNames), 1);
  EXPECT_EQ(krater_element(&m, 2)->length, 0);
  EXPECT_TRUE(KraterDoubleMatrix_isValid(&m));
}

TEST(KraterModelMatrix, CreatedPrintedAndRefused) {
  KObj mm;
  ASSERT_EQ(KraterModelMatrix_create(&mm, 2, 3, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(mm->mode, KRATER_MODE_MODELMATRIX);
  EXPECT_TRUE(KraterModelMatrix_isValid(&mm));
  const KraterObject* level = krater_element(&mm, 4);
  EXPECT_EQ(level->length, 3);   // one empty element per column
  for (int64_t j = 0; j < 3; ++j) EXPECT_EQ(krater_element(level, j)->mode, KRATER_MODE_NULL);
  KObj bad;
  EXPECT_EQ(KraterModelMatrix_create(&bad, 0, 3, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(KraterModelMatrix_create(nullptr, 2, 3, nullptr, nullptr, nullptr), 2);

  // x (numbers) and g (levels a, b): the matrix x, g(a), g(b), then the levels
  KObj d, fm;
  ASSERT_EQ(makeDataSet(&d, {{"x", {1.5, 2.5}, {}}, {"g", {}, {"a", "b"}}}), 1);
  ASSERT_EQ(KraterModelMatrix_createFromDataSet(&fm, &d), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(KraterModelMatrix_print(&fm), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "     x, g(a), g(b)\n[1,] 1.5, 1, 0\n[2,] 2.5, 0, 1\n\nFactor levels:\n$x\n\n$g\na, b\n\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(KraterModelMatrix_print(&bad), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid pdMatrix\n");
}

TEST(KraterDataSet, CreatedWithModesAndNamed) {
  int64_t modes[] = {KRATER_MODE_DOUBLE, KRATER_MODE_STRING, KRATER_MODE_FACTOR};
  KObj d;
  ASSERT_EQ(KraterDataSet_create(&d, 2, 3, modes), 1);
  EXPECT_EQ(d->mode, KRATER_MODE_DATASET);
  EXPECT_TRUE(KraterDataSet_isValid(&d));
  struct {
    int64_t index, result, mode;
  } cases[] = {{0, 1, KRATER_MODE_DOUBLE}, {1, 1, KRATER_MODE_STRING}, {2, 1, KRATER_MODE_FACTOR},
               {3, 2, -9}, {-1, 2, -9}};
  for (auto& c : cases) {
    int64_t mode = -9;
    EXPECT_EQ(KraterDataSet_getColumnMode(&mode, &d, c.index), c.result) << c.index;
    EXPECT_EQ(mode, c.mode) << c.index;
  }
  // without names the copies are empty strings, nrow or ncol of them
  {
    KObj r, c;
    r->mode = KRATER_MODE_STRING;
    c->mode = KRATER_MODE_STRING;
    ASSERT_EQ(KraterDataSet_getRowNames(&r, &d), 1);
    ASSERT_EQ(KraterDataSet_getColumnNames(&c, &d), 1);
    EXPECT_EQ(strings(&r), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(strings(&c), (std::vector<std::string>{"", "", ""}));
  }
  const char* rn[] = {"first", "second", "third"};
  ASSERT_EQ(KraterDataSet_setColumnNamesFromStrings(&d, rn), 1);
  ASSERT_EQ(KraterDataSet_setRowNamesFromStrings(&d, rn), 1);
  EXPECT_EQ(strings(krater_element(&d, 2)), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(strings(krater_element(&d, 3)), (std::vector<std::string>{"first", "second", "third"}));
  // a names vector replaces only its own names, and needs enough of them
  const char* two[] = {"u", "v"};
  KObj v, one;
  ASSERT_EQ(KraterVector_create(&v, 2, KRATER_MODE_STRING, two), 1);
  ASSERT_EQ(KraterDataSet_setRowNames(&d, &v), 1);
  EXPECT_EQ(strings(krater_element(&d, 2)), (std::vector<std::string>{"u", "v"}));
  EXPECT_EQ(strings(krater_element(&d, 3)), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(KraterDataSet_setColumnNames(&d, &v), 2);
  ASSERT_EQ(KraterVector_create(&one, 1, KRATER_MODE_STRING, two), 1);
  EXPECT_EQ(KraterDataSet_setRowNames(&d, &one), 2);
  {
    KObj c;
    c->mode = KRATER_MODE_STRING;
    ASSERT_EQ(KraterDataSet_getColumnNames(&c, &d), 1);
    EXPECT_EQ(strings(&c), (std::vector<std::string>{"first", "second", "third"}));
  }
  // an unknown column mode stops the creation with 0; no modes leave empty columns
  int64_t seven[] = {KRATER_MODE_DOUBLE, 7};
  KObj partial, plain;
  EXPECT_EQ(KraterDataSet_create(&partial, 2, 2, seven), 0);
  ASSERT_EQ(KraterDataSet_create(&plain, 2, 2, nullptr), 1);
  int64_t mode = -9;
  EXPECT_EQ(KraterDataSet_getColumnMode(&mode, &plain, 0), 1);   // an empty record is a valid vector of mode 0
  EXPECT_EQ(mode, KRATER_MODE_NULL);
  EXPECT_EQ(KraterDataSet_create(&plain, 0, 2, nullptr), 2);
}

// A dim whose product wraps 64 bits held "no elements": {2^33, 2^31}
// over an empty data vector passed as a valid matrix of 2^64 cells (its
// product wrapped to 0), and create made one; both are refused now.
TEST(KraterMatrix, DimsWhoseProductWrapsAreRefused) {
  const int64_t big[][2] = {{(int64_t)1 << 33, (int64_t)1 << 31}, {(int64_t)1 << 62, 4}, {3, INT64_MAX}};
  for (auto& dim : big) {
    KObj m;
    EXPECT_EQ(KraterDoubleMatrix_create(&m, dim[0], dim[1], nullptr, nullptr, nullptr), 2) << dim[0];
    ASSERT_EQ(KraterDoubleMatrix_create(&m, 1, 1, nullptr, nullptr, nullptr), 1);
    KraterObject* data = krater_element(&m, 0);
    ASSERT_EQ(KraterObject_destroy(data), 1);  // an empty double vector
    int64_t* d = (int64_t*)krater_element(&m, 1)->data;
    d[0] = dim[0];
    d[1] = dim[1];
    EXPECT_FALSE(KraterDoubleMatrix_isValid(&m)) << dim[0] << " x " << dim[1];
  }
  KObj zero;  // a dim with a zero over no elements is still a valid shape
  ASSERT_EQ(KraterDoubleMatrix_create(&zero, 1, 1, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(KraterObject_destroy(krater_element(&zero, 0)), 1);
  ((int64_t*)krater_element(&zero, 1)->data)[0] = 0;
  EXPECT_TRUE(KraterDoubleMatrix_isValid(&zero));
}

// A list is released whatever its elements hold: a factor whose codes are
// doubles, or a matrix whose dim does not fit its data, made destroy
// answer 2 and keep (leak) the whole tree.
TEST(KraterObjects, ListsHoldingInvalidElementsAreReleased) {
  KObj l, f, m;
  int64_t codes[] = {0, 1};
  const char* levels[] = {"a", "b"};
  ASSERT_EQ(KraterFactor_create(&f, 2, codes, 2, levels), 1);
  ASSERT_EQ(KraterList_add(&l, &f, "f"), 1);
  ASSERT_EQ(KraterDoubleMatrix_create(&m, 2, 2, nullptr, nullptr, nullptr), 1);
  ASSERT_EQ(KraterList_add(&l, &m, "m"), 1);
  krater_element(krater_element(&l, 0), 0)->mode = KRATER_MODE_DOUBLE;  // codes that are no long vector
  ((int64_t*)krater_element(krater_element(&l, 1), 1)->data)[0] = 7;     // 7 rows over 4 elements
  EXPECT_FALSE(KraterFactor_isValid(krater_element(&l, 0)));
  EXPECT_FALSE(KraterDoubleMatrix_isValid(krater_element(&l, 1)));
  EXPECT_FALSE(KraterObject_isValid(&l));
  EXPECT_EQ(KraterObject_destroy(&l), 1);
  EXPECT_EQ(l->length, 0);
  EXPECT_EQ(l->data, nullptr);
}

// A column's accessors check the data set's shape and that column only:
// every column of a data set of 60000 read, set and read again takes a
// moment (each call examined every column first: 1.1e10 checks, about 40
// s), and a damaged column is refused by the calls that reach it.
TEST(KraterDataSet, ColumnAccessorsCheckTheirColumnOnly) {
  const int64_t ncol = 60000;
  std::vector<int64_t> modes((size_t)ncol, KRATER_MODE_DOUBLE);
  KObj d, col;
  ASSERT_EQ(KraterDataSet_create(&d, 1, ncol, modes.data()), 1);
  const double two = 2.0;
  ASSERT_EQ(KraterVector_create(&col, 1, KRATER_MODE_DOUBLE, &two), 1);
  int64_t wrong = 0;
  for (int64_t j = 0; j < ncol; ++j) {
    int64_t mode = -9;
    if (KraterDataSet_getColumnMode(&mode, &d, j) != 1 || mode != KRATER_MODE_DOUBLE) ++wrong;
    if (KraterDataSet_setColumnAt(&d, j, &col) != 1) ++wrong;
    if (KraterDataSet_getNonStringValue(&d, (int32_t)j, 0) != 2.0) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  KraterObject* damaged = krater_element(krater_element(&d, 0), 5);
  const int64_t length = damaged->length;
  damaged->length = -1;
  int64_t mode = -9;
  EXPECT_FALSE(KraterDataSet_isValid(&d));
  EXPECT_EQ(KraterDataSet_getColumnMode(&mode, &d, 5), 2);
  EXPECT_TRUE(std::isnan(KraterDataSet_getNonStringValue(&d, 5, 0)));
  EXPECT_EQ(KraterDataSet_setColumnAt(&d, 5, &col), 2);
  EXPECT_EQ(KraterDataSet_getColumnMode(&mode, &d, 6), 1);
  EXPECT_EQ(KraterDataSet_getNonStringValue(&d, 6, 0), 2.0);
  damaged->length = length;
}
