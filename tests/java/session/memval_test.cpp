// Heap sizes read from VM options by getMemVal.
#include <gtest/gtest.h>

#include <climits>

extern "C" long getMemVal(const char *option, const char *prefix);

TEST(MemVal, SizesAndScales) {
  struct Case {
    const char *option;
    long bytes;
  } cases[] = {
      {"-Xmx512m", 536870912L},  {"-Xmx512M", 536870912L}, {"-Xmx1G", 1073741824L}, {"-Xmx1g", 1073741824L},
      {"-Xmx2k", 2048L},         {"-Xmx2K", 2048L},        {"-Xmx100", 100L},       {"-Xmx7x", 7L},
      {"-Xmxabc", 0L},           {"-Xmx", 0L},             {"-Xss2m", 0L},          {"Xmx5m", 0L},
      {"-Xmx-5m", 0L},           // a negative size is none
      {"-Xmx8589934592G", 0L},   // 2^63 bytes do not fit in a long
      {"-Xmx8589934591M", 9007199253692416L},
  };
  for (const Case &c : cases) EXPECT_EQ(getMemVal(c.option, "-Xmx"), c.bytes) << c.option;
  EXPECT_EQ(getMemVal(nullptr, "-Xmx"), 0);
  EXPECT_EQ(getMemVal("-Xmx5m", nullptr), 0);
  EXPECT_EQ(getMemVal("-Xss2m", "-Xss"), 2097152L);
}
