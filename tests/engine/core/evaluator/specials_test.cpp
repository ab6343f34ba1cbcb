// The special objects whose values the engine keeps in its own state: their
// names are interned once at start-up and recognised by identity.
#include <gtest/gtest.h>

#include "core/evaluator/assign.h"
#include "core/memory/names.h"
#include "eval_support.h"

TEST(Specials, InternedAtStartAndFoundByName) {
  s_evaluator *ev = evtest::engine();
  init_C_specials();
  EXPECT_EQ(sp_obj_names[0], make_name(".Random.seed", ev));
  EXPECT_EQ(sp_obj_names[1], make_name(".Options", ev));
  EXPECT_EQ(find_sp_index(make_name(".Random.seed", ev)), 0);
  EXPECT_EQ(find_sp_index(make_name(".Options", ev)), 1);
  EXPECT_EQ(find_sp_index(make_name(".Random", ev)), -1);
  EXPECT_EQ(find_sp_index(make_name("Options", ev)), -1);
  EXPECT_EQ(find_sp_index(nullptr), -1);
}
