// The exception family and the message formatter.
#include <gtest/gtest.h>

#include "dqkexception.h"
#include "containers.h"

#include <string>

static std::string thrown(void (*f)()) {
  try {
    f();
  } catch (const DQKException& e) {
    return e.error ? e.error : "(null)";
  }
  return "(nothing)";
}

TEST(Exceptions, FormattedMessages) {
  EXPECT_EQ(thrown([] { DQK_ThrowException("Bad range [%d,%d]", 3, 1); }), "Bad range [3,1]");
  EXPECT_EQ(thrown([] { DQK_ThrowException("bad index %d", 7); }), "bad index 7");
  EXPECT_EQ(thrown([] { DQK_ThrowException("%f and 100%%", 1.5); }), "1.500000 and 100%");
  EXPECT_EQ(thrown([] { DQK_ThrowException("[%s]", ""); }), "[]");
  // 64-bit positions keep all their digits; below 2^31 the text is as with %d.
  EXPECT_EQ(thrown([] { DQK_ThrowException("index %ld", 5000000000L); }), "index 5000000000");
  EXPECT_EQ(thrown([] { DQK_ThrowException("index %ld", 12L); }), "index 12");
  // A long message is never cut.
  std::string big(3000, 'x');
  static std::string s;
  s = big;
  EXPECT_EQ(thrown([] { DQK_ThrowException("%s%s", s.c_str(), "!"); }), big + "!");
}

TEST(Exceptions, StaticTextsAndCopies) {
  DQKMemoryException a(100);
  DQKMemoryException b(200);
  EXPECT_STREQ(a.error, "Insufficient memory available for 200 bytes");
  EXPECT_STREQ(b.error, "Insufficient memory available for 200 bytes");
  DQKMemoryException c(b);
  EXPECT_EQ(c.error, b.error);  // the shared buffer, not a copy
  EXPECT_STREQ(DQKMemoryException().error, "Insufficient memory available");
  DQKFatalException f;
  DQKFatalException g(f);
  EXPECT_STREQ(g.error, "Internal Error");
  DQKException n(nullptr);
  DQKException m(n);
  EXPECT_EQ(n.error, nullptr);
  EXPECT_EQ(m.error, nullptr);
  DQKException t("some text");
  t = t;
  EXPECT_STREQ(t.error, "some text");
  t = t.error + 5;  // a text inside the current message
  EXPECT_STREQ(t.error, "text");
}

TEST(Exceptions, FailedAllocationRaisesTheMemoryException) {
#ifdef __SANITIZE_ADDRESS__
  // The address sanitizer's operator new ends the program on a request it
  // cannot meet instead of throwing std::bad_alloc.
  GTEST_SKIP() << "operator new does not throw under the address sanitizer";
#endif
  try {
    _TAllocate(1L << 59, (double*)nullptr);
    FAIL();
  } catch (const DQKMemoryException& e) {
    EXPECT_STREQ(e.error, "Insufficient memory available for 4611686018427387904 bytes");
  }
  try {
    _TMAllocate(1L << 58, (double*)nullptr);
    FAIL();
  } catch (const DQKMemoryException& e) {
    EXPECT_STREQ(e.error, "Insufficient memory available for 2305843009213693960 bytes");
  }
}
