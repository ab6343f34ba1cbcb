#!/usr/bin/python3
"""Differential check of compiled evaluation.

Makes random pure programs (arithmetic with NA, NaN, Inf and integers near
overflow, recursion, loops with break and next, x[i] reads and
x[i] <- v replacements, the one-argument mathematical functions and ^) and runs each
through Vorel twice: as it is, and as the reference: with VOREL_NO_COMPILED
set (FUZZ_REFERENCE=1, the default) or with options(check = 1) before every
top-level line (FUZZ_REFERENCE=2: the check option turns compiled evaluation
and the other fast paths off, and an error turns it off again).  Prints the
programs whose outputs differ.

usage: compiled_fuzz.py BUILD_DIR [COUNT] [SEED]
"""
import os
import random
import re
import subprocess
import sys
import tempfile

CONSTS = ["1L", "2L", "0L", "-3L", "1", "2.5", "0", "-1.5", "NA", "NaN", "Inf", "-Inf", "T", "F",
          "4611686018427387903L", "-4611686018427387903L", "9223372036854775806L", "1e308", "3L"]
BIN = ["+", "-", "*", "/", "%/%", "%%", "<", ">", "==", "!=", "<=", ">=", "^"]
MATH = ["abs", "floor", "ceiling", "trunc", "exp", "sqrt"]


def expr(r, names, depth):
    if depth <= 0 or r.random() < 0.3:
        return r.choice(names + CONSTS if names else CONSTS)
    k = r.random()
    if k < 0.6:
        return "(%s %s %s)" % (expr(r, names, depth - 1), r.choice(BIN), expr(r, names, depth - 1))
    if k < 0.7:
        return "-%s" % expr(r, names, depth - 1)
    if k < 0.72:
        return "!(%s)" % expr(r, names, depth - 1)
    if k < 0.75:
        return "%s(%s)" % (r.choice(MATH), expr(r, names, depth - 1))
    if k < 0.8:
        return "(%s %s %s)" % (expr(r, names, depth - 1), r.choice(["&&", "||"]), expr(r, names, depth - 1))
    return "(if (%s) %s else %s)" % (expr(r, names, depth - 1), expr(r, names, depth - 1),
                                     expr(r, names, depth - 1))


def program(r):
    lines = []
    lines.append("fa <- function(x, y) %s" % expr(r, ["x", "y"], 3))
    lines.append("fb <- function(x) fa(x, %s) %s fa(%s, x)" % (expr(r, ["x"], 1), r.choice(BIN),
                                                             expr(r, ["x"], 1)))
    step = r.choice(["1L", "1", "2L"])
    lines.append("fr <- function(n, a) if (n <= 0) a else fr(n - %s, %s)" % (step, expr(r, ["n", "a"], 2)))
    lines.append("fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)")
    if r.random() < 0.3:
        lines.append("options(expressions = %d)" % r.choice([64, 100, 500]))
    lines.append("x <- %s" % r.choice(["1:10", "c(1.5, 2, NA, 4)", "c(3L, -2L, 7L)", "c(T, F, T)",
                                       "seq(0, 1, by = 0.25)"]))
    for _ in range(r.randint(3, 7)):
        k = r.random()
        a = expr(r, [], 1)
        if k < 0.2:
            lines.append("fa(%s, %s)" % (expr(r, [], 2), expr(r, [], 2)))
        elif k < 0.3:
            lines.append("fb(%s)" % a)
        elif k < 0.4:
            lines.append("fr(%d, %s)" % (r.choice([0, 3, 10, r.randint(15, 130), 200]), a))
        elif k < 0.45:
            lines.append("fib(%s)" % r.choice(["10", "12L", "-1", "NA", "2.5"]))
        elif k < 0.6:
            # a loop in a function, over its argument not yet evaluated
            lp = loop(r).replace("1:10", "1:n").replace("k:3", "k:n")
            lines.append("w <- function(n, m) { %s; list(c(s, k, m), v, u) }" % lp[2:-2])
            lines.append("w(%s, %s)" % (r.choice(["3L", "5", "0L", "NA", "2.5"]), expr(r, [], 1)))
        else:
            lines.append(loop(r))
            lines.append(r.choice(["s", "i", "k", "c(s, k)", "t", "v", "list(v, u)"]))
    return lines


def stmt(r, depth):
    k = r.random()
    if k < 0.3:
        return "s <- %s" % expr(r, ["s", "i", "k"], 2)
    if k < 0.4:
        return "if (%s) break" % expr(r, ["s", "i"], 1)
    if k < 0.5:
        return "if (%s) next" % expr(r, ["s", "i"], 1)
    if k < 0.55:
        return "t <- fa(i, s)"
    if k < 0.58:
        return "t <- fa(fa(s, i), fb(k))"
    if k < 0.6:
        # an ordinary statement: the loop runs the ordinary way and calls
        # the pure functions with argument expressions
        return "y <- \"a\"; t <- fa(%s, %s)" % (expr(r, ["s", "i", "k"], 1), expr(r, ["s", "i", "k"], 2))
    if k < 0.7:
        return "s <- s + x[%s]" % r.choice(["i", "k", "2", "0", "-1", "i + 1L", "2.5"])
    if k < 0.75:
        return "k <- k %s 1L" % r.choice(["+", "-", "*"])
    if k < 0.85:
        # a replaced element of a vector the loop owns, read back later
        return "v[%s] <- %s" % (r.choice(["i", "k", "1", "0", "i + 1L", "NA", "2.5", "3L", "i %% 4L + 1L"]),
                                r.choice([expr(r, ["s", "i", "k"], 1), "v[%s] + %s" % (
                                    r.choice(["1", "i", "k"]), r.choice(["1L", "0.5", "i", "TRUE"]))]))
    if k < 0.9 and depth > 0:
        return "for (j in 1:%d) { %s }" % (r.randint(0, 3), re.sub(r"\bi\b", "j", stmt(r, depth - 1)))
    return "t <- fb(s)"


def loop(r):
    body = "; ".join(stmt(r, 1) for _ in range(r.randint(1, 4)))
    init = "s <- %s; k <- %s; v <- %s; u <- v; " % (
        r.choice(["0", "0L", "1.5", "NA", "TRUE"]), r.choice(["0L", "1L", "2"]),
        r.choice(["1:10", "numeric(12)", "c(T, F, T, T)", "c(2.5, NA, 1)", "integer(3)", "c(a = 1, b = 2)"]))
    kind = r.random()
    if kind < 0.6:
        seq = r.choice(["1:10", "1:0", "5:1", "1:3", "x", "1.5:4", "-2:2", "1:1e3", "k:3"])
        return "{ %sfor (i in %s) { %s } }" % (init, seq, body)
    if kind < 0.8:
        return "{ %si <- 0L; while (i < %d) { i <- i + 1L; %s } }" % (init, r.randint(0, 12), body)
    return "{ %si <- 0L; repeat { i <- i + 1L; if (i > %d) break; %s } }" % (init, r.randint(0, 12), body)


def run(build, lines, check):
    with tempfile.TemporaryDirectory() as d:
        os.mkdir(os.path.join(d, ".Data"))
        text = ""
        for ln in lines:
            if check == 2:
                text += "options(check = 1)\n"
            text += ln + "\n"
        env = dict(os.environ, SHOME=os.path.join(build, "shome"), HOME=d)
        if check == 1:
            env["VOREL_NO_COMPILED"] = "1"
        p = subprocess.run([os.path.join(build, "Vorel")], input=text, capture_output=True, text=True,
                           cwd=d, env=env, timeout=120)
        out = (p.stdout + p.stderr).replace(" (check option turned off)", "")
        # what the check option itself adds
        out = re.sub(r"Warning messages:\n  called set_precious on cons_frame[^\n]*\n", "", out)
        if check == 2:
            out = re.sub(r"(?m)^(\d+: |  )?called set_precious on cons_frame.*\n", "", out)
            out = re.sub(r"(?m)^Warning messages?:\n(?!  |\d+: )", "", out)
        return re.sub(r" \(line \d+ overall\)", "", out)


def main():
    build = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 50
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    # the reference: 1 compiled evaluation switched off, 2 the check option
    ref = int(os.environ.get("FUZZ_REFERENCE", "1"))
    r = random.Random(seed)
    bad = 0
    for n in range(count):
        lines = program(r)
        a = run(build, lines, 0)
        b = run(build, lines, ref)
        if a != b:
            bad += 1
            print("==== program %d differs" % n)
            print("\n".join(lines))
            print("---- normal\n" + a + "---- check\n" + b)
    print("%d of %d differ" % (bad, count))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
