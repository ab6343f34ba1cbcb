// The engine library exports its entry by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(Entry, ExportedByName) {
  void *self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  EXPECT_NE(dlsym(self, "tovan_main"), nullptr);
}
