// Routine lookup, the load table, library opening and closing, the symbol
// rules and the call trampolines, with fixture libraries built by the test.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/interface/loader.h"
#include "core/interface/registry.h"
#include "core/interface/trampoline.h"
#include "fixture_libs.h"
#include "fortran_test_util.h"

namespace {
// Checks how a routine name becomes a symbol, how the load table caches addresses and drops them
// with their library, and how calls reach compiled code with up to 128 arguments. Loader state
// belongs to the whole process, so a test that opens a fixture library closes it again, or later
// lookups could find its names. The small helper calls a symbol without arguments, so the returned
// long tells which library answered. Registry tests use routine names of their own because entry
// records outlive the test that made them.
long call_long(const char *sym) { return do_call(nullptr, sym, nullptr, 0, nullptr); }
}  // namespace

TEST(SymbolRules, CAndFortranAndEntryNames) {
  EXPECT_EQ(c_symbol_text("dqrls"), "dqrls");
  EXPECT_EQ(ftn_symbol_text("dqrls"), "dqrls_");
  // An underscore inside the name changes nothing; exactly one is appended.
  EXPECT_EQ(ftn_symbol_text("my_routine"), "my_routine_");
  char buf[32];
  EXPECT_STREQ(Tov_ftn_symbol(buf, "abc"), "abc_");
  EXPECT_STREQ(Tov_c_symbol(buf, "abc"), "abc");
  // A dot becomes _8 and a hash _9; the other special characters become an underscore and their
  // hex code, so a minus (0x2d) gives _2d. A name that does not begin with a letter first gets X_,
  // and the coding still applies after it: .hidden is X_ followed by _8hidden.
  struct Case { const char *in, *out; } cases[] = {
      {"plot", "plot"}, {"print.default", "print_8default"}, {"2d", "X_2d"}, {".hidden", "X__8hidden"},
      {"a_b", "a_5fb"}, {"a-b c", "a_2db_20c"}, {"x#1", "x_91"}, {"_x", "X__5fx"},
  };
  for (auto &c : cases) EXPECT_EQ(entry_name_text(c.in), c.out) << c.in;
}

TEST(Loader, EngineRoutinesAreFoundByName) {
  void *p = get_entry("jstkgt_", nullptr);
  // RTLD_DEFAULT searches the running program, so equal addresses show that the engine's own
  // routine was found and not a wrapper.
  EXPECT_EQ(p, dlsym(RTLD_DEFAULT, "jstkgt_"));
  EXPECT_TRUE(load_table_has("jstkgt_"));
  EXPECT_EQ(get_entry("no_such_routine_anywhere", nullptr), nullptr);
  // A failed lookup must leave no entry, or the name would stay unknown after a library that has
  // it is opened.
  EXPECT_FALSE(load_table_has("no_such_routine_anywhere"));
  char name[] = "d1mach_";
  char *names[] = {name};
  s_int addr = 0;
  S_get_entry(names, &addr);
  // The address travels as an integer, so s_int must be wide enough for a pointer.
  EXPECT_EQ(addr, (s_int)(intptr_t)dlsym(RTLD_DEFAULT, "d1mach_"));
}

TEST(Loader, ByNameRoutinesAreExported) {
  const char *names[] = {"jstkgt_", "jstkrl_", "jstkst_", "zstakz_", "zcstkz_", "encbfc_", "encbfl_", "encr00_",
                         "rdtfmt_", "ptline_", "chpget_", "zzabt_", "xerror_", "xerrwv_", "i1mach_", "d1mach_",
                         "S_c_d1mach", "sort_", "psort8_", "uscale_", "decbfc_", "decr00_", "get_entry",
                         "do_x", "do_call", "S_get_entry", "S_IsOpenedLibrary", "S_encode_axis_num",
                         "S_reset_floating_point_control_word_after_C_call", "in_old_S", "xinout_"};
  // dlsym sees only unmangled names in the dynamic symbol table; a routine that loses its C
  // linkage or its visibility fails here.
  for (const char *n : names) EXPECT_NE(dlsym(RTLD_DEFAULT, n), nullptr) << n;
}

TEST(Loader, LibrariesOpenCacheAndClose) {
  auto &libs = FixtureLibs::get();
  ASSERT_TRUE(libs.ok);
  // a name not found is searched again once a library that has it is open
  EXPECT_EQ(get_entry("which_lib", nullptr), nullptr);
  dl_library *a = dl_open_library(libs.c1.c_str(), nullptr, 1, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(call_long("which_lib"), 1);
  // the later library wins only for names not yet cached
  dl_library *b = dl_open_library(libs.c2.c_str(), nullptr, 1, nullptr);
  ASSERT_NE(b, nullptr);
  // The name was cached from the first library by the call above, so opening a second one that
  // also defines it changes nothing.
  EXPECT_EQ(call_long("which_lib"), 1);
  EXPECT_EQ(call_long("zero_args"), 42);   // found newest first: in the second library
  EXPECT_EQ(call_long("only_in_lib2"), 12);
  // closing drops exactly the names found in that library
  dl_close_library(b, nullptr);
  // Both names were resolved in the second library, while which_lib came from the first and has to
  // stay.
  EXPECT_FALSE(load_table_has("zero_args"));
  EXPECT_FALSE(load_table_has("only_in_lib2"));
  EXPECT_TRUE(load_table_has("which_lib"));
  EXPECT_EQ(get_entry("only_in_lib2", nullptr), nullptr);
  EXPECT_EQ(call_long("zero_args"), 42);   // now from the first library
  // the same file under another path text gives the first record
  std::string cwd = getcwd(nullptr, 0) ? std::string(getcwd(nullptr, 0)) : "";
  ASSERT_EQ(chdir(libs.dir.c_str()), 0);
  // The result must be the same record, not an equal one: with a second record for the file, the
  // single close by handle further down would not be enough to drop which_lib.
  EXPECT_EQ(dl_open_library("libffifix1.so", nullptr, 1, nullptr), a);
  EXPECT_EQ(dl_open_library("./libffifix1.so", nullptr, 1, nullptr), a);
  EXPECT_EQ(dl_open_library("missing.so", nullptr, 1, nullptr), nullptr);   // silently
  // The working directory belongs to the process, so it is put back before anything else uses a
  // relative path.
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  char p1[256];
  std::strcpy(p1, libs.c1.c_str());
  char p2[] = "/nonexistent/lib.so";
  char *paths[] = {p1, p2};
  s_int n = 2, result[2];
  // The count goes by address and one answer is written per path, 1 for an open library and 0 for
  // any other, so result needs as many cells as there are paths.
  S_IsOpenedLibrary(paths, &n, result);
  EXPECT_EQ(result[0], 1);
  EXPECT_EQ(result[1], 0);
  // Closing by handle has to forget the cached names just as closing by record does.
  EXPECT_EQ(dyn_close(a->handle), 1);
  EXPECT_FALSE(load_table_has("which_lib"));
  EXPECT_EQ(get_entry("which_lib", nullptr), nullptr);
}

TEST(Loader, Initialisers) {
  auto &libs = FixtureLibs::get();
  ASSERT_TRUE(libs.ok);
  // A missing initialiser is only reported on standard error; the library still opens and must be
  // closed.
  Outcome o = run_captured([&] {
    dl_library *l = dl_open_library(libs.c1.c_str(), "NotThere", 1, nullptr);
    // Inside the lambda this returns from the lambda only; the test itself goes on.
    ASSERT_NE(l, nullptr);
    dl_close_library(l, nullptr);
  });
  EXPECT_NE(o.err.find("Initializer routine \"NotThere\" not found"), std::string::npos);
  o = run_captured([&] {
    dl_library *l = dl_open_library(libs.c1.c_str(), "LibMain", 1, nullptr);
    dl_close_library(l, nullptr);
  });
  EXPECT_EQ(o.err, "");
  o = run_captured([&] { dl_open_library(libs.c1.c_str(), "LibInitFail", 1, nullptr); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Library initializer routine returned FALSE");
  // A failing initialiser must leave no record of the library. The next open of the same file then
  // starts afresh and can succeed with another initialiser.
  EXPECT_EQ(dl_find_lib(libs.c1.c_str(), nullptr), nullptr);
  dl_library *l = dl_open_library(libs.c1.c_str(), "LibInitOk", 1, nullptr);
  ASSERT_NE(l, nullptr);
  dl_close_library(l, nullptr);
}

// An address taken from a registry record is called directly; every load
// and close of a library forgets what was kept for such addresses, so the
// same routine name reached in another library is that library's.
TEST(Trampoline, RegisteredAddressesAcrossLoadsAndCloses) {
  auto &libs = FixtureLibs::get();
  ASSERT_TRUE(libs.ok);
  // Earlier tests in the same program also raise this counter, so only its growth is compared, not
  // its value.
  unsigned long before = s_entry_point_resets;
  dl_library *a = dl_open_library(libs.c1.c_str(), nullptr, 1, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_GT(s_entry_point_resets, before);
  void *f1 = get_entry("which_lib", nullptr);
  ASSERT_NE(f1, nullptr);
  // Repeating the call covers the first use of the address as well as later ones, when something
  // may already be kept for it.
  for (int i = 0; i < 3; i++) EXPECT_EQ(do_call_registered(f1, "which_lib", nullptr, 0, nullptr), 1);
  unsigned long opened = s_entry_point_resets;
  // f1 is not called after this close, since its code may be unmapped.
  dl_close_library(a, nullptr);
  EXPECT_GT(s_entry_point_resets, opened);
  dl_library *b = dl_open_library(libs.c2.c_str(), nullptr, 1, nullptr);
  ASSERT_NE(b, nullptr);
  // The second library may be mapped where the first one was, so f2 can equal f1. Anything kept
  // for the old address would then be applied to the wrong routine, which is why a close has to
  // reset.
  void *f2 = get_entry("which_lib", nullptr);
  ASSERT_NE(f2, nullptr);
  EXPECT_EQ(do_call_registered(f2, "which_lib", nullptr, 0, nullptr), 2);
  EXPECT_EQ(do_call_registered(nullptr, "which_lib", nullptr, 0, nullptr), 2);  // looked up by symbol
  dl_close_library(b, nullptr);
}

TEST(Trampoline, ArgumentCounts) {
  auto &libs = FixtureLibs::get();
  ASSERT_TRUE(libs.ok);
  dl_library *a = dl_open_library(libs.c1.c_str(), nullptr, 1, nullptr);
  ASSERT_NE(a, nullptr);
  // One word more than the limit, so the call with 129 arguments below still points at storage of
  // that size.
  std::vector<long> w(129);
  long want = 0;
  for (long i = 1; i <= 128; i++) {
    w[i - 1] = 1000 + i;
    // Weighting each value by its position makes the order count. Swapping the first two would
    // give 1002*1 + 1001*2 = 3004 in place of 1001*1 + 1002*2 = 3005, where a plain sum would not
    // change.
    want += (1000 + i) * i;
  }
  EXPECT_EQ(do_call(nullptr, "sum128", w.data(), 128, nullptr), want);
  EXPECT_EQ(do_call(nullptr, "zero_args", nullptr, 0, nullptr), 42);
  Outcome o = run_captured([&] { do_x("sum128", w.data(), 129, nullptr); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Sorry, no more than 128 arguments allowed in dynamic call");
  // The message drops the leading underscore, so this call and the next report the same name.
  o = run_captured([&] { do_x("_nowhere", nullptr, 0, nullptr); });
  EXPECT_EQ(last_message(), "\"nowhere\" is not a symbol in the load table");
  o = run_captured([&] { do_x("nowhere", nullptr, 0, nullptr); });
  EXPECT_EQ(last_message(), "\"nowhere\" is not a symbol in the load table");

  // .C convention: the routine writes into the data it is given
  double x[3] = {1, 2, 3};
  long n = 3;
  // Each argument is one long word holding an address, and the scalar n is passed by address too.
  // This needs a long as wide as a pointer.
  long words[2] = {(long)x, (long)&n};
  do_x("fixfun", words, 2, nullptr);
  EXPECT_EQ(x[2], 6);

  // an engine error inside the routine unwinds through its frame
  long flag = 0;
  long ew[1] = {(long)&flag};
  o = run_captured([&] { do_x("raise_error", ew, 1, nullptr); });
  EXPECT_TRUE(o.raised);
  // The routine sets the flag before it raises, so 1 proves that its body ran and the error did
  // not come from the lookup.
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(last_message(), "raised from compiled code with 1");
  dl_close_library(a, nullptr);
}

TEST(Trampoline, FortranIntegersAndHiddenLengths) {
  auto &libs = FixtureLibs::get();
  ASSERT_TRUE(libs.ok);
  dl_library *f = dl_open_library(libs.ftn.c_str(), nullptr, 1, nullptr);
  ASSERT_NE(f, nullptr);
  // found from the plain name through its Fortran symbol
  EXPECT_EQ(get_entry("fsum", nullptr), nullptr);
  ASSERT_NE(get_entry(ftn_symbol_text("fsum").c_str(), nullptr), nullptr);
  double x[4] = {1, 2, 3, 4.5}, s = 0;
  long n = 4;
  long w[3] = {(long)x, (long)&n, (long)&s};
  do_x("fsum_", w, 3, nullptr);
  // 1 + 2 + 3 + 4.5 = 10.5, written through the address in the third word.
  EXPECT_EQ(s, 10.5);
  long big = 3000000000L;   // beyond 32 bits
  long wb[1] = {(long)&big};
  do_x("fbig_", wb, 1, nullptr);
  // Four times 3000000000. An INTEGER of 32 bits could hold neither number, so this depends on the
  // -fdefault-integer-8 build.
  EXPECT_EQ(big, 12000000000L);
  const char *a = "hello", *b = "xy";
  long la = 0, lb = 0;
  // The lengths of the two strings follow the four declared arguments, by value and in the order
  // of the strings: 5 for hello, 2 for xy.
  long ws[6] = {(long)a, (long)b, (long)&la, (long)&lb, 5, 2};
  do_x("fstrlen_", ws, 6, nullptr);
  EXPECT_EQ(la, 5);
  EXPECT_EQ(lb, 2);
  dl_close_library(f, nullptr);
}

TEST(Trampoline, FloatingPointLevel) {
  // A level of -1 only asks; the cell always comes back holding the level in force before the
  // call. So setting 2 returns 0, and the next query returns 2.
  s_int level = -1;
  S_reset_floating_point_control_word_after_C_call(&level);
  EXPECT_EQ(level, 0);
  level = 2;
  S_reset_floating_point_control_word_after_C_call(&level);
  EXPECT_EQ(level, 0);
  level = -1;
  S_reset_floating_point_control_word_after_C_call(&level);
  EXPECT_EQ(level, 2);
  // The level outlives the test, so it is set back to 0.
  level = 0;
  S_reset_floating_point_control_word_after_C_call(&level);
}

TEST(Registry, CountFixedByFirstCallUntilReset) {
  intf_call_settings none{};
  s_entry_point *ep = s_find_interface_settings("reg_count_routine", INTF_C, 3, &none, nullptr);
  EXPECT_STREQ(ep->ep_symbol_name, "reg_count_routine");
  EXPECT_EQ(ep->ep_nargs, 3);
  Outcome o = run_captured([] { intf_call_settings s{}; s_find_interface_settings("reg_count_routine", INTF_C, 2, &s, nullptr); });
  // The count of 3 was fixed by the call above; a call with 2 must raise and not overwrite it.
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "C routine \"reg_count_routine\" called with 2 arguments, previously called with 3");
  // a routine first used with .C keeps its C symbol under .Fortran
  s_entry_point *again = s_get_entry_point("reg_count_routine", INTF_FORTRAN, nullptr);
  EXPECT_EQ(again, ep);
  EXPECT_STREQ(again->ep_symbol_name, "reg_count_routine");
  // the trace level survives a reset; the count does not
  char nm[] = "reg_count_routine", lang[] = "C";
  char *names[] = {nm}, *langs[] = {lang};
  s_int level = 4;
  s_trace_entry_point(names, langs, &level);
  s_clear_entry_points();
  // Clearing resets the record in place, so ep remains valid. A count of -1 means none is fixed
  // yet, and the next call may bring 2.
  EXPECT_EQ(ep->ep_trace, 4);
  EXPECT_EQ(ep->ep_nargs, -1);
  ep = s_find_interface_settings("reg_count_routine", INTF_C, 2, &none, nullptr);
  EXPECT_EQ(ep->ep_nargs, 2);
  char bad[] = "Java";
  char *badl[] = {bad};
  o = run_captured([&] { s_trace_entry_point(names, badl, &level); });
  EXPECT_EQ(last_message(), "language argument must be C or Fortran");

  s_entry_point *f = s_get_entry_point("reg_ftn_routine", INTF_FORTRAN, nullptr);
  // With no earlier use under .C the Fortran symbol is chosen, unlike for reg_count_routine above.
  EXPECT_STREQ(f->ep_symbol_name, "reg_ftn_routine_");
}

TEST(Registry, CallSettingsMergeIntoACopy) {
  intf_call_settings none{};
  s_entry_point *ep = s_find_interface_settings("reg_merge_routine", INTF_C, 5, &none, nullptr);
  s_int one = 1;
  intf_call_settings s{};
  s.copy = &one;
  s.ncopy = 1;
  // A single copy flag is spread over all five arguments. The merge goes into a separate record,
  // so settings given for one call do not leak into the registered one.
  s_entry_point *m = s_merge_call_settings(ep, INTF_C, 5, &s, nullptr);
  EXPECT_NE(m, ep);
  for (int i = 0; i < 5; i++) EXPECT_EQ(m->ep_copy[i], 1);
  EXPECT_EQ(ep->ep_copy, nullptr);
  // m is a record of its own here, so it is released after the last check on it.
  s_release_call_record(m, ep);
  const char *cls[] = {"double", "integer"};
  intf_call_settings c{};
  c.classes = cls;
  // Classes are not spread like the copy flag: their number has to match the argument count
  // exactly.
  c.nclasses = 2;
  Outcome o = run_captured([&] { s_merge_call_settings(ep, INTF_C, 5, &c, nullptr); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(),
            "Supplied 2 classes for routine \"reg_merge_routine\", not 5, the number of arguments registered");
  // The alias is matched by this exact spelling, and the other spelling has no alias, so the
  // string must stay as it is.
  EXPECT_STREQ(intf_alias_class_name("double precison"), "numeric");
  EXPECT_EQ(intf_alias_class_name("double precision"), nullptr);
}

static long routine_a(void) { return 5; }

TEST(Loader, PreloadedTableAndDatabaseLibraries) {
  // A null name ends the table. Its second entry repeats an engine name to test which address
  // wins.
  l_hash_entry t[] = {{"preloaded_routine_a", (void *)&routine_a}, {"jstkgt_", (void *)&routine_a}, {nullptr, nullptr}};
  // This lookup must come before the table is installed, so that the engine's address is already
  // cached.
  get_entry("jstkgt_", nullptr);
  do_l_hash(t);
  EXPECT_EQ(get_entry("preloaded_routine_a", nullptr), (void *)&routine_a);
  EXPECT_NE(get_entry("jstkgt_", nullptr), (void *)&routine_a);   // a cached name keeps its address
  // Removes the table so that later lookups no longer see its entries.
  do_l_hash(nullptr);

  auto &libs = FixtureLibs::get();
  ASSERT_TRUE(libs.ok);
  std::string dbdir = libs.dir + "/db";
  ASSERT_EQ(system(("mkdir -p " + dbdir + "/.Data && cp " + libs.c2 + " " + dbdir + "/S.so").c_str()), 0);
  // The path given is that of .Data, while S.so lies in the directory above it.
  dl_library *db = dl_open_S_library((dbdir + "/.Data/").c_str(), "", nullptr);
  ASSERT_NE(db, nullptr);
  std::string so = dbdir + "/S.so";
  char p[512];
  std::strcpy(p, so.c_str());
  char *paths[] = {p};
  s_int n = 1, result = -1;
  S_IsOpenedLibrary(paths, &n, &result);
  EXPECT_EQ(result, 0);   // kept by its database only, not listed
  // Searching one library directly returns the address without entering the name in the shared
  // load table.
  EXPECT_NE(dl_get_entry(db, "only_in_lib2", nullptr), nullptr);
  EXPECT_FALSE(load_table_has("only_in_lib2"));
  dl_close_library(db, nullptr);
}
