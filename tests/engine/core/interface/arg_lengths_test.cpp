// The record of the vectors a .C or .Fortran routine was given: only the
// innermost running call answers, a pointer that starts no argument (or no
// call running) gives -1, and the outer call's record comes back when an
// inner call ends, also when an error unwinds out of it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/interface/arg_lengths.h"

TEST(ArgLengths, NothingRunning) {
  double x[3] = {0, 0, 0};
  EXPECT_EQ(S_arg_length(x), -1);
}

TEST(ArgLengths, InnermostCallOnly) {
  double a[5], b[2], c[7];
  {
    s_arg_lengths_frame outer;
    outer.add(a, 5);
    outer.add(b, 2);
    EXPECT_EQ(S_arg_length(a), 5);
    EXPECT_EQ(S_arg_length(b), 2);
    EXPECT_EQ(S_arg_length(a + 1), -1);  // inside a vector, not its start
    EXPECT_EQ(S_arg_length(c), -1);
    {
      s_arg_lengths_frame inner;
      inner.add(c, 7);
      EXPECT_EQ(S_arg_length(c), 7);
      EXPECT_EQ(S_arg_length(a), -1);  // the outer call's vectors are not this routine's
    }
    EXPECT_EQ(S_arg_length(a), 5);
    EXPECT_EQ(S_arg_length(c), -1);
    try {
      s_arg_lengths_frame failing;
      failing.add(c, 1);
      throw std::runtime_error("unwind");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(S_arg_length(b), 2);
    EXPECT_EQ(S_arg_length(c), -1);
  }
  EXPECT_EQ(S_arg_length(a), -1);
}

TEST(ArgLengths, SameDataTwiceAndEmptyCall) {
  double a[4];
  {
    s_arg_lengths_frame call;
    call.add(a, 0);  // an empty vector whose data pointer meets another's start
    call.add(a, 4);
    EXPECT_EQ(S_arg_length(a), 4);
    EXPECT_EQ(S_arg_length(nullptr), -1);
  }
  {
    s_arg_lengths_frame none;  // a routine called with no vectors
    EXPECT_EQ(S_arg_length(a), -1);
  }
}

// The whole argument list at once, as .C records it: a negative length (a
// Fortran string passed as its text) answers nothing.
TEST(ArgLengths, WholeListAtOnce) {
  double a[3], b[6];
  char s[2] = "x";
  long words[3] = {reinterpret_cast<long>(a), reinterpret_cast<long>(s), reinterpret_cast<long>(b)};
  long lengths[3] = {3, -1, 6};
  {
    s_arg_lengths_frame call;
    call.add_all(words, lengths, 3);
    EXPECT_EQ(S_arg_length(a), 3);
    EXPECT_EQ(S_arg_length(s), -1);
    EXPECT_EQ(S_arg_length(b), 6);
    {
      s_arg_lengths_frame inner;
      inner.add_all(words, lengths, 1);
      EXPECT_EQ(S_arg_length(a), 3);
      EXPECT_EQ(S_arg_length(b), -1);
    }
    EXPECT_EQ(S_arg_length(b), 6);
  }
  EXPECT_EQ(S_arg_length(a), -1);
}

// A list given at once beside entries given one by one and a second list:
// every entry of the call answers, the longest for data given twice.
TEST(ArgLengths, ListsAndSingleEntriesTogether) {
  double a[5], b[6], c[2], d[1];
  long words1[3] = {reinterpret_cast<long>(a), reinterpret_cast<long>(a), reinterpret_cast<long>(b)};
  long lengths1[3] = {0, 3, 6};
  long words2[2] = {reinterpret_cast<long>(b), reinterpret_cast<long>(c)};
  long lengths2[2] = {2, 2};
  s_arg_lengths_frame call;
  call.add_all(words1, lengths1, 3);
  EXPECT_EQ(S_arg_length(a), 3);  // the empty vector's pointer meets a's start
  call.add(a, 5);
  call.add_all(words2, lengths2, 2);
  call.add(d, 1);
  struct {
    const void *p;
    long want;
  } cases[] = {{a, 5}, {b, 6}, {c, 2}, {d, 1}, {a + 1, -1}, {c + 1, -1}};
  for (auto &k : cases) EXPECT_EQ(S_arg_length(k.p), k.want);
}
