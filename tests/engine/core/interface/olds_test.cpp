// Old-S structures on the work stack and the argument lookup and coercion of
// old-S routines (cases worked by hand from the layouts).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "core/interface/olds.h"
#include "fortran_test_util.h"

namespace {
// A structure is named by the word index h of a four-word header: W(h) is the character index of
// its name, W(h + 1) its mode, W(h + 2) its length and W(h + 3) the index of its data. The tests
// read and change these words directly through the reference returned here.
long &W(long i) { return olds_word(i); }
f_int str(const char *s) {
  // The length goes in twice: by address as the count to copy, and by value as the trailing length
  // argument that Fortran calls carry for a character string.
  f_int n = (f_int)std::strlen(s);
  return istrng_(s, &n, n);
}
std::string text(long idx) { return fort_char(idx); }
// A caller's array that lives until the end of the test program.
const f_int *A(std::vector<long> v) {
  // Growing the outer vector moves the inner vectors, but a moved vector keeps its heap buffer, so
  // pointers handed out earlier stay valid.
  static std::vector<std::vector<long>> keep;
  keep.push_back(std::move(v));
  return keep.back().data();
}

// A directory of arguments: (name or nullptr, integer values).
f_int arg_directory(std::vector<std::pair<const char *, std::vector<long>>> args) {
  // alcstx_ makes a structure with room for n entries, and its data word leads to the directory.
  // Entry k has its own four header words at d + 8 + 4 * (k - 1), so the first entry is at d + 8
  // and the second at d + 12.
  f_int n = (f_int)args.size(), zero = 0;
  f_int s = alcstx_(&n, &zero);
  f_int d = W(s + 3);
  for (long k = 0; k < n; k++) {
    f_int two = 2, len = (f_int)args[k].second.size(), usedat = 1;
    f_int h = alcvesi_(&two, &len, args[k].second.data(), &usedat);
    // A name word of 0 means the argument was given without a name; the positional lookup depends
    // on it.
    W(h) = args[k].first ? str(args[k].first) : 0;
    // putel_ counts entries from 1.
    f_int kk = k + 1;
    putel_(&d, &kk, &h);
  }
  return d;
}
}  // namespace

TEST(OldSStruct, VectorsAndModes) {
  f_int three = 3, five = 5;
  f_int h = getvec_(&three, &five);
  EXPECT_EQ(W(h + 1), 3);
  EXPECT_EQ(W(h + 2), 5);
  // Real data is addressed in reals, two to a word and counted from 1, so word w starts at real 2w
  // - 1. The data follows the four header words, at word h + 4, which is real 2h + 7; for h = 10
  // that is 27.
  EXPECT_EQ(W(h + 3), 2 * h + 7);
  f_int four = 4, one = 1;
  Outcome o = run_captured([&] { getvec_(&four, &one); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Error: getvec: unrecognized mode in old-S function\n");
  f_int neg = -1, two = 2;
  o = run_captured([&] { getvec_(&two, &neg); });
  EXPECT_EQ(o.err, "Error: zero or neg. array extent\n");

  // With usedat 0 the contents of dummy are ignored. Character elements then share one index of an
  // empty text, and integer elements start at 0.
  f_int usedat = 0, dummy[3] = {0, 0, 0};
  f_int c = alcvesc_(&five, &three, dummy, &usedat);
  long v = W(c + 3);
  EXPECT_EQ(W(v), W(v + 1));
  EXPECT_EQ(W(v), W(v + 2));
  EXPECT_EQ(text(W(v)), "");
  f_int i = alcvesi_(&two, &three, dummy, &usedat);
  EXPECT_EQ(W(W(i + 3) + 2), 0);
  f_int seven = 7;
  EXPECT_EQ(text(gtmode_(&seven)), "unknown");
  EXPECT_EQ(text(gtmode_(&five)), "character");
  // The sign must survive the conversion as well as the digits.
  f_int big = -1234567;
  EXPECT_EQ(text(i2str_(&big)), "-1234567");
}

TEST(OldSStruct, StandardStructures) {
  f_int three = 3, two = 2, zero = 0, five = 5, usedat = 0;
  float data[1] = {0};
  Outcome o = run_captured([&] { alcmasr_(&three, &zero, &five, data, &usedat); });
  EXPECT_EQ(o.err, "Error: zero or neg. array extent\n");
  // The integer variant refuses mode 3, while the same call with mode 2 below succeeds.
  f_int idata[1] = {0};
  o = run_captured([&] { alcmasi_(&three, &two, &two, idata, &usedat); });
  EXPECT_EQ(o.err, "Error: Internal error: bad mode in alcmas i\n");

  // A 2 by 3 matrix is a directory of two entries. "Dim" at d + 8 has its data index in d + 11,
  // leading to the extents 2 and 3. "Data" at d + 12 has its length in d + 14, here 2 * 3 = 6. The
  // word d + 5 holds 21 for a matrix and 20 for a time series.
  f_int m = alcmasi_(&two, &two, &three, idata, &usedat);
  long d = W(m + 3);
  EXPECT_EQ(W(d + 2), 2);
  EXPECT_EQ(W(d + 5), 21);
  EXPECT_EQ(text(W(d + 8)), "Dim");
  EXPECT_EQ(W(W(d + 11)), 2);
  EXPECT_EQ(W(W(d + 11) + 1), 3);
  EXPECT_EQ(text(W(d + 12)), "Data");
  EXPECT_EQ(W(d + 14), 6);

  // The number of observations is (end - start) * frequency + 1. The first series gives (12 - 1) *
  // 1 + 1 = 12, the quarterly one (1951.75 - 1950) * 4 + 1 = 8.
  float s1 = 1, e1 = 12, f1 = 1, s2 = 1950, e2 = 1951.75f, f2 = 4;
  f_int t = alctssn_(&three, &s1, &e1, &f1, nullptr, &usedat);
  EXPECT_EQ(W(W(t + 3) + 14), 12);
  EXPECT_EQ(W(W(t + 3) + 5), 20);
  t = alctssn_(&three, &s2, &e2, &f2, nullptr, &usedat);
  EXPECT_EQ(W(W(t + 3) + 14), 8);
  // An end of 0 with start 1 gives (0 - 1) * 1 + 1 = 0 observations, which fails the same extent
  // check as a matrix without rows.
  float bad_end = 0;
  o = run_captured([&] { alctssn_(&three, &s1, &bad_end, &f1, nullptr, &usedat); });
  EXPECT_EQ(o.err, "Error: zero or neg. array extent\n");

  f_int ext[3] = {2, 3, 4}, k = 3;
  f_int a = alcarsn_(&three, &k, ext, nullptr, &usedat);
  long ad = W(a + 3);
  EXPECT_EQ(W(ad + 10), 3);   // "Dim" length = number of dimensions
  EXPECT_EQ(W(ad + 14), 24);
  f_int dim = ad + 8, i2 = 2, i3 = 3, i4 = 4, one = 1;
  // iqqndx_ returns an offset from 0 for subscripts from 1, first subscript fastest: (2 - 1) + (3
  // - 1) * 2 + (4 - 1) * 6 = 23, the last of 24 elements. Subscripts beyond the third are 1 and
  // add nothing.
  EXPECT_EQ(iqqndx_(&dim, &i2, &i3, &i4, &one, &one, &one), 23);
  f_int ext4[4] = {2, 3, 4, 5}, k4 = 4;
  f_int a4 = alcarsn_(&three, &k4, ext4, nullptr, &usedat);
  f_int dim4 = W(a4 + 3) + 8;
  // The fourth subscript moves by 2 * 3 * 4 = 24 elements, so this also shows that dimensions past
  // the third are counted.
  EXPECT_EQ(iqqndx_(&dim4, &one, &one, &one, &two, &one, &one), 24);
}

TEST(OldSStruct, EnterAppendAndFind) {
  f_int zero = 0, two = 2, one = 1, omit = F_OMITTED;
  f_int s = alcstx_(&zero, &zero);
  f_int dir0 = W(s + 3);
  // A directory with room for exactly two entries replaces the one from alcstx_, so the third
  // entry has to make it grow.
  f_int d = alcdir_(&two, &zero, &zero);
  W(s + 3) = d;
  // The word d + 2 counts the entries in use. It is set to 0 so that the first two calls of
  // yenter_ fill the free places.
  W(d + 2) = 0;
  (void)dir0;
  f_int a = ientry_(&zero, &two, &one, &one), b = ientry_(&zero, &two, &two, &one), c = ientry_(&zero, &two, &two, &two);
  W(a) = str("a");
  W(b) = str("b");
  W(c) = str("c");
  // An omitted position appends the entry; a given one, as for c below, inserts it there and moves
  // the later entries up.
  yenter_(&s, &omit, &a);
  yenter_(&s, &omit, &b);
  EXPECT_EQ(W(s + 3), d);
  yenter_(&s, &one, &c);   // full: grows to capacity 2 * 3
  // Growth puts the directory at another index, so W(s + 3) must be read again; d still names the
  // old one.
  long nd = W(s + 3);
  EXPECT_NE(nd, d);
  EXPECT_EQ(W(nd + 7), 6);
  EXPECT_EQ(W(nd + 2), 3);
  EXPECT_EQ(text(W(nd + 8)), "c");
  EXPECT_EQ(text(W(nd + 12)), "a");
  EXPECT_EQ(text(W(nd + 16)), "b");
  f_int ndir = nd;
  EXPECT_EQ(dirfnd_(&ndir, "a", 1), nd + 12);
  // dirfnd_ tells upper from lower case and answers 0 when no entry has the name.
  EXPECT_EQ(dirfnd_(&ndir, "A", 1), 0);

  f_int r = alcdir_(&zero, &zero, &zero), count = 0;
  std::vector<long> caps;
  for (int i = 0; i < 3; i++) {
    f_int nm = str("x");
    zzrtrn_(&r, &count, &a, &nm);
    caps.push_back(W(r + 7));
  }
  // A full directory grows to twice the number of entries then needed. The first entry needs 1 and
  // gets 2, the second fits, and the third needs 3 and gets 6.
  EXPECT_EQ(caps, (std::vector<long>{2, 2, 6}));
  // Entries four to six fit into the six places; the seventh makes the capacity 2 * 7 = 14.
  for (int i = 0; i < 4; i++) {
    f_int nm = str("y");
    zzrtrn_(&r, &count, &a, &nm);
  }
  EXPECT_EQ(W(r + 7), 14);
  EXPECT_EQ(W(r + 2), 7);
}

TEST(OldSStruct, DeepCopyLevels) {
  // nest n structures, the outermost counted
  auto nested = [](int n) {
    f_int two = 2, one = 1, zero = 0, use = 1;
    f_int v = alcvesi_(&two, &one, A({7}), &use);
    f_int h = v;
    // Each pass wraps the previous result as the single entry of a new unnamed structure, so n
    // counts the structures around the vector, not the vector itself.
    for (int i = 0; i < n; i++) h = alcstr_(&zero, &h);
    return h;
  };
  f_int h20 = nested(20);
  f_int copy = copys_(&h20);
  EXPECT_EQ(W(copy), 0);
  // A different directory index shows that the copy has its own directory and does not share that
  // of the source.
  EXPECT_NE(W(copy + 3), W(h20 + 3));
  f_int h21 = nested(21);
  Outcome o = run_captured([&] { copys_(&h21); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Error: structure with more than 20 levels\n");

  // a taken entry keeps pointing at the original data
  f_int two = 2, three = 3, use = 1, zero = 0;
  f_int v = alcvesi_(&two, &three, A({1, 2, 3}), &use);
  f_int s = alcstr_(&zero, &v);
  // This is the name word of the first entry. The value 1 in it marks the entry as taken, and
  // copys_ then copies the header but not the data behind it.
  long e = W(s + 3) + 8;
  W(e) = 1;
  f_int c = copys_(&s);
  // The first entry's data index is at directory + 8 + 3, hence the 11.
  EXPECT_EQ(W(W(c + 3) + 11), W(v + 3));
  // With the mark removed, the same structure is copied to the bottom: the data index differs
  // while the values agree.
  W(e) = 0;
  c = copys_(&s);
  EXPECT_NE(W(W(c + 3) + 11), W(v + 3));
  EXPECT_EQ(W(W(W(c + 3) + 11) + 2), 3);
}

TEST(OldSStruct, NaOut) {
  f_int two = 2, three = 3, use = 1;
  f_int v = alcvesi_(&two, &three, A({1, S_INT_NA, 3}), &use);
  // The vector's own header is shortened from 3 to 2, and the 3 moves up into the place of the
  // missing value.
  naout_(&v);
  EXPECT_EQ(W(v + 2), 2);
  EXPECT_EQ(W(W(v + 3) + 1), 3);
}

TEST(OldSArgs, LookupByNameAbbreviationAndPosition) {
  f_int formals[3] = {str("x"), str("xlab"), str("xlim")}, nf = 3, yes = 1, no = 0;
  f_int d = arg_directory({{nullptr, {1}}, {"xla", {2}}, {"x", {3}}});
  f_int want = str("x");
  // The lookups depend on each other, because a found argument is used up. The exact name "x"
  // finds the third argument although it was supplied last.
  f_int e = fndarg_(&d, &want, formals, &nf, &yes);
  EXPECT_EQ(W(W(e + 3)), 3);
  want = str("xlab");
  e = fndarg_(&d, &want, formals, &nf, &yes);
  EXPECT_EQ(W(W(e + 3)), 2);
  // "x" and "xlab" have already claimed the two named arguments, which leaves the unnamed one for
  // this formal.
  want = str("xlim");
  e = fndarg_(&d, &want, formals, &nf, &yes);
  EXPECT_EQ(W(W(e + 3)), 1);   // the unnamed argument, by position
  // A name that is not among the formals finds nothing.
  want = str("z");
  EXPECT_EQ(fndarg_(&d, &want, formals, &nf, &yes), 0);
  want = str("x");
  EXPECT_EQ(fndarg_(&d, &want, formals, &nf, &yes), 0);   // never twice

  // "xl" begins both "xlab" and "xlim", so it raises an error even though only "xlab" is being
  // looked for.
  f_int d2 = arg_directory({{"xl", {1}}});
  want = str("xlab");
  Outcome o = run_captured([&] { fndarg_(&d2, &want, formals, &nf, &yes); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Supplied argument names ambiguous when looking for \"xlab\"\n");

  f_int d3 = arg_directory({{"xla", {1}}});
  EXPECT_EQ(fndarg_(&d3, &want, formals, &nf, &no), 0);   // exact names only
  f_int d4 = arg_directory({{"x", {1}}});
  // The word d4 + 9 is the mode of the first entry. With 12 there the name still matches and the
  // entry is marked taken, as the 1 in its name word shows, but the caller gets 0.
  W(d4 + 9) = 12;   // an argument entry that counts as absent
  want = str("x");
  EXPECT_EQ(fndarg_(&d4, &want, formals, &nf, &no), 0);
  EXPECT_EQ(W(d4 + 8), 1);
}

TEST(OldSArgs, StringMatchers) {
  // The tables carry no count; a character index of 1 ends them.
  f_int t1[3] = {str("lines"), str("points"), 1}, t2[3] = {str("lines"), str("lim"), 1};
  f_int li = str("li"), lim = str("lim");
  EXPECT_EQ(match_(&li, t1), 1);
  // match_ returns the position from 1, or -1 when several entries fit: "li" begins both "lines"
  // and "lim".
  EXPECT_EQ(match_(&li, t2), -1);
  EXPECT_EQ(match_(&lim, t2), 2);
  // matchn_ gives 1 for equal texts, 0 for a proper abbreviation and -1 for no match. The empty
  // text counts as no match, although it begins every string.
  EXPECT_EQ(matchn_("ab", "ab", 2, 2), 1);
  EXPECT_EQ(matchn_("ab", "abc", 2, 3), 0);
  EXPECT_EQ(matchn_("", "abc", 0, 3), -1);
  EXPECT_EQ(matchn_("ax", "abc", 2, 3), -1);
}

TEST(OldSArgs, Coercion) {
  f_int two = 2, three = 3, one = 1, zero = 0, use = 1, five = 5, eleven = 11;
  f_int out;
  f_int v = alcvesi_(&two, &three, A({1, S_INT_NA, 3}), &use);
  // The last argument says whether missing values are allowed. The header v is changed in place,
  // and the integer missing value becomes a NaN in the real data.
  ssrclangcoeves_(&v, &out, &three, &one);
  EXPECT_EQ(W(v + 1), 3);
  float *r = fort_real(W(v + 3));
  EXPECT_EQ(r[0], 1.0f);
  EXPECT_TRUE(std::isnan(r[1]));
  EXPECT_EQ(r[2], 3.0f);
  // A fresh vector is needed because v is already real. The refused coercion leaves the missing
  // value in v2, so the second call can fail on it too.
  f_int v2 = alcvesi_(&two, &three, A({1, S_INT_NA, 3}), &use);
  Outcome o = run_captured([&] { ssrclangcoeves_(&v2, &out, &three, &zero); });
  EXPECT_EQ(o.err, "Error: Missing values not allowed\n");
  f_int argname = str("weights");
  o = run_captured([&] { coevesex_(&v2, &out, &three, &zero, &argname); });
  EXPECT_EQ(o.err, "Error: Missing values not allowed in weights\n");

  float vals[2] = {2.7f, -2.7f};
  f_int rv = alcvesr_(&three, &two, vals, &use);
  // Real to integer cuts toward zero: -2.7 gives -2, where rounding down would give -3.
  ssrclangcoeves_(&rv, &out, &two, &zero);
  EXPECT_EQ(W(W(rv + 3)), 2);
  EXPECT_EQ(W(W(rv + 3) + 1), -2);
  float lv[2] = {0.0f, 0.5f};
  f_int rl = alcvesr_(&three, &two, lv, &use);
  // Coercion to mode 1 tests for nonzero instead of cutting, so 0.5 becomes 1 and not 0.
  ssrclangcoeves_(&rl, &out, &one, &zero);
  EXPECT_EQ(W(W(rl + 3)), 0);
  EXPECT_EQ(W(W(rl + 3) + 1), 1);

  f_int cv = alcvesc_(&five, &one, A({str("a")}), &use);
  o = run_captured([&] { ssrclangcoeves_(&cv, &out, &three, &zero); });
  EXPECT_EQ(o.err, "Cannot change character to real\n");
  ssrclangcoeves_(&cv, &out, &five, &zero);
  EXPECT_EQ(W(cv + 1), 5);
  // A request for mode 11 succeeds and leaves the character vector in mode 5.
  ssrclangcoeves_(&cv, &out, &eleven, &one);
  EXPECT_EQ(W(cv + 1), 5);
}

TEST(OldSArgs, StandardStructureCoercion) {
  f_int two = 2, three = 3, zero = 0, use = 1, six = 6, ten = 10;
  std::vector<long> six_vals = {1, 2, 3, 4, 5, 6};
  f_int p = alcvesi_(&two, &six, six_vals.data(), &use), data, dim;
  // A plain vector of six becomes a matrix of 6 rows and 1 column. The header p itself turns into
  // a structure, and data and dim receive the indexes of its two entries.
  coemas_(&p, &data, &dim, &two, &zero);
  EXPECT_EQ(W(p + 1), 6);
  long d = W(p + 3);
  EXPECT_EQ(W(d + 5), 21);
  EXPECT_EQ(text(W(d + 8)), "Dim");
  EXPECT_EQ(text(W(d + 12)), "Data");
  EXPECT_EQ(W(W(dim + 3)), 6);
  EXPECT_EQ(W(W(dim + 3) + 1), 1);
  EXPECT_EQ(data, d + 12);

  std::vector<long> ten_vals(10, 1);
  f_int q = alcvesi_(&two, &ten, ten_vals.data(), &use);
  // Without time parameters the series runs from 1 to 10 at frequency 1, kept as three reals. Mode
  // 3 is asked for, so the integer values become real as well.
  coetss_(&q, &data, &dim, &three, &zero);
  float *t = fort_real(W(dim + 3));
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[1], 10);
  EXPECT_EQ(t[2], 1);
  EXPECT_EQ(W(data + 1), 3);
  f_int a = alcvesi_(&two, &ten, ten_vals.data(), &use);
  // As an array, the vector has one dimension with extent 10.
  coears_(&a, &data, &dim, &two, &zero);
  EXPECT_EQ(W(dim + 2), 1);
  EXPECT_EQ(W(W(dim + 3)), 10);

  f_int ext[3] = {1, 2, 3}, k = 3;
  f_int arr = alcarsn_(&two, &k, ext, nullptr, &zero);
  Outcome o = run_captured([&] { coemas_(&arr, &data, &dim, &two, &zero); });
  EXPECT_EQ(o.err, "Error: Cannot coerce multi-way array to matrix\n");

  f_int s = alcstr_(&zero, &p), res;
  f_int before = s;
  // A structure passes through with s unchanged, while the plain vector below is wrapped: res then
  // names a structure whose first entry is called "Data".
  coehis_(&s, &res);
  EXPECT_EQ(s, before);
  f_int plain = alcvesi_(&two, &three, six_vals.data(), &use);
  coehis_(&plain, &res);
  EXPECT_EQ(W(res + 1), 6);
  EXPECT_EQ(text(W(W(res + 3) + 8)), "Data");
}

TEST(OldSArgs, Messages) {
  f_int fname = str("plot"), zero = 0, three = 3;
  // The count of 0 leaves the text out, and the colon with it; the trailing 3 is only the string
  // length that goes with the call.
  Outcome o = run_captured([&] { serrpr_(&fname, "bad", &zero, 3); });
  EXPECT_EQ(o.err, "Error in plot\n");
  o = run_captured([&] { swarnp_(&fname, "odd", &three, 3); });
  EXPECT_EQ(o.err, "Warning in plot: odd\n");
}

// Character indexes count from the character common and are negative for
// texts that lie below it (here a static array of the test program, mapped
// below the engine library): names given that way are still found.
TEST(OldSStructures, NamesAtNegativeCharacterIndexes) {
  static char data_name[] = "Data";
  static char dim_name[] = "Dim";
  f_int idx = fort_char_index(data_name);
  // The test has a point only if the text really lies below the character common, so it stops here
  // otherwise.
  ASSERT_LT(idx, 0);
  f_int zero = 0, one = 1, two = 2, three = 3;
  // The directory starts without room, so these entries also pass through the growing path before
  // they are looked up by name.
  f_int d = alcdir_(&zero, &zero, &zero), count = 0;
  float vals[2] = {1.5f, 2.5f};
  f_int v = alcvesr_(&three, &two, vals, &one);
  f_int dims[1] = {2};
  f_int m = alcvesi_(&two, &one, dims, &one);
  f_int dn = fort_char_index(dim_name);
  zzrtrn_(&d, &count, &m, &dn);
  zzrtrn_(&d, &count, &v, &idx);
  EXPECT_EQ(dirfnd_(&d, "Data", 4), d + 12);
  EXPECT_EQ(dirfnd_(&d, "Dim", 3), d + 8);
}
