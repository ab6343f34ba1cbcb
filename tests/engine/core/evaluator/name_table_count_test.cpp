// The count of name-table changes the function look-up relies on: a table
// it once found without a name is passed over while the count stands, so
// every way a name can come into a table (a new table, possibly where an
// old one was; a copy; a name entered; a value given to a name already
// there; a rebuild) must raise it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/memory/names.h"
#include "eval_support.h"

namespace {

struct change {
  const char *what;
  std::function<void(s_name_table *, s_evaluator *)> act;
};

TEST(NameTableCount, EveryWayANameComesInRaisesIt) {
  s_evaluator *ev = evtest::engine();
  s_name_table *t = name_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
  name_enter(make_name("ntc_a", ev), t, -1, 1, ev);
  const change changes[] = {
      {"a new table", [](s_name_table *, s_evaluator *e) { name_tableDelete(name_table_alloc(4, S_FRAME_PERMANENT, e, 1.5), e); }},
      {"a copy", [](s_name_table *x, s_evaluator *e) { name_tableDelete(name_table_copy(x, e), e); }},
      {"a new name", [](s_name_table *x, s_evaluator *e) { name_enter(make_name("ntc_b", e), x, -1, 2, e); }},
      {"a new value for a name there", [](s_name_table *x, s_evaluator *e) { name_enter(make_name("ntc_a", e), x, -1, 7, e); }},
      {"through Name_enter", [](s_name_table *x, s_evaluator *e) { Name_enter(make_name("ntc_c", e), x, -1, 3, e); }},
      {"a name made for the first time", [](s_name_table *, s_evaluator *e) { make_name("ntc_never_made_before", e); }},
  };
  for (const change &c : changes) {
    unsigned long before = name_tables_generation();
    c.act(t, ev);
    EXPECT_GT(name_tables_generation(), before) << c.what;
  }
  name_tableDelete(t, ev);
}

TEST(NameTableCount, ARebuildRaisesIt) {
  s_evaluator *ev = evtest::engine();
  // Eleven names fit a table of 17 slots at ratio 1.5 (11 * 1.5 <= 17 when
  // the eleventh goes in); a rebuild asked for then finds (11 + 1) * 1.5 =
  // 18 > 17 and makes it 37 long (the prime after 34).
  s_name_table *t = name_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
  for (int i = 0; i < 11; i++) name_enter(make_name(("ntc_r" + std::to_string(i)).c_str(), ev), t, -1, i + 1, ev);
  ASSERT_EQ(t->tlen, 17);
  unsigned long before = name_tables_generation();
  EXPECT_EQ(name_table_expand(t, ev), 1);
  EXPECT_EQ(t->tlen, 37);
  EXPECT_GT(name_tables_generation(), before);
  name_tableDelete(t, ev);
}

}  // namespace

namespace {

// The slot of a name, read on the look-up's short paths: a table never
// filled, one whose names were all removed and one given back hold
// nothing; names there give the values entered.
TEST(NameSlot, EmptiedAndGivenBackTables) {
  s_evaluator *ev = evtest::engine();
  s_name *a = make_name("nsl_a", ev), *b = make_name("nsl_b", ev), *c = make_name("nsl_c", ev);
  s_name_table *fresh = name_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
  EXPECT_EQ(s_name_slot(a, fresh), 0u);
  s_name_table *t = name_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
  name_enter(a, t, -1, 4, ev);
  name_enter(b, t, -1, 9, ev);
  EXPECT_EQ(s_name_slot(a, t), 4u);
  EXPECT_EQ(s_name_slot(b, t), 9u);
  EXPECT_EQ(s_name_slot(c, t), 0u);
  name_unhash(a, t, ev);
  EXPECT_EQ(s_name_slot(a, t), 0u);
  EXPECT_EQ(s_name_slot(b, t), 9u);
  name_unhash(b, t, ev);
  ASSERT_EQ(t->entries, 0);
  for (s_name *n : {a, b, c}) EXPECT_EQ(s_name_slot(n, t), 0u) << n->text;
  name_table_free(t, ev);
  ASSERT_EQ(t->tlen, 0);
  for (s_name *n : {a, b, c}) EXPECT_EQ(s_name_slot(n, t), 0u) << n->text;
  EXPECT_EQ(s_name_slot(a, nullptr), 0u);
  name_tableDelete(t, ev);
  name_tableDelete(fresh, ev);
}

}  // namespace
