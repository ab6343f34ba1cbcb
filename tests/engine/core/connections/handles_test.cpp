// Typed handle slots: the clock-based numbering, reuse of freed slots
// lowest first, growth of both tables, and the type names.  The registry
// is process-wide, so the whole story is one test in order.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "conn_fixture.h"
#include "core/connections/handles.h"

struct HandleTest : ConnFixture {};

TEST_F(HandleTest, SlotsTypesAndReuse) {
  // Before the first handle the base is 0 and nothing is valid.
  long now = static_cast<long>(time(nullptr));
  EXPECT_EQ(Shandle_valid(now), 0);
  EXPECT_EQ(Shandle_valid(0), 0);
  EXPECT_EQ(Shandle_getdata(now), nullptr);
  EXPECT_EQ(Shandle_gettype(now), nullptr);

  long h0 = Shandle_new();
  long after = static_cast<long>(time(nullptr));
  EXPECT_GE(h0, now);
  EXPECT_LE(h0, after);
  long h1 = Shandle_new();
  EXPECT_EQ(h1, h0 + 1);
  EXPECT_EQ(Shandle_nslots(), 10);
  EXPECT_EQ(Shandle_ntypes(), 32);
  EXPECT_STREQ(Shandle_gettype(h0), "handle");

  // Freed: still valid, no longer in use, and the next new handle reuses it.
  int x = 5;
  Shandle_setdata(h0, &x);
  Shandle_settype(h0, "thing");
  Shandle_free(h0);
  EXPECT_EQ(Shandle_valid(h0), 1);
  EXPECT_EQ(Shandle_inuse(h0), 0);
  EXPECT_EQ(Shandle_getdata(h0), nullptr);
  EXPECT_EQ(Shandle_new(), h0);
  EXPECT_EQ(Shandle_inuse(h0), 1);
  EXPECT_STREQ(Shandle_gettype(h0), "handle");

  // Data and types.
  Shandle_setdata(h1, &x);
  EXPECT_EQ(Shandle_getdata(h1), &x);
  EXPECT_EQ(Shandle_addtype("thing"), 1);  // entered by the settype above
  EXPECT_EQ(Shandle_addtype("thing"), 1);
  EXPECT_EQ(Shandle_addtype(""), -1);
  EXPECT_EQ(Shandle_addtype(nullptr), -1);
  Shandle_settype(h1, "");  // type -1 names no entry
  EXPECT_EQ(Shandle_gettype(h1), nullptr);
  s_int hh = h1;
  char *out[1] = {nullptr};
  S_handle_gettype(&hh, out);
  EXPECT_STREQ(out[0], "handle");
  Shandle_settype(h1, "thing");
  S_handle_gettype(&hh, out);
  EXPECT_STREQ(out[0], "thing");

  // 32 distinct names fill the type table; the 33rd grows it to 64.
  for (int i = 2; i < 32; i++) EXPECT_EQ(Shandle_addtype(("t" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(Shandle_ntypes(), 32);
  EXPECT_EQ(Shandle_addtype("t32"), 32);
  EXPECT_EQ(Shandle_ntypes(), 64);
  EXPECT_EQ(Shandle_addtype("t5"), 5);

  // The eleventh live handle grows the slot table from 10 to 20.
  for (int i = 2; i < 10; i++) EXPECT_EQ(Shandle_new(), h0 + i);
  EXPECT_EQ(Shandle_nslots(), 10);
  EXPECT_EQ(Shandle_new(), h0 + 10);
  EXPECT_EQ(Shandle_nslots(), 20);
  EXPECT_EQ(Shandle_valid(h0 + 19), 1);
  EXPECT_EQ(Shandle_inuse(h0 + 19), 0);
  EXPECT_EQ(Shandle_valid(h0 + 20), 0);
  EXPECT_EQ(Shandle_valid(h0 - 1), 0);

  // Handles that name no slot: reads give null or 0, writes do nothing.
  Shandle_setdata(h0 + 20, &x);
  Shandle_settype(h0 - 1, "thing");
  Shandle_free(h0 + 99);
  EXPECT_EQ(Shandle_getdata(h0 + 20), nullptr);
  EXPECT_EQ(Shandle_inuse(h0 - 1), 0);
  s_int bad = h0 + 50, flag = 7;
  S_handle_valid(&bad, &flag);
  EXPECT_EQ(flag, 0);
  S_handle_inuse(&hh, &flag);
  EXPECT_EQ(flag, 1);
}
