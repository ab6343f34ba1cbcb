// The lexer's number conversion and the database name probe.
#include <gtest/gtest.h>

#include <string>

#include "core/connections/newio.h"
#include "core/databases/db_table.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"

extern "C" {
// Fills in the object passed by the caller and may change its mode as well as its value.
void s_scan_number(const char *text, s_object *obj, s_evaluator *ev);
int db_hash(long index, const char *name, s_object **out, s_evaluator *ev);
}

namespace {
struct FieldHelpers : testing::Test {
  s_evaluator *ev = nullptr;
  void SetUp() override {
    S_newio_initialize();
    S_init(0, nullptr);
    ev = S_evaluator;
  }
  // Returns the saved error text, "?" if an error left none, or an empty string if the probe
  // raised nothing.
  std::string error_of(long index) {
    try {
      s_object *o = nullptr;
      db_hash(index, "x", &o, ev);
    } catch (...) {
      return ev->_save_error_buf ? ev->_save_error_buf : "?";
    }
    return "";
  }
};
}  // namespace

TEST_F(FieldHelpers, LexerNumbers) {
  s_object *a = alcvec(S_MODE_INTEGER, 1, ev);
  s_scan_number("12", a, ev);
  EXPECT_EQ(a->mode, S_MODE_INTEGER);
  EXPECT_EQ(a->value.Long[0], 12);
  s_object *b = alcvec(S_MODE_INTEGER, 1, ev);
  // An exponent makes the object numeric even though 1000 is a whole number.
  s_scan_number("1e3", b, ev);
  EXPECT_EQ(b->mode, S_MODE_NUMERIC);
  EXPECT_EQ(b->value.Double[0], 1000.0);
  s_object *c = alcvec(S_MODE_INTEGER, 1, ev);
  // Twenty nines exceed a 64-bit long, whose maximum is about 9.2e18, so the value falls back to a
  // double. The nearest double is exactly 1e20.
  s_scan_number("99999999999999999999", c, ev);
  EXPECT_EQ(c->mode, S_MODE_NUMERIC);
  EXPECT_EQ(c->value.Double[0], 1e20);
  s_object *d = alcvec(S_MODE_NUMERIC, 1, ev);
  s_scan_number("2.5", d, ev);
  EXPECT_EQ(d->value.Double[0], 2.5);
  bool raised = false;
  try {
    // The whole text has to be a number, so the leading 1 is not accepted on its own.
    s_scan_number("1x", d, ev);
  } catch (...) {
    raised = true;
    EXPECT_EQ(std::string(ev->_save_error_buf), "Problem: internal error: expected an integer/numeric field, got \"1x\"\n");
  }
  EXPECT_TRUE(raised);
}

TEST_F(FieldHelpers, DatabaseProbe) {
  EXPECT_EQ(error_of(-2), "Problem: Invalid index, -2, for database\n");
  // Valid slots end at n_db_alloc - 1, so this is the first index past the table.
  EXPECT_EQ(error_of(n_db_alloc), "Problem: Invalid index, " + std::to_string(n_db_alloc) + ", for database\n");
  // Slot 0 exists only when the table has entries. A name that is not found gives 0 and leaves the
  // output pointer null, without raising an error.
  if (n_db_alloc > 0) {
    s_object *o = nullptr;
    EXPECT_EQ(db_hash(0, "surely_no_such_object_here", &o, ev), 0);
    EXPECT_EQ(o, nullptr);
  }
}
