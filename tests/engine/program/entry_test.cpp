// The engine library exports its entries by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(Entry, ExportedByName) {
  void *self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  EXPECT_NE(dlsym(self, "tovan_main"), nullptr);
}

// Routines compiled code and embedding clients call by name.
TEST(Entry, RoutinesForCompiledCodeExported) {
  void *self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  for (const char *name : {"TovSetupTextOutputRouting", "tovanunixSetupTextOutputRouting", "s_last_signal",
                           "DB_UnLock", "re_set_precious", "set_new_db_table", "compact_frame0"})
    EXPECT_NE(dlsym(self, name), nullptr) << name;
}
