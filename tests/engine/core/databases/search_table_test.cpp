// The reverse table of the search list (database slot -> position) follows
// insertions and removals, and the process tables find a database by name.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>

#include "core/databases/db_table.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/index_table.h"
#include "db_support.h"

namespace {

// The position the reverse table itself records for a slot (-3: none).
long recorded(long slot, s_evaluator *ev) {
  if (!ev->_search_db_table) return S_DB_NONE;
  long v = static_cast<long>(index_lookup(static_cast<s_index>(slot + 2), ev->_search_db_table, nullptr));
  return v ? v - 2 : S_DB_NONE;
}

std::map<long, long> data_positions(s_evaluator *ev) {
  std::map<long, long> m;
  for (long i = 0; i < ev->_end_search_data; i++) m[ev->_search_data_index[i]] = i;
  return m;
}

}  // namespace

TEST(SearchTable, FollowsInsertionsAndRemovals) {
  s_evaluator *ev = dbtest::engine();
  // three positions of our own behind whatever the list holds
  long n0 = ev->_end_search_data;
  for (const char *nm : {"srchA", "srchB", "srchC"}) {
    std::string d = dbtest::scratch_dir();
    mkdir((d + "/__Meta").c_str(), 0700);  // position 1 needs one
    attach_directory(d.c_str(), nm, ev->_end_search_data + 1, ev);
  }
  std::string dir = dbtest::scratch_dir();
  ASSERT_EQ(ev->_end_search_data, n0 + 3);
  std::map<long, long> before = data_positions(ev);
  ASSERT_GE(before.size(), 3u);
  for (auto &sp : before) EXPECT_EQ(recorded(sp.first, ev), sp.second) << sp.first;
  // inserting at position 2 (0-based 1) moves every later position up by one
  long s = attach_directory(dir.c_str(), "srchtab", 2, ev);
  EXPECT_EQ(recorded(s, ev), 1);
  EXPECT_EQ(search_table_position(s, 1, ev), 1);
  for (auto &sp : before) EXPECT_EQ(recorded(sp.first, ev), sp.second < 1 ? sp.second : sp.second + 1) << sp.first;
  // the name table finds it
  EXPECT_EQ(db_slot_named("srchtab", ev), s);
  // removing it moves them back and drops its entry
  detach_position(2, ev);
  EXPECT_EQ(recorded(s, ev), S_DB_NONE);
  for (auto &sp : before) EXPECT_EQ(recorded(sp.first, ev), sp.second) << sp.first;
  EXPECT_EQ(db_slot_named("srchtab", ev), S_DB_NONE);
  // a database added last and removed again leaves the others alone
  long t = attach_directory(dir.c_str(), "srchlast", ev->_end_search_data + 1, ev);
  EXPECT_EQ(recorded(t, ev), ev->_end_search_data - 1);
  detach_position(ev->_end_search_data, ev);
  for (auto &sp : before) EXPECT_EQ(recorded(sp.first, ev), sp.second) << sp.first;
  while (ev->_end_search_data > n0) detach_position(ev->_end_search_data, ev);
}
