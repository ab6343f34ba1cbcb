// Index tables, frame name tables and map tables.
#include <gtest/gtest.h>

#include <string>

#include "core/databases/frame_objects.h"
#include "core/evaluator/errors.h"
#include "core/memory/index_table.h"
#include "test_support.h"

using namespace memtest;

namespace {
// The text is copied before the buffer is freed, since get_last_message leaves its release to the
// caller.
std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s(m);
  free(m);
  return s;
}
}  // namespace

TEST(IndexTable, Lengths) {
  s_evaluator *ev = engine();
  s_index_table *a = index_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
  EXPECT_EQ(a->tlen, 17);
  // A negative request gives the slot count itself, so -5 makes 5 slots, while 0 above takes the
  // default of 17.
  s_index_table *b = index_table_alloc(-5, S_FRAME_PERMANENT, ev, 1.5);
  EXPECT_EQ(b->tlen, 5);
  index_tableDelete(a, ev);
  index_tableDelete(b, ev);
}

TEST(IndexTable, EnterLookupRemove) {
  s_evaluator *ev = engine();
  s_index_table *t = index_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
  // 3, 20 and 37 all start at slot 3 of 17.
  index_enter(3, t, -1, 30, ev);
  index_enter(20, t, -1, 200, ev);
  int slot3 = -1;
  EXPECT_EQ(index_lookup(3, t, &slot3), 30u);
  // Removal leaves a marker and not an empty slot. Key 20 also starts at slot 3 (20 mod 17) and
  // was pushed further on, so an emptied slot would end its search too early.
  index_unhash(3, t, ev);
  EXPECT_EQ(index_lookup(20, t, nullptr), 200u);  // still found past the marker
  EXPECT_EQ(index_lookup(3, t, nullptr), 0u);
  index_enter(37, t, -1, 370, ev);
  int slot37 = -1;
  index_lookup(37, t, &slot37);
  EXPECT_EQ(slot37, slot3);  // the marker slot is reused
  // Entering a key already there replaces its value: the count stays at 2, for keys 20 and 37.
  index_enter(20, t, -1, 201, ev);
  EXPECT_EQ(t->entries, 2);
  EXPECT_EQ(index_lookup(20, t, nullptr), 201u);
  EXPECT_THROW(index_enter(0x7fffffffffffffffUL, t, -1, 1, ev), s_unwind);
  EXPECT_EQ(last_message(),
            "the pointer/index value 9223372036854775807 is reserved and can't be used in an index table");
  // A lookup answers 0 for an absent key, so 0 cannot be stored as a value.
  EXPECT_THROW(index_enter(5, t, -1, 0, ev), s_unwind);
  EXPECT_EQ(last_message(), "tried to enter a value of 0 in index table: must be >0");
  index_tableDelete(t, ev);
}

TEST(IndexTable, GrowAndClean) {
  s_evaluator *ev = engine();
  s_index_table *t = index_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
  for (s_index k = 1; k <= 12; k++) index_enter(k * 1000, t, -1, k, ev);
  // The table grew from 17 to 37 slots while the 12 keys went in, so the lookups that follow also
  // prove that the earlier entries were carried over.
  EXPECT_EQ(t->tlen, 37);
  for (s_index k = 1; k <= 12; k++) EXPECT_EQ(index_lookup(k * 1000, t, nullptr), k);
  int rebuilt = 0;
  // index_unhash answers nonzero when it rebuilds the table to clear out markers. The loop stops
  // there, with the later keys still entered, and the size stays at 37.
  for (s_index k = 1; k <= 12 && !rebuilt; k++) rebuilt = index_unhash(k * 1000, t, ev);
  EXPECT_TRUE(rebuilt);
  EXPECT_EQ(t->tlen, 37);
  EXPECT_EQ(t->unhashed, 0);
  long cursor = 0;
  s_index key, value;
  long seen = 0;
  while (index_table_walk(t, &cursor, &key, &value)) seen++;
  // How many keys remain depends on when the rebuild came, so the walk is compared with the
  // table's own count.
  EXPECT_EQ(seen, t->entries);
  EXPECT_EQ(cursor, -1);
  index_tableDelete(t, ev);
}

TEST(IndexTable, FrameTablesInAFrame) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_index_table *t = index_table_alloc(10, f, ev, 1.5);
  index_enter(42, t, -1, 7, ev);
  // The summary is a flat vector of key and value pairs, so one entry gives length 2.
  s_object *sum = index_table_summary(t, ev);
  ASSERT_EQ(sum->length, 2);
  EXPECT_EQ(sum->value.Long[0], 42);
  EXPECT_EQ(sum->value.Long[1], 7);
  // The frame's name table lists what its frame object binds.
  s_object *fo = get_frame_pointer(f, ev);
  s_object *x = alcvec(S_MODE_NUMERIC, 1, ev);
  x->name = const_cast<char *>(make_name("x", ev)->text);
  s_object *y = alcvec(S_MODE_NUMERIC, 1, ev);
  y->name = const_cast<char *>(make_name("y", ev)->text);
  s_object *saved_value = fo->value.tree ? nullptr : nullptr;
  (void)saved_value;
  s_object *list = alcvec(S_MODE_LIST, 2, ev);
  list->value.tree[0] = x;
  list->value.tree[1] = y;
  // The header is saved whole because the frame object borrows the list's data below and must get
  // its own back before the frame is released.
  s_object saved = *fo;
  fo->value = list->value;
  fo->length = 2;
  fo->nalloc = list->nalloc;
  make_frame_table(f, ev);
  EXPECT_EQ(frame_lookup(make_name("y", ev), f, ev), y);
  // The name table is not rebuilt here, so the lookup has to treat a binding to unset_variable as
  // absent by itself.
  fo->value.tree[1] = unset_variable;
  EXPECT_EQ(frame_lookup(make_name("y", ev), f, ev), nullptr);
  s_object *names = frame_object(f, 1, ev);
  ASSERT_EQ(names->length, 1);
  EXPECT_STREQ(names->value.Char[0], "x");
  s_name_table *empty = name_table_alloc(0, f, ev, 1.5);
  EXPECT_EQ(s_table_to_object(empty, 1, nullptr, ev)->length, 0);
  *fo = saved;
  // The table still describes x and y, which the restored frame object no longer binds, so it is
  // detached before the frame goes.
  ev->_f_tables[f] = nullptr;
  pop_frame(ev);
}

TEST(IndexTable, FrameMaps) {
  s_evaluator *ev = engine();
  // Frame numbers may be negative, so both ends are tested: _max_frames is already too large, and
  // one below -dbStorageAllocated is too small.
  EXPECT_THROW(get_frame_map(ev->_max_frames, ev), s_unwind);
  EXPECT_THROW(get_frame_map(-dbStorageAllocated - 1, ev), s_unwind);
  s_index_table *t = index_table_alloc(0, S_FRAME_PERMANENT, ev, 1.5);
  set_frame_map(3, t, ev);
  EXPECT_EQ(get_frame_map(3, ev), t);
  // The map is cleared first so that frame 3 does not keep a pointer to a deleted table.
  set_frame_map(3, nullptr, ev);
  index_tableDelete(t, ev);
}
