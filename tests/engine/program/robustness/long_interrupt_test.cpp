// Ctrl-C typed at the terminal during long work: the key (which the
// terminal turns into an interrupt for the engine's process group) is
// answered long before the work would have ended, the rest of the
// interrupted line is not run, what was assigned before is intact and the
// session goes on.  Each case's work would take several seconds of
// processor time or more if it ran to its end.
//
// How soon the key is answered is measured in the processor time the
// engine spends between the key and its answer: the work the engine still
// does before it looks at the key.  A loaded machine stretches the wall
// clock by as much as it shares the processors out (the work's own length
// with it), but not the work done, so the limits hold however busy the
// machine is.  Work that waits rather than computes (a command's sleep)
// is also held to the wall clock, against the wait's own length.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "run_vorel.h"

using namespace robust;

namespace {

struct long_case {
  const char *tag;
  const char *setup;  // run first, to its end
  const char *work;   // the long work, typed after it
  double answer = 5;  // processor seconds within which the key must be answered
  double waits = 0;   // for work that waits: its length in seconds of the clock
  // true: the work is first run whole in the same session, and the key must
  // be answered within half the processor time it took (instead of answer)
  bool measured = false;
};

// The processor time process pid has had so far (all its threads, user and
// system), in seconds; a negative value when the kernel does not say.
double cpu_seconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string st((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t close = st.rfind(')');
  if (close == std::string::npos) return -1;
  // after the name: state, then fields 4 to 13, then utime and stime
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(st.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                  &stime) != 2)
    return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Types `work` in a block that prints "started" before it and "after"
// behind it, types Ctrl-C once the work has run for half a second, and
// checks the answer and the session.
void interrupt_at_terminal(const long_case &c) {
  SCOPED_TRACE(c.tag);
  fs::path d = scratch(std::string("long_") + c.tag);
  fs::create_directories(d / ".Data");
  engine e = start_on_terminal(d, std::string("keep <- 1:10; ") + c.setup + "; cat(\"ready\\n\")\n");
  ended_at_scope guard{e};
  ASSERT_GT(e.pid, 0);
  // (the waits for the engine are guards against a hang, long enough for
  // the setup's work at a loaded machine)
  ASSERT_TRUE(e.wait_for("ready\r\n", 300)) << e.got;
  double whole = 0;
  if (c.measured) {
    // the work run to its end, inside a function (what it assigns goes)
    e.send(std::string("{ cat(\"measuring\\n\"); .whole <- function() { ") + c.work +
           "; 0 }; z <- .whole(); cat(\"measured\\n\") }\n");
    ASSERT_TRUE(e.wait_for("measuring\r\n", 300)) << e.got;
    double from = cpu_seconds(e.pid);
    ASSERT_TRUE(e.wait_for("measured\r\n", 600)) << e.got;
    whole = cpu_seconds(e.pid) - from;
    std::printf("%s: the whole work took %.2f s of processor time\n", c.tag, whole);
  }
  e.send(std::string("{ cat(\"started\\n\"); ") + c.work + "; cat(\"after\\n\") }\n");
  ASSERT_TRUE(e.wait_for("started\r\n", 300)) << e.got;
  usleep(500 * 1000);
  double cpu_typed = cpu_seconds(e.pid);
  ASSERT_GE(cpu_typed, 0) << "no processor time for the engine";
  auto typed = std::chrono::steady_clock::now();
  e.send("\x03");
  // The wait is only a guard against a key that is never answered: a
  // loaded machine may take long to give the engine the processor time.
  ASSERT_TRUE(e.wait_for("Interrupt", 300)) << e.got.substr(e.got.size() > 1000 ? e.got.size() - 1000 : 0);
  double cpu = cpu_seconds(e.pid) - cpu_typed;
  std::chrono::duration<double> waited = std::chrono::steady_clock::now() - typed;
  std::printf("%s: answered after %.2f s of processor time (%.2f s of the clock)\n", c.tag, cpu, waited.count());
  if (c.measured) {
    EXPECT_LT(cpu, whole / 2) << "processor seconds between the key and its answer; the whole work took " << whole;
  } else {
    EXPECT_LT(cpu, c.answer) << "processor seconds between the key and its answer";
  }
  // a wait is not stretched by a loaded machine: the key ends it well
  // before it would have ended by itself
  if (c.waits > 0) {
    EXPECT_LT(waited.count(), c.waits / 2) << "seconds between the key and its answer";
  }
  e.send("cat(\"kept\", identical(keep, 1:10), exists(\"y\"), \"\\n\")\n");
  ASSERT_TRUE(e.wait_for("kept TRUE FALSE \r\n", 120)) << e.got;
  e.send("q()\n");
  result r = e.finish(120);
  guard.finished = true;
  EXPECT_EQ(r.status, 0) << r.out;
  size_t at = r.out.find("started\r\n");
  ASSERT_NE(at, std::string::npos);
  // the line stopped at its work: "after" never came
  EXPECT_EQ(r.out.find("after\r\n", at), std::string::npos) << r.out.substr(at);
  fs::remove_all(d);
}

}  // namespace

// cat writes a long vector element by element (here 5 * 10^7 texts)
TEST(LongInterrupts, CatToAFile) {
  interrupt_at_terminal({"cat", "x <- as.character(1:1e7)", "cat(x, x, x, x, x, file = \"out.txt\")"});
}

// numbers made texts one by one (4 * 10^7 of them)
TEST(LongInterrupts, NumbersToTexts) {
  interrupt_at_terminal({"as_char", "x <- runif(4e7)", "y <- as.character(x)"});
}

// k-means's transfer stages pass over the points many times
TEST(LongInterrupts, Kmeans) {
  interrupt_at_terminal({"kmeans", "m <- matrix(runif(2e6), ncol = 10)", "y <- kmeans(m, 50, 1000)"});
}

// the model-based agglomeration: with noise every step searches every pair
// of clusters; under one common covariance every step decomposes a matrix
// per pair; relocation makes up to m proposals; divisive analysis searches
// each split object by object
TEST(LongInterrupts, MhclustWithNoise) {
  interrupt_at_terminal({"mhclust_noise", "m <- matrix(runif(8000), ncol = 2)",
                         "y <- mhclust(m, model = 4, noise = T)", 2});
}
TEST(LongInterrupts, MhclustCommonCovariance) {
  interrupt_at_terminal({"mhclust_6", "m <- matrix(runif(6000), ncol = 2)", "y <- mhclust(m, model = 6)", 2});
}
TEST(LongInterrupts, Mhreloc) {
  interrupt_at_terminal({"mhreloc", "m <- matrix(runif(8000), ncol = 2)",
                         "y <- mhreloc(m, rep(1:2, 2000), model = 4, m = 1e9)", 2});
}
// (4000 dissimilarities equal but for one: every split parts one object
// from the rest, and each of the 3999 splits sums its run's pairs, minutes
// in all)
TEST(LongInterrupts, Diana) {
  interrupt_at_terminal({"diana", "m <- rep(1, 4000 * 3999 / 2); m[1] <- 2", "y <- diana(m, diss = T)", 2});
}

// the singular value decomposition of a 2500 x 2500 matrix
TEST(LongInterrupts, Svd) {
  interrupt_at_terminal({"svd", "a <- matrix(runif(2500 * 2500), 2500)", "y <- svd(a)"});
}

// The terminal's interrupt reaches the command that system() runs as well;
// system() ignores it while it waits (so only the command ends at once),
// and the engine then takes it: the rest of the line is not run.
TEST(LongInterrupts, ShellCommand) {
  interrupt_at_terminal({"system", "z <- 0", "system(\"sleep 30\")", 5, 30});
}

// a long vector printed at the terminal: its ten million numbers are
// measured and formatted before the first line goes out
TEST(LongInterrupts, PrintALongVector) {
  interrupt_at_terminal({"print", "x <- runif(1e7)", "print(x)"});
}

// scan reading an endless stream (a command's output: the command ignores
// the interrupt, so only the engine can stop the read); the pipe is closed
// on the way out, which ends the command
TEST(LongInterrupts, ScanAnEndlessStream) {
  interrupt_at_terminal({"scan", "z <- 0", "y <- scan(pipe(\"yes 1.5\"))"});
}

// the eigen decomposition of a symmetric 3000 x 3000 matrix
TEST(LongInterrupts, Eigen) {
  interrupt_at_terminal({"eigen", "a <- crossprod(matrix(runif(9e6), 3000))", "y <- eigen(a)"});
}

// the QR decomposition of a 4000 x 4000 matrix, a column at a time
TEST(LongInterrupts, Qr) {
  interrupt_at_terminal({"qr", "a <- matrix(runif(4000 * 4000), 4000)", "y <- qr(a)"});
}

// match and unique of 8 * 10^6 complex numbers (their hash tables are
// chained; 4 s or more each at an idle machine): each a single call, which
// must answer the key between blocks of items, within the second and a
// half that the whole work could not finish in
TEST(LongInterrupts, MatchComplex) {
  interrupt_at_terminal({"match", "z <- runif(8e6) + 1i * runif(8e6)", "y <- match(z, z)", 1.5});
}
TEST(LongInterrupts, UniqueComplex) {
  interrupt_at_terminal({"unique", "z <- runif(8e6) + 1i * runif(8e6)", "y <- unique(z)", 1.5});
}

// Long single calls that must answer the key between blocks of their work,
// within a second or two (each would go on for several seconds, a minute at
// a loaded machine): products of 5000 x 5000 and 4000 x 4000 matrices, the
// transform of 2^25 values (its plan, then its passes), the smooth of
// 5 * 10^6 points, the text of 10^7 numbers, a file of one line of 4 * 10^7
// numbers, the Cholesky decomposition of a 4000 x 4000 matrix.
TEST(LongInterrupts, CrossProductOfTwoMatrices) {
  interrupt_at_terminal({"crossprod", "a <- matrix(runif(2.5e7), 5000)", "y <- crossprod(a, a)", 2});
}
TEST(LongInterrupts, MatrixProduct) {
  interrupt_at_terminal({"matprod", "a <- matrix(runif(1.6e7), 4000)", "y <- a %*% a", 2});
}
TEST(LongInterrupts, LongFourierTransform) {
  interrupt_at_terminal({"fft", "x <- as.complex(runif(2^25))", "y <- fft(x)", 1.5});
}
TEST(LongInterrupts, Lowess) {
  interrupt_at_terminal({"lowess", "x <- sort(runif(5e6))", "y <- lowess(x, x)", 1.5});
}
TEST(LongInterrupts, DeparseLongVector) {
  interrupt_at_terminal({"deparse", "x <- runif(1e7)", "y <- deparse(x)", 1.5});
}
// The line itself, 480 MB, is read before its fields, and the read is not
// interrupted: how long that takes compared with the fields depends on the
// build (the address-checked build reads slowly) and on how busy the
// machine's memory is, so the answer is held to the length of the whole
// scan in the same session.
TEST(LongInterrupts, ScanOneLongLine) {
  long_case c{"scan_line", "writeLines(paste(rep(\"0.123456789\", 4e7), collapse = \" \"), \"line.txt\")",
              "y <- scan(\"line.txt\")"};
  c.measured = true;
  interrupt_at_terminal(c);
}
TEST(LongInterrupts, Cholesky) {
  interrupt_at_terminal({"chol", "a <- crossprod(matrix(runif(1.6e7), 4000))", "y <- chol(a)", 1.5});
}

// the order of 4 * 10^6 texts (compared by the collation)
TEST(LongInterrupts, OrderOfTexts) {
  interrupt_at_terminal({"order_char", "s <- as.character(runif(4e6))", "y <- order(s)", 1.5});
}

// Ctrl-C while the last call of a top-level assignment runs (no safe point
// comes after it): the task is interrupted as a whole, so the assignment is
// not made, in this session or in the working data the next one reads.
TEST(LongInterrupts, InterruptedAssignmentIsNotCommitted) {
  fs::path d = scratch("long_commit");
  fs::create_directories(d / ".Data");
  engine e = start_on_terminal(d, "y <- 1:5; cat(\"ready\\n\")\n");
  ended_at_scope guard{e};
  ASSERT_GT(e.pid, 0);
  ASSERT_TRUE(e.wait_for("ready\r\n", 60)) << e.got;
  e.send("y <- { cat(\"started\\n\"); runif(6e7) + 1 }\n");
  ASSERT_TRUE(e.wait_for("started\r\n", 60)) << e.got;
  usleep(100 * 1000);
  e.send("\x03");
  ASSERT_TRUE(e.wait_for("Interrupt", 30)) << e.got;
  e.send("cat(\"now\", length(y), \"\\n\")\n");
  ASSERT_TRUE(e.wait_for("now ", 30)) << e.got;
  e.send("q()\n");
  result r = e.finish(30);
  guard.finished = true;
  EXPECT_NE(r.out.find("now 5 \r\n"), std::string::npos) << r.out;
  result again = run(d, "length(y)\n");
  EXPECT_EQ(again.out, "[1] 5\n");
  fs::remove_all(d);
}
