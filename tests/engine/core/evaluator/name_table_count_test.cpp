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
