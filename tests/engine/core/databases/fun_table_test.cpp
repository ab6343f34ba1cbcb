// The evaluator's function table and what attaching, detaching, storing and
// removing do to it; the generic-function table and group members.  Positions are the 0-based search indices.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "core/databases/db_mmap.h"
#include "core/databases/db_read.h"
#include "core/databases/db_table.h"
#include "core/databases/db_write.h"
#include "core/databases/fun_table.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/methods.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/match.h"
#include "core/memory/alloc.h"
#include "core/parse/trees.h"
#include "db_support.h"

namespace {

// A directory database attached at a 1-based position; returns its slot.
long attach_new(const char *name, long position) {
  std::string d = dbtest::scratch_dir();
  mkdir((d + "/__Meta").c_str(), 0700);
  return attach_directory(d.c_str(), name, position, dbtest::engine());
}

// The engine with a working database at position 1 (when no other test
// has made a search list yet), so that ours are attached behind it.
s_evaluator *E() {
  s_evaluator *ev = dbtest::engine();
  if (ev->_end_search_data == 0) {
    if (!db_entry(session_meta_index)) init_session_db(ev);
    attach_new("ftWork", 1);
  }
  return ev;
}

// function() <value>, made in the permanent storage.
s_object *constant_function(double value) {
  s_evaluator *ev = E();
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *f = alcvec(S_MODE_FUNCTION, 1, ev);
  f->value.tree[0] = NUMERIC_VECTOR(ev, value);
  set_alloc(prev, ev);
  return f;
}

double value_of(s_object *f) { return f ? f->value.tree[f->length - 1]->value.Double[0] : -1; }

s_f_table *entry(const char *name) {
  long i = f_table_entry(make_name(name, E()), E());
  return i ? &E()->_f_defs[i] : nullptr;
}

s_object *cached(const char *name) { return get_f_from_table(make_name(name, E()), nullptr, nullptr, nullptr, E()); }
s_object *found(const char *name) { return read_fun(make_name(name, E()), nullptr, nullptr, nullptr, E(), 1); }

}  // namespace

TEST(FunctionTable, AttachDetachStoreAndRemove) {
  s_evaluator *ev = E();
  long n = ev->_end_search_data;
  long a = attach_new("ftA", n + 1), b = attach_new("ftB", n + 2), c = attach_new("ftC", n + 3);
  db_put_data("ftfa", a, constant_function(1), ev);
  db_put_data("ftfc", c, constant_function(3), ev);
  EXPECT_EQ(value_of(found("ftfa")), 1);
  EXPECT_EQ(value_of(found("ftfc")), 3);
  ASSERT_NE(entry("ftfc"), nullptr);
  EXPECT_EQ(entry("ftfa")->position, n);
  EXPECT_EQ(entry("ftfa")->db, a);
  EXPECT_EQ(entry("ftfc")->position, n + 2);
  EXPECT_EQ(entry("ftfc")->db, c);
  // a database attached in front of C: what C supplied is emptied, A's stays
  long d = attach_new("ftD", n + 3);
  EXPECT_NE(cached("ftfa"), nullptr);
  EXPECT_EQ(cached("ftfc"), nullptr);
  EXPECT_EQ(value_of(found("ftfc")), 3);
  EXPECT_EQ(entry("ftfc")->position, n + 3);
  // detaching the database in front of C moves C's entry up by one
  detach_position(n + 3, ev);
  EXPECT_EQ(entry("ftfc")->position, n + 2);
  EXPECT_EQ(value_of(cached("ftfc")), 3);
  EXPECT_EQ(value_of(cached("ftfa")), 1);
  // detaching B (in front of C, behind A): C's moves up, A's is untouched
  detach_position(n + 2, ev);
  EXPECT_EQ(entry("ftfc")->position, n + 1);
  EXPECT_EQ(entry("ftfa")->position, n);
  EXPECT_NE(cached("ftfa"), nullptr);
  // a store always empties the entry; a removal only from the supplying database
  db_put_data("ftfa", c, constant_function(30), ev);
  EXPECT_EQ(cached("ftfa"), nullptr);
  EXPECT_EQ(value_of(found("ftfa")), 1);  // A is still first
  EXPECT_TRUE(do_rm("ftfa", c, 1, ev));
  EXPECT_EQ(value_of(cached("ftfa")), 1);
  EXPECT_TRUE(do_rm("ftfa", a, 1, ev));
  EXPECT_EQ(cached("ftfa"), nullptr);
  EXPECT_EQ(found("ftfa"), nullptr);
  // detaching the supplying database empties the entry
  detach_position(n + 2, ev);
  EXPECT_EQ(cached("ftfc"), nullptr);
  EXPECT_EQ(found("ftfc"), nullptr);
  detach_position(n + 1, ev);
  (void)b;
  (void)d;
}

// While a database is being attached or detached the search list is in
// flux: a function found then is answered but not cached, and the table
// check passes over the entries.
TEST(FunctionTable, NothingCachedOrCheckedWhileAttaching) {
  s_evaluator *ev = E();
  long a = attach_new("ftW", ev->_end_search_data + 1);
  db_put_data("ftfw", a, constant_function(7), ev);
  {
    db_attaching_mark mark;
    EXPECT_EQ(value_of(found("ftfw")), 7);
    EXPECT_EQ(cached("ftfw"), nullptr);
  }
  EXPECT_EQ(db_attaching, 0);
  EXPECT_EQ(value_of(found("ftfw")), 7);
  ASSERT_NE(cached("ftfw"), nullptr);
  // an entry that no longer agrees with its database
  entry("ftfw")->function = constant_function(8);
  {
    db_attaching_mark mark;
    check_f_table(ev);
    EXPECT_EQ(value_of(cached("ftfw")), 8);
  }
  check_f_table(ev);
  EXPECT_EQ(cached("ftfw"), nullptr);
  EXPECT_EQ(value_of(found("ftfw")), 7);
}

TEST(FunctionTable, NamesKeepTheirEntriesAsTheTableGrows) {
  s_evaluator *ev = E();
  s_object *f = constant_function(7);
  put_f_in_table(make_name(".Last.value", ev), f, nullptr, nullptr, nullptr, -1, 0, ev);
  EXPECT_EQ(f_table_entry(make_name(".Last.value", ev), ev), 0);  // never cached
  long first = 0;
  for (int i = 0; i < 250; i++) {
    std::string nm = "ftgrow" + std::to_string(i);
    put_f_in_table(make_name(nm.c_str(), ev), f, nullptr, nullptr, nullptr, -1, 0, ev);
    if (i == 0) first = f_table_entry(make_name(nm.c_str(), ev), ev);
  }
  EXPECT_GE(ev->_max_f_table, 250);
  EXPECT_EQ(ev->_max_f_table % 100, 0);  // 100, doubled
  EXPECT_EQ(f_table_entry(make_name("ftgrow0", ev), ev), first);
  EXPECT_EQ(cached("ftgrow0"), f);
  EXPECT_EQ(cached("ftgrow249"), f);
  S_clear_function_cache_table();
  EXPECT_EQ(cached("ftgrow0"), nullptr);
  EXPECT_EQ(f_table_entry(make_name("ftgrow0", ev), ev), first);
}

TEST(GenericTable, SetUnsetAndGroups) {
  s_evaluator *ev = E();
  auto listed = [ev](const char *g) {
    return ev->_Generics && name_lookup(make_name(g, ev), ev->_Generics, nullptr) != 0;
  };
  s_object *names = alcvec(S_MODE_CHARACTER, 2, ev);
  names->value.Char[0] = const_cast<char *>("ftgA");
  names->value.Char[1] = const_cast<char *>("ftgB");
  EXPECT_EQ(set_generics(names, ev), blt_in_TRUE);
  EXPECT_TRUE(listed("ftgA"));
  EXPECT_TRUE(listed("ftgB"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(set_generics(NUMERIC_VECTOR(ev, 1), ev), blt_in_FALSE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Invalid \"Generics\" from meta-data; ignored\n");
  // a plain function stored under a generic's name the function table knows
  put_f_in_table(make_name("ftgA", ev), constant_function(1), nullptr, nullptr, nullptr, -1, 0, ev);
  testing::internal::CaptureStderr();
  db_function_action("ftgA", -1, 0, ev);  // another object: no warning
  db_function_action("ftgA", -1, 1, ev);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: \"ftgA\" is a generic function; use setDefaultMethod or setGeneric if you want to define the "
            "default or all methods; the non-generic function will be ignored\n");
  // a meta database on the list still has methods for ftgB: it stays
  long n = ev->_end_search_data;
  attach_new("ftG", n + 1);
  long meta = ev->_meta_data_index[n];
  ASSERT_NE(db_entry(meta), nullptr);
  db_put_data("M#ftgB", meta, NUMERIC_VECTOR(ev, 1), ev);
  unset_generics(names, S_DB_NONE, ev);
  EXPECT_FALSE(listed("ftgA"));
  EXPECT_TRUE(listed("ftgB"));
  detach_position(n + 1, ev);
  // the members of a group come from ".GroupsList" in the session meta data
  s_object *groups = alcvec(S_MODE_LIST, 2, ev);
  s_object *ops = alcvec(S_MODE_CHARACTER, 2, ev);
  ops->value.Char[0] = const_cast<char *>("+");
  ops->value.Char[1] = const_cast<char *>("-");
  groups->value.tree[0] = ops;
  groups->value.tree[1] = alcvec(S_MODE_CHARACTER, 0, ev);
  groups->value.tree[0]->name = const_cast<char *>("ftArith");
  groups->value.tree[1]->name = const_cast<char *>("ftEmpty");
  db_put_data(".GroupsList", session_meta_index, groups, ev);
  s_object *m = group_generic_members(make_name("ftArith", ev), ev);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->length, 2);
  EXPECT_STREQ(m->value.Char[1], "-");
  EXPECT_EQ(group_generic_members(make_name("ftNone", ev), ev), nullptr);
  set_genericsCleanup();
  EXPECT_EQ(ev->_Generics, nullptr);
}
