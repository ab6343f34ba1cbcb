// The storage a closure call's frame keeps for the next call of its depth:
// whatever the calls did with their frames (locals beyond the first slots,
// many headers, lists, on.exit, values handed back), the depth keeps at
// most its standard block, a few list blocks and one bucket, and the calls
// give the values they should.
#include <gtest/gtest.h>

#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "eval_support.h"

namespace {

// chain(k): the blocks of storage frame k's chain, its buckets, and 1 when
// the kept storage is sound and emptied: every block an arena of frame k,
// the standard block unused with every block behind it on its list of kept
// list blocks, and no header of the bucket handed out.
s_object *t_storage_chain(s_object *, s_object *args, s_evaluator *ev) {
  long k = long_value(s_el(args, 0), nullptr, ev);
  long blocks = 0, buckets = 0, sound = 0;
  if (k >= 1 && k < ev->_max_frames && ev->_evArenas[k] && ev->_evBuckets[k]) {
    sound = 1;
    for (S_arena *a = ev->_evArenas[k]; a; a = a->prev, blocks++)
      if (a->Type != S_ARENA_TYPE || a->frame != k) sound = 0;
    for (S_bucket *b = ev->_evBuckets[k]; b; b = b->next_bucket) buckets++;
    S_arena *head = ev->_evArenas[k];
    long listed = 0;
    for (S_arena *sp = static_cast<S_arena *>(head->spare); sp && listed <= blocks;
         sp = static_cast<S_arena *>(sp->spare))
      listed++;
    S_bucket *b = ev->_evBuckets[k];
    if (head->used != 0 || listed != blocks - 1 || b->next_cell != 0 || b->n_free != 0) sound = 0;
  }
  s_object *r = alcvec(S_MODE_INTEGER, 3, ev);
  r->value.Long[0] = blocks;
  r->value.Long[1] = buckets;
  r->value.Long[2] = sound;
  return r;
}

// used(k): the bytes in use in the blocks of storage frame k's chain.
s_object *t_storage_used(s_object *, s_object *args, s_evaluator *ev) {
  long k = long_value(s_el(args, 0), nullptr, ev);
  double used = 0;
  if (k >= 1 && k < ev->_max_frames)
    for (S_arena *a = k == ev->_cur_frame && ev->_cur_arena ? ev->_cur_arena : ev->_evArenas[k]; a; a = a->prev)
      used += static_cast<double>(a->used);
  s_object *r = alcvec(S_MODE_NUMERIC, 1, ev);
  r->value.Double[0] = used;
  return r;
}

s_evaluator *engine_with_chain() {
  s_evaluator *ev = evtest::engine();
  static bool done = false;
  if (!done) {
    s_get_entry_point("t_storage_chain", INTF_INTERNAL, ev)->ep_func =
        reinterpret_cast<void *>(t_storage_chain);
    s_get_entry_point("t_storage_used", INTF_INTERNAL, ev)->ep_func =
        reinterpret_cast<void *>(t_storage_used);
    done = true;
  }
  return ev;
}

const char *chain_def = "chain <- function(k) .Internal(chain(k), \"t_storage_chain\", T, 0)\n";
const char *used_def = "used <- function(k) .Internal(used(k), \"t_storage_used\", T, 0)\n";

struct Case {
  const char *code;   // calls at depth 2, then their result
  const char *value;  // the result
};

class KeptStorage : public testing::TestWithParam<Case> {};

// The calls run twice over, with the chain of depth 2 looked at after each
// round from the top level: it is what the depth keeps between calls.
TEST_P(KeptStorage, StaysBoundedAndValuesHold) {
  engine_with_chain();
  std::string code = std::string(chain_def) + GetParam().code + "\nk1 <- chain(2)\n" +
                     GetParam().code + "\nk2 <- chain(2)\nlist(r, k1, k2)";
  auto o = evtest::run(code);
  ASSERT_FALSE(o.error) << GetParam().code << "\n" << o.message << o.err;
  std::string v = o.value;
  // list(r, k1, k2): the value, then the two looks at the chain
  std::string want = std::string("list(") + GetParam().value + ", ";
  ASSERT_EQ(v.compare(0, want.size(), want), 0) << v;
  long b1 = 0, n1 = 0, s1 = 0, b2 = 0, n2 = 0, s2 = 0;
  ASSERT_EQ(std::sscanf(v.c_str() + want.size(), "%ld %ld %ld, %ld %ld %ld)", &b1, &n1, &s1, &b2, &n2,
                        &s2),
            6)
      << v;
  // a standard block with at most four list blocks behind it, one bucket
  EXPECT_GE(b1, 1) << v;
  EXPECT_LE(b1, 5) << v;
  EXPECT_EQ(n1, 1) << v;
  EXPECT_EQ(s1, 1) << v;
  // and no more after another round of the same calls
  EXPECT_LE(b2, b1) << v;
  EXPECT_EQ(n2, 1) << v;
  EXPECT_EQ(s2, 1) << v;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, KeptStorage,
    testing::Values(
        // the plain call: an argument handed back (a formal left missing
        // keeps the call off the compiled way, which makes no frame)
        Case{"f <- function(x, unused) x\nr <- 0\nfor (i in 1:300) r <- r + f(i)", "45150"},
        // a value made in the frame and handed back (the missing formal
        // keeps these calls off the compiled way, as above)
        Case{"f <- function(x, unused) { y <- x * 2; y }\nr <- 0\nfor (i in 1:300) r <- r + f(i)", "90300"},
        // more locals than the slots the frame starts with
        Case{"f <- function(x, unused) { a <- x; b <- a + 1; c1 <- b; d <- c1; e <- d; g <- e; g - 1 }\n"
             "r <- 0\nfor (i in 1:300) r <- r + f(i)",
             "45150"},
        // locals whose values die with the frame: their blocks go with its
        // storage, fewer than the frame gives back at once and more
        Case{"f <- function(x, unused) { a <- x * 2; b <- a + 1L; x }\nr <- 0\nfor (i in 1:300) r <- r + f(i)",
             "45150"},
        Case{"f <- function(x, unused) { a <- x + 1; b <- a + 1; c1 <- b + 1; d <- c1 + 1; e <- d + 1;\n"
             "g <- e > 0; h <- -e; e - 5 }\nr <- 0\nfor (i in 1:300) r <- r + f(i)",
             "45150"},
        // a local whose value something outside the frame holds too
        Case{"f <- function(x, unused) { a <- x * 2; keep <<- a; b <- a; x }\nr <- 0\n"
             "for (i in 1:300) r <- r + f(i)\nr <- list(r, keep)",
             "list(45150, 600)"},
        // more headers than one bucket holds
        Case{"f <- function(n) { l <- list(); for (j in 1:n) l <- list(l, j); n * length(l) }\n"
             "r <- 0\nfor (i in 1:40) r <- r + f(100)",
             "8000"},
        // an exit action
        Case{"f <- function(x) { on.exit(count(x)); x }\nr <- 0\nfor (i in 1:300) r <- r + f(i)",
             "45150"},
        // calls of both kinds in turn: the frame's short way and the general one
        Case{"f <- function(x) x\ng <- function(x, unused) { a <- x; b <- a; c1 <- b; d <- c1; e <- d; e }\n"
             "r <- 0\nfor (i in 1:300) r <- r + f(i) + g(i)",
             "90300"},
        // a call that calls another: depth 3 under depth 2
        Case{"f <- function(x) x\nh <- function(x) f(x) + f(1)\nr <- 0\nfor (i in 1:300) r <- r + h(i)",
             "45450"},
        // arguments computed in the frame for the calls it makes: number
        // blocks of depth 2 that only depth 3 used
        Case{"f <- function(x) x\nh <- function(x) f(x + 1) + f(x * 2)\nr <- 0\n"
             "for (i in 1:300) r <- r + h(i)",
             "135750"},
        // a "..." list made for the call, and one passed on
        Case{"v <- function(x, ...) x\nr <- 0\nfor (i in 1:300) r <- r + v(i, 2, 3)", "45150"},
        Case{"v <- function(x, ...) x\nw <- function(...) v(...)\nr <- 0\n"
             "for (i in 1:300) r <- r + w(i, 2)",
             "45150"},
        // values thrown away by the loop and by a brace: the list goes
        // with the frame's storage
        Case{"f <- function(x, unused) { y <- x * 2; list(a = y, b = x, n = 3L) }\nr <- 0\n"
             "for (i in 1:300) { f(i); r <- r + i }",
             "45150"},
        // a list of the frame's own numbers handed back and kept
        Case{"f <- function(x, unused) { y <- x * 2; list(a = y, n = 3L) }\nr <- 0\n"
             "for (i in 1:300) { l <- f(i); r <- r + i }\nr <- list(r, l)",
             "list(45150, list(a=600, n=3))"}));

// Calls whose values a loop throws away, in one task: what the task's
// frame holds after 1000 passes is no more than after 100 (a value or an
// argument left to the caller's storage would add to it at every pass).
struct Thrown {
  const char *code;  // the loop's body over i
  const char *value; // the value after the loops
};

class ThrownAway : public testing::TestWithParam<Thrown> {};

TEST_P(ThrownAway, CallerStorageStaysBounded) {
  engine_with_chain();
  std::string body = GetParam().code;
  std::string code = std::string(used_def) +
                     "inner <- function(z) z\n"
                     "own <- function(z) { y <- z * 2; list(y = y, n = 3L) }\nx <- c(1, 2, 3)\n"
                     "{ for (i in 1:100) " + body + "; u1 <- used(1); for (i in 1:900) " + body +
                     "; u2 <- used(1); c(u2 - u1, x) }";
  auto o = evtest::run(code);
  ASSERT_FALSE(o.error) << body << "\n" << o.message << o.err;
  double grown = 0;
  char rest[64] = {0};
  ASSERT_EQ(std::sscanf(o.value.c_str(), "%lf %63[^\n]", &grown, rest), 2) << o.value;
  EXPECT_EQ(std::string(rest), GetParam().value) << body;
  // the second loop's own few blocks at most: a value or an argument left
  // at each of its 900 passes would add 24 bytes or more a pass
  EXPECT_LT(grown, 8 * 900) << body << ": " << o.value;
}

INSTANTIATE_TEST_SUITE_P(Calls, ThrownAway,
                         testing::Values(Thrown{"inner(c(1, 2, 3) + i)", "1 2 3"}, Thrown{"own(i)", "1 2 3"},
                                         Thrown{"own(x)", "1 2 3"},
                                         Thrown{"{ own(x); inner(x + i) }", "1 2 3"}));

}  // namespace
