// Shared test helper: expects a DQKException with the given text.
#ifndef VOREL_TEST_MINING_UTIL_H
#define VOREL_TEST_MINING_UTIL_H
#include "dqkexception.h"
#define EXPECT_DQK(stmt, text)       \
  try {                              \
    stmt;                            \
    ADD_FAILURE() << "no exception"; \
  } catch (const DQKException& e) {  \
    EXPECT_STREQ(e.error, text);     \
  }
#endif
