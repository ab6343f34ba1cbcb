// S_dynload, the symbol rules as frame strings, and the class settings of
// the registry.
#include <cstring>
#include <string>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/loader.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "fixture_libs.h"
#include "fortran_test_util.h"

// With C linkage the linker matches by name alone, so these three signatures have to be kept in
// step with the definitions by hand.
extern "C" s_object *S_dynload(s_object *call, s_object *args, s_evaluator *ev);
extern "C" void makeEntryNames(char **names, s_int *n, s_evaluator *ev);
extern "C" void S_ftn_symbols(char **names, char **symbols, s_int *n);

namespace {
s_evaluator *engine() {
  S_init(0, nullptr);
  return S_evaluator;
}
s_object *chr(std::initializer_list<const char *> v) {
  s_object *h = alcvec(S_MODE_CHARACTER, (long)v.size(), engine());
  long i = 0;
  for (const char *s : v) h->value.Char[i++] = c_s_cpy(s, engine());
  return h;
}
// Calls S_dynload as the evaluator would, with the operation in _sys_index: 0 opens a library, 1
// closes it and 2 looks symbols up. Without b the argument list has one element, which for a
// lookup means that no library was named.
s_object *dyn(int op, s_object *a, s_object *b = nullptr) {
  s_evaluator *ev = engine();
  s_object *args = alcvec(S_MODE_LIST, b ? 2 : 1, ev);
  args->value.tree[0] = a;
  if (b) args->value.tree[1] = b;
  ev->_sys_index = op;
  return S_dynload(nullptr, args, ev);
}
}  // namespace

// The steps share the loader's state and depend on their order: the library must be open for the
// lookups, and the checks after the close rely on its being the only open one of that name.
TEST(Dynload, OpenLookUpClose) {
  auto &libs = FixtureLibs::get();
  ASSERT_TRUE(libs.ok);
  dyn(0, chr({libs.ftn.c_str()}));
  // a routine defined only under its Fortran symbol is found from its plain name
  s_object *a = dyn(2, chr({"fsum", "nowhere"}));
  // Addresses come back as integers, one for each name, with 0 for a name that isn't found; a miss
  // raises no error.
  EXPECT_NE(a->value.Long[0], 0);
  EXPECT_EQ(a->value.Long[1], 0);
  // with a library: exactly the name given, and nothing cached
  s_object *b = dyn(2, chr({"fbig", "fbig_"}), chr({libs.ftn.c_str()}));
  EXPECT_EQ(b->value.Long[0], 0);
  EXPECT_NE(b->value.Long[1], 0);
  EXPECT_FALSE(load_table_has("fbig_"));
  Outcome o = run_captured([&] { dyn(2, chr({"x"}), chr({"/not/open.so"})); });
  EXPECT_EQ(last_message(), "Library \"/not/open.so\" should be opened first");
  // A number in place of the library's name is taken as an index. Only the start of the message is
  // compared, since rfind with position 0 tests for a prefix; the upper bound is left open.
  s_object *one = alcvec(S_MODE_NUMERIC, 1, engine());
  one->value.Double[0] = 1;
  o = run_captured([&] { dyn(2, chr({"x"}), one); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message().rfind("Invalid index (1) for library: must be between 1 and", 0), 0u);
  dyn(1, chr({libs.ftn.c_str()}));
  // fsum_ is the symbol that the plain name fsum led to above. It must leave the table with its
  // library, because a cached address would point into unloaded code.
  EXPECT_FALSE(load_table_has("fsum_"));
  // Closing twice and opening a file that doesn't exist are recognised by the text in o.err, not
  // by last_message.
  o = run_captured([&] { dyn(1, chr({libs.ftn.c_str()})); });
  EXPECT_NE(o.err.find("has not been opened"), std::string::npos);
  o = run_captured([&] { dyn(0, chr({"/no/such/lib.so"})); });
  EXPECT_NE(o.err.find("\"/no/such/lib.so\" can't be opened as a shared object; check how it was loaded"),
            std::string::npos);
  o = run_captured([&] { dyn(3, chr({"x"})); });
  EXPECT_EQ(last_message(), "Invalid .Internal index (3) to S_dynload");
}

// A dot becomes "_8" and a name that starts with a digit gets "X_" in front, so that both are
// valid C identifiers. The pointers in names are replaced: "print_8default" is one character
// longer than its source and would not fit in a.
TEST(Dynload, SymbolStrings) {
  s_evaluator *ev = engine();
  char a[] = "print.default", b[] = "3d";
  char *names[] = {a, b};
  s_int n = 2;
  makeEntryNames(names, &n, ev);
  EXPECT_STREQ(names[0], "print_8default");
  EXPECT_STREQ(names[1], "X_3d");
  char c[] = "my_fun";
  // S_ftn_symbols leaves its input alone and stores the new strings in out, which needs a slot for
  // each name.
  char *in[] = {c}, *out[1];
  s_int one = 1;
  S_ftn_symbols(in, out, &one);
  EXPECT_STREQ(out[0], "my_fun_");
}

// Class names given with one call are merged over the routine's registered settings. Three
// outcomes are checked: known names are translated to S classes, a class without meaning in
// Fortran raises, and an unknown one warns and becomes "vector".
TEST(Registry, ClassSettings) {
  s_evaluator *ev = engine();
  EXPECT_EQ(init_interface(ev), 1);
  intf_call_settings none{};
  s_entry_point *ep = s_find_interface_settings("reg_classes_f", INTF_FORTRAN, 2, &none, ev);
  // The exact spelling matters: this string gives "numeric", while "double precision" further down
  // is reported as unknown. The two must not be made alike.
  const char *ok[] = {"double precison", "long"};
  intf_call_settings c{};
  c.classes = ok;
  c.nclasses = 2;
  s_entry_point *m = s_merge_call_settings(ep, INTF_FORTRAN, 2, &c, ev);
  EXPECT_STREQ(m->ep_Classes[0]->name, "numeric");
  EXPECT_STREQ(m->ep_Classes[1]->name, "integer");
  // The merged record is released together with the entry it was made from, and only after its
  // classes have been read.
  s_release_call_record(m, ep);
  const char *bad[] = {"list", "double"};
  c.classes = bad;
  // This merge raises, so there is no record to release.
  Outcome o = run_captured([&] { s_merge_call_settings(ep, INTF_FORTRAN, 2, &c, ev); });
  EXPECT_EQ(last_message(), "data of class \"list\" not meaningful in Fortran");
  const char *warned[] = {"double precision", "double"};
  c.classes = warned;
  o = run_captured([&] {
    // The record is released inside the lambda, as w isn't known outside it; the warning is read
    // from the captured output afterwards.
    s_entry_point *w = s_merge_call_settings(ep, INTF_FORTRAN, 2, &c, ev);
    EXPECT_STREQ(w->ep_Classes[0]->name, "vector");
    s_release_call_record(w, ep);
  });
  EXPECT_NE(o.err.find("Class \"double precision\" for argument 1 is not a known interface class; will use \"vector\""),
            std::string::npos);
}
