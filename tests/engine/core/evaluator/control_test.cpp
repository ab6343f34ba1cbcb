// Control constructs and assignment forms, run from S text as top-level tasks.
#include <gtest/gtest.h>

#include "eval_support.h"

using evtest::run;

// One task and the text describe() must give for its last value, so the comparison is on strings:
// a list is written "list(1, 2)" and a logical "TRUE".
struct Case {
  const char *code;
  const char *value;
};

class Control : public testing::TestWithParam<Case> {};

// A failed case prints the captured standard error beside the message, since warnings are found
// there and not in the message.
TEST_P(Control, Value) {
  auto o = run(GetParam().code);
  ASSERT_FALSE(o.error) << GetParam().code << "\n" << o.message << o.err;
  EXPECT_EQ(o.value, GetParam().value) << GetParam().code;
}

// The cases differ in how a loop ends. A completed loop over 1:3 gives i back its 10, while a
// break at 2 leaves i at 2. With next, the values above 3 are skipped and s is 1 + 2 + 3 = 6. In
// the <<- case f has a local x of its own, yet the x read at top level afterwards is 5, so the
// assignment reached past the function.
INSTANTIATE_TEST_SUITE_P(
    Cases, Control,
    testing::Values(
        // the loop variable gets its old value back after a complete loop
        Case{"i <- 10\nfor (i in 1:3) {}\ni", "10"},
        Case{"for (i in 1:3) if (i == 2) break\ni", "2"},
        Case{"i <- 7\nfor (i in c()) stop(\"never\")\ni", "7"},
        Case{"s <- 0\nfor (i in 1:100) s <- s + i\ns", "5050"},
        Case{"s <- 0\nfor (i in 1:10) { if (i > 3) next; s <- s + i }\ns", "6"},
        Case{"n <- 0\nwhile (n < 5) n <- n + 1\nn", "5"},
        Case{"n <- 0\nrepeat { n <- n + 1; if (n == 4) break }\nn", "4"},
        Case{"n <- 0\nrepeat { n <- n + 1; if (n < 3) next; break }\nn", "3"},
        Case{"x <- list(1, \"a\")\nr <- c()\nfor (e in x) r <- c(r, e)\nr", "1 a"},
        Case{"if (FALSE) 1", "NULL"},
        Case{"if (TRUE) 1 else 2", "1"},
        Case{"if (1 > 2) 1 else 2", "2"},
        Case{"{ }", "<void>"},
        Case{"{ 1; 2 }", "2"},
        Case{"f <- function() { return(1); 2 }\nf()", "1"},
        Case{"f <- function() return(1, 2)\nf()", "list(1, 2)"},
        Case{"f <- function(a) return(a = a, b = 2)\nf(5)", "list(a=5, b=2)"},
        Case{"f <- function() return()\nf()", "NULL"},
        Case{"f <- function() { for (i in 1:5) if (i == 3) return(i * 10); 0 }\nf()", "30"},
        Case{"f <- function() { x <- 1; g <- function() x <<- 5; g(); x }\nf()\nx", "5"},
        Case{"f <- function() { y <- 2; y }\nf()", "2"}));

TEST(Control, ConditionErrors) {
  auto o = run("if (NA) 1");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("Missing value where logical needed"), std::string::npos) << o.message;
  // The string spells a logical constant and is still refused, so conditions do not read text as
  // logical.
  o = run("if (\"TRUE\") 1");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("Can't interpret character string as logical value"), std::string::npos);
}

TEST(Control, LongConditionWarns) {
  auto o = run("if (c(TRUE, FALSE)) 1");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1");
  // The task goes on with the first element, TRUE, and the warning is looked for on standard
  // error, unlike the loop warning of the next test, which is looked for on standard output.
  EXPECT_NE(o.err.find("Condition has 2 elements: only the first used"), std::string::npos) << o.err;
}

TEST(Control, LoopVariableReassignedInBodyWarns) {
  auto o = run("x <- 0\nfor (x in list(1, 2)) x <- 3\nx");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_NE(o.out.find("WARNING: reassigned for loop index variable (x)"), std::string::npos) << o.out;
}

// The replacement runs as a separate top-level expression after the first assignment, so it must
// find the stored x and leave its new value for the third expression.
TEST(Assign, TopLevelAssignmentIsPermanent) {
  auto o = run("x <- c(1, 2, 3)\nx[2] <- 5\nx");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1 5 3");
}

TEST(Assign, ReplacementInsideFunctionNeedsLocal) {
  auto o = run("f <- function() { z[1] <- 2 }\nf()");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("object \"z\" must be assigned locally before replacement"),
            std::string::npos)
      << o.message;
}

TEST(Assign, ReplacementDoesNotChangeSharedValue) {
  // After y <- x both names may stand for the same storage. Had y[1] <- 9 been written there
  // directly, the result would start with 9; "1 2 9 2" shows that x kept its 1.
  auto o = run("x <- c(1, 2)\ny <- x\ny[1] <- 9\nc(x, y)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1 2 9 2");
}

// names(x)[2] <- "z" is a replacement within a replacement: the names are fetched, changed at 2
// and put back on x. The first run checks that no .A0 is left behind, the second that the names
// came out right.
TEST(Assign, NestedReplacementLeavesNoHolders) {
  auto o = run("x <- c(1, 2)\nnames(x) <- c(\"a\", \"b\")\nnames(x)[2] <- \"z\"\nc(names(x), is.null(.A0), "
               "is.null(.A1))");
  ASSERT_TRUE(o.error);  // the holders are gone, so looking them up fails
  EXPECT_NE(o.message.find("Object \".A0\" not found"), std::string::npos) << o.message;
  o = run("x <- c(1, 2)\nnames(x) <- c(\"a\", \"b\")\nnames(x)[2] <- \"z\"\nnames(x)");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "a z");
}

TEST(Assign, ReplacementFunctionWrittenInS) {
  // The target arrives as x and the right-hand side as value, and what the function returns
  // becomes the new y. A function that did not end in x would therefore store something else.
  auto o = run("\"second<-\" <- function(x, value) { x[2] <- value; x }\n"
               "y <- c(1, 2, 3)\nsecond(y) <- 7\ny");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1 7 3");
}

TEST(Assign, ReplacementFunctionWithExtraArgument) {
  // Arguments after the target stand between it and the value: at(y, 3) <- 0 calls the function
  // with i = 3 and value = 0.
  auto o = run("\"at<-\" <- function(x, i, value) { x[i] <- value; x }\n"
               "y <- c(1, 2, 3)\nat(y, 3) <- 0\ny");
  ASSERT_FALSE(o.error) << o.message;
  EXPECT_EQ(o.value, "1 2 0");
}

// The refusal is about the operator and not about finding x, which exists at top level when f is
// called.
TEST(Assign, SuperAssignmentRefusesReplacement) {
  auto o = run("x <- 1\nf <- function() x[1] <<- 2\nf()");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("\"<<-\" not allowed in replacements"), std::string::npos) << o.message;
}

// T is a constant, which the prelude itself passes to .Internal as a flag, so it cannot become a
// variable.
TEST(Assign, ReservedNameIsRefused) {
  auto o = run("T = 1");
  ASSERT_TRUE(o.error);
  EXPECT_NE(o.message.find("The name \"T\" is reserved"), std::string::npos) << o.message;
}
