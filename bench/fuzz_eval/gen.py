#!/usr/bin/python3
"""Random S programs for differential testing of the evaluator.

Each program is a list of top-level lines (each its own task).  Most of them
exercise pure scalar code -- closures built of arithmetic, comparisons, `if`
and recursion, and for/while/repeat loops of scalar assignments and x[i]
reads -- over the awkward values: integer and double and logical operands,
NA, NaN, Inf, -0.0, integers near 2^31 and 2^63, %% and %/% with zero and
negative operands, ^ with 0, negative or NA exponents.  Around them come the
things that make such code stop being plain: operators and functions
redefined or removed between and during calls, local functions shadowing
global ones, functions passed as arguments, attached lists, arguments that
are promises with side effects, non-scalar or classed operands, NA
conditions, deep recursion, integer overflow warnings.  A lower share of
lines is ordinary language (subscripts, replacement, lists, dots).

Usage: gen.py SEED [SNIPPETS]   -- prints the program on standard output.
"""
import random
import sys

R = random.Random()


def pick(*a):
    return R.choice(a)


# Whole-number literals are integers in S here; a double needs a point or an
# exponent.
INTS = ["0", "1", "2", "3", "-1", "-7", "10", "7", "2147483647", "2147483648",
        "-2147483648", "4294967296", "9223372036854775807", "-9223372036854775807",
        "4611686018427387904", "3037000499", "3037000500", "as.integer(NA)", "5L", "0L", "-3L"]
DBLS = ["0.0", "-0.0", "0.5", "1.5", "2.0", "-2.5", "1e308", "1e-308", "4.9e-324", "NaN", "Inf",
        "-Inf", "9.2233720368547758e18", "2147483647.0", "0.1", "3.0", "-1.0", "as.double(NA)", "1e16"]
LGLS = ["TRUE", "FALSE", "NA", "T", "F"]
ARITH = ["+", "-", "*", "/", "^", "%%", "%/%"]
CMP = ["==", "!=", "<", ">", "<=", ">="]
LOGIC = ["&&", "||", "&", "|"]
# Values that are not a plain number of length 1: the compiled code must give
# them to the ordinary evaluator.
# The library's definitions of the operators, to put back what a program
# redefined even when its redefinition broke rm() (which uses them).
OPCODE = {"^": 1, "%/%": 2, "%%": 3, "*": 4, "+": 5, "-": 6, "/": 7, "|": 8, "&": 9, "!=": 10, "<": 11,
          "<=": 12, "==": 13, ">": 14, ">=": 15}
ODD = ["c(1, 2)", "'a'", "NULL", "list(1)", "1:2", "c(a = 1)", "structure(2, class = 'zz')",
       "integer(0)", "matrix(1, 1, 1)", "c(x = 1.5)", "numeric(0)", "structure(3L, foo = 'bar')"]


def const(kind=None):
    k = kind or R.choices(["i", "d", "l"], [0.45, 0.4, 0.15])[0]
    if k == "i":
        return R.choice(INTS)
    if k == "d":
        return R.choice(DBLS)
    return R.choice(LGLS)


def small_int():
    return str(R.choice([0, 1, 2, 3, 4, 5, 6, 10, 20]))


def leaf(names):
    if names and R.random() < 0.6:
        return R.choice(names)
    if R.random() < 0.5:
        return small_int() if R.random() < 0.5 else pick("1.5", "2.0", "0.5", "3L", "-1", "TRUE")
    return const()


def pexpr(depth, names, funs=()):
    """A pure scalar expression over `names` and calls of the pure `funs`."""
    if depth <= 0 or R.random() < 0.25:
        return leaf(names)
    k = R.random()
    d = depth - 1
    if k < 0.40:
        return "%s %s %s" % (pexpr(d, names, funs), R.choice(ARITH), pexpr(d, names, funs))
    if k < 0.50:
        return "(%s %s %s)" % (pexpr(d, names, funs), R.choice(ARITH), pexpr(d, names, funs))
    if k < 0.62:
        return "(%s %s %s)" % (pexpr(d, names, funs), R.choice(CMP), pexpr(d, names, funs))
    if k < 0.68:
        return "(%s %s %s)" % (pcond(d, names, funs), R.choice(LOGIC), pcond(d, names, funs))
    if k < 0.72:
        return "(-%s)" % pexpr(d, names, funs)
    if k < 0.75:
        return "(!%s)" % pexpr(d, names, funs)
    if k < 0.85:
        return "(if (%s) %s else %s)" % (pcond(d, names, funs), pexpr(d, names, funs), pexpr(d, names, funs))
    if k < 0.88:
        return "{ %s; %s }" % (pexpr(d, names, funs), pexpr(d, names, funs))
    if funs:
        name, ar = R.choice(funs)
        return "%s(%s)" % (name, ", ".join(pexpr(d, names, ()) for _ in range(ar)))
    return pexpr(d, names, funs)


def pcond(depth, names, funs=()):
    k = R.random()
    if k < 0.6 or not names:
        return "%s %s %s" % (pexpr(depth, names, funs), R.choice(CMP), pexpr(max(depth - 1, 0), names, funs))
    if k < 0.75:
        return "%s %s %s" % (pcond(0, names), pick("&&", "||"), pcond(0, names))
    if k < 0.85:
        return R.choice(names)
    return "(%s %%%% %s == 0)" % (R.choice(names), pick("2", "3", "2L", "2.0"))


def arg_value(names=()):
    k = R.random()
    if k < 0.55:
        return const()
    if k < 0.65:
        return small_int()
    if k < 0.72:
        return R.choice(ODD)
    if k < 0.80:
        return "{ cat('arg\\n'); %s }" % const()
    if k < 0.86 and names:
        return R.choice(names)
    if k < 0.92:
        return "%s %s %s" % (const(), R.choice(ARITH), const())
    return pick("v1", "v2", "vz")


class Gen:
    def __init__(self):
        self.out = []
        self.pure = []   # (name, arity) of pure closures defined so far
        self.nfun = 0

    def emit(self, s):
        s = s.strip()
        if s.startswith("!"):   # a leading ! is a shell escape at the prompt
            s = "(" + s + ")"
        self.out.append(s)

    def show(self, e):
        """Print a value so that storage mode, -0.0 and every bit show."""
        return pick("sh(%s)" % e, "sh(%s)" % e, "print(%s)" % e, e, "identical(%s, %s)" % (e, const()))

    def prelude(self):
        self.emit("sh <- function(x) cat(storage.mode(x), length(x), if (is.double(x) && length(x) == 1 && "
                  "!is.na(x) && x == 0) 1/x, if (is.numeric(x) || is.logical(x)) sprintf('%.17g', as.double(x)) else x, '\\n')")
        self.emit("v1 <- %s; v2 <- %s; vz <- %s" % (const(), const(), pick(*ODD)))

    # -- pure closures ---------------------------------------------------
    def new_name(self, stem="f"):
        self.nfun += 1
        return "%s%d" % (stem, self.nfun)

    def snip_pure_def(self):
        name = self.new_name()
        ar = R.choice([0, 1, 1, 2, 2, 3])
        fs = ["a", "b", "cc"][:ar]
        body = pexpr(R.randint(1, 4), fs, self.pure[-4:])
        self.emit("%s <- function(%s) %s" % (name, ", ".join(fs), body))
        self.pure.append((name, ar))
        for _ in range(R.randint(1, 3)):
            self.call_pure(name, ar)

    def call_args(self, ar, names=()):
        n = ar
        r = R.random()
        if r < 0.04:
            n = max(ar - 1, 0)        # an argument missing
        elif r < 0.06:
            n = ar + 1                # one too many
        args = [arg_value(names) for _ in range(n)]
        if args and R.random() < 0.05:
            args[0] = "a = " + args[0]   # a named argument
        return ", ".join(args)

    def call_pure(self, name=None, ar=None):
        if name is None:
            if not self.pure:
                return self.snip_pure_def()
            name, ar = R.choice(self.pure)
        call = "%s(%s)" % (name, self.call_args(ar))
        k = R.random()
        if k < 0.6:
            self.emit(self.show(call))
        elif k < 0.75:
            self.emit("r <- %s; sh(r)" % call)
        elif k < 0.9:
            n = pick(3, 50, 1000)
            self.emit("s <- 0L; for (i in 1:%d) s <- %s(%s); sh(s)" % (n, name, ", ".join(pick("i", "s", const(), "i / 2.0") for _ in range(ar))))
        else:
            self.emit("g <- function(%s) %s(%s); sh(g(%s))" % (
                ", ".join("p%d" % j for j in range(ar)), name, ", ".join("p%d" % j for j in range(ar)),
                self.call_args(ar)))

    def snip_call(self):
        self.call_pure()

    # -- recursion --------------------------------------------------------
    def snip_recursion(self):
        k = R.randint(0, 9)
        n = pick("5", "10", "15", "20L", "2.0", "-1", "NA", "3.5", "40", "100", "300", "'a'", "c(3, 4)")
        if k == 0:
            self.emit("fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)")
            self.emit(self.show("fib(%s)" % pick("10", "15", "18L", "12.0", "2.5", "NA", "-3", "TRUE", "c(5, 6)")))
        elif k == 1:
            self.emit("ack <- function(m, n) if (m == 0) n + 1 else if (n == 0) ack(m - 1, 1) else ack(m - 1, ack(m, n - 1))")
            self.emit(self.show("ack(%s, %s)" % (pick("0", "1", "2", "2.0", "3", "NA"), pick("0", "1", "3", "4L", "5", "1.5"))))
        elif k == 2:
            self.emit("ev <- function(n) if (n == 0) TRUE else od(n - 1); od <- function(n) if (n == 0) FALSE else ev(n - 1)")
            self.emit(self.show("ev(%s)" % n))
            self.emit(self.show("od(%s)" % pick("7", "8L", "0", "30", "200", "-2", "1.5")))
        elif k == 3:
            op = R.choice(ARITH)
            base = const()
            self.emit("rs <- function(n, a) if (n <= 0) %s else rs(n - 1, a) %s a" % (pick(base, "a", "n"), op))
            self.emit(self.show("rs(%s, %s)" % (n, const())))
        elif k == 4:
            self.emit("rh <- function(n, a) if (n <= 0) a else if (a > 100) rh(n - 1, a / 2) else rh(n - 1, a * 3 - n)")
            self.emit(self.show("rh(%s, %s)" % (n, pick(const(), "1.5", "7", "NaN", "-Inf"))))
        elif k == 5:
            # deep recursion past the nesting limit, then a normal call
            self.emit("dp <- function(n) if (n == 0) 0 else 1 + dp(n - 1)")
            self.emit(self.show("dp(%s)" % pick("10", "60", "120", "200", "1000", "80.0")))
            self.emit(self.show("dp(3)"))
        elif k == 6:
            self.emit("tk <- function(x, y, z) if (y < x) tk(tk(x - 1, y, z), tk(y - 1, z, x), tk(z - 1, x, y)) else y")
            self.emit(self.show("tk(%s, %s, %s)" % (pick("6", "4"), pick("3", "2", "NA"), pick("0", "1", "1.5"))))
        elif k == 7:
            # an error deep inside: the condition turns NA after some levels
            self.emit("dn <- function(n, a) if (a > 0) dn(n - 1, a - 1) + n else %s" % pick("n", "a", "n / a"))
            self.emit(self.show("dn(%s, %s)" % (pick("5", "NA", "3.0"), pick("4", "0", "NA", "NaN", "2.5", "Inf"))))
            self.emit("dn(10, %s)" % pick("as.integer(NA)", "'a'", "c(1, 2)", "NULL", "list(2)"))
        elif k == 8:
            # overflow warning deep inside
            self.emit("pw <- function(n, a) if (n == 0) a else pw(n - 1, a * 2L)")
            self.emit(self.show("pw(%s, %s)" % (pick("10", "62", "63", "64", "70"), pick("1L", "1", "-1L", "1.0", "TRUE"))))
        else:
            self.emit("gcd <- function(a, b) if (b == 0) a else gcd(b, a %% b)")
            self.emit(self.show("gcd(%s, %s)" % (pick("12", "-12", "12.5", "9223372036854775807", "0", "NA"),
                                                 pick("18", "-18", "0", "7.5", "4611686018427387904", "Inf"))))

    # -- loops ------------------------------------------------------------
    def loop_body(self, var, acc, vec, depth=0, extra=()):
        stmts = []
        names = [var] + acc + list(extra)
        for _ in range(R.randint(1, 4)):
            k = R.random()
            if k < 0.45:
                stmts.append("%s <- %s" % (R.choice(acc), pexpr(2, names, self.pure[-3:])))
            elif k < 0.55:
                stmts.append("if (%s) break" % pcond(1, names))
            elif k < 0.65:
                stmts.append("if (%s) next" % pcond(1, names))
            elif k < 0.78 and vec:
                stmts.append("%s <- %s + %s[%s]" % (R.choice(acc), R.choice(acc), vec,
                                                    pick(var, "%s %%%% 4L + 1L" % var, "%s + 1" % var, "%s - 1" % var,
                                                         "%s %%%% 3 + 1" % var, "2", "0", "-1", "NA", "1.5", "%s / 2" % var, "100")))
            elif k < 0.81 and vec:
                # replacement of an element, possibly past the end or of another mode
                stmts.append("%s[%s] <- %s" % (vec, pick(var, "%s %%%% 4L + 1L" % var, "2", "0", "-1", "NA", "1.5",
                                                         "%s + 4" % var, "length(%s) + 1" % vec),
                                                pick(pexpr(1, names), "TRUE", "2.5", "'z'", "NA", "NULL")))
            elif k < 0.82 and depth == 0:
                stmts.append("for (jj in %s) %s <- %s" % (pick("1:3", "integer(0)", "2.5"), R.choice(acc), pexpr(1, names + ["jj"])))
            elif k < 0.86:
                stmts.append("%s <- %s" % (var, pexpr(1, names)))   # the loop variable assigned in the body
            elif k < 0.89:
                stmts.append(pick("cat(%s, '\\n')" % var, "print(%s)" % R.choice(acc), "%s <- c(%s, 1)" % (R.choice(acc), var),
                                  "if (%s > 2) warning('late')" % var))
            elif k < 0.93:
                stmts.append("if (%s) %s <- %s else %s <- %s" % (pcond(1, names), R.choice(acc), pexpr(1, names),
                                                                  R.choice(acc), pexpr(1, names)))
            else:
                stmts.append(pexpr(1, names))
        return "{ " + "; ".join(stmts) + " }"

    def loop_code(self, extra=()):
        var = pick("i", "i", "k", "j")
        acc = R.sample(["s", "t", "u"], R.randint(1, 3))
        vec = None
        pre = []
        if R.random() < 0.5:
            vec = "xv"
            pre.append("xv <- %s" % pick("c(1L, 5L, -3L, 8L)", "c(1.5, NA, -0.0, 8.0)", "c(TRUE, FALSE, NA, TRUE)",
                                         "1:10", "c(2147483647L, 9223372036854775807, 1L, 0L)", "c(NaN, Inf, -Inf, 1.0)",
                                         "c(a = 1, b = 2, c = 3, d = 4)", "as.integer(c(3, NA, 1, 2))", "integer(0)",
                                         "list(1, 2, 3, 4)", "c('a', 'b', 'c', 'd')", "5.5", "structure(1:4, class = 'zz')",
                                         "matrix(1:4, 2)"))
        for a in acc:
            if R.random() < 0.85:
                pre.append("%s <- %s" % (a, pick(const(), "0L", "0", "0.0", "1L", "FALSE")))
        if R.random() < 0.3:
            pre.append("%s <- %s" % (var, const()))
        k = R.random()
        if k < 0.55:
            seq = pick("{ cat('seq\\n'); 1:3 }", "1:10", "1:3", "10:1", "1:1000", "integer(0)", "5L", "2.5", "c(1.5, 2.5, NA)", "seq(1, 20)",
                       "1:0", "c(1L, NA, 3L)", "-2:2", "c(TRUE, FALSE, NA)", "list(1, 2.5, 3L)", "c(a = 1, b = 2)",
                       "numeric(0)", "c(0.5, -0.0, 1e308)", "9223372036854775806:9223372036854775807",
                       "2147483646:2147483648", "xv" if vec else "1:2", "1:100")
            loop = "for (%s in %s) %s" % (var, seq, self.loop_body(var, acc, vec, extra=extra))
        elif k < 0.8:
            init = "%s <- %s" % (var, pick("0L", "0", "0.5", "-3L", "NA", "9223372036854775800"))
            cond = pick("%s < %s" % (var, pick("10", "1000", "3.5", "0", "NA", "9223372036854775807")),
                        "%s <= 5 && %s" % (var, pick("TRUE", "NA", "FALSE")), "%s != 7" % var, "%s < 10 || NA" % var)
            body = self.loop_body(var, acc, vec, extra=extra)
            body = "{ gw <- gw + 1L; if (gw > 400L) break; " + body[2:-1] + "; %s <- %s + %s }" % (
                var, var, pick("1L", "1", "0.5", "2L", "1e308"))
            pre.append(init)
            pre.append("gw <- 0L")
            loop = "while (%s) %s" % (cond, body)
        else:
            pre.append("%s <- %s" % (var, pick("0L", "0", "1.5")))
            body = self.loop_body(var, acc, vec, extra=extra)
            pre.append("gw <- 0L")
            body = "{ gw <- gw + 1L; if (gw > 400L) break; " + body[2:-1] + "; %s <- %s + 1L; if (%s >= %s) break }" % (
                var, var, var, pick("5", "100", "1000", "NA", "2.5"))
            loop = "repeat %s" % body
        post = ["sh(%s)" % x for x in [var] + acc]
        if vec and R.random() < 0.6:
            post.append("print(%s)" % vec)
        return pre, loop, post

    def snip_loop_top(self):
        pre, loop, post = self.loop_code()
        if R.random() < 0.5:
            self.emit("; ".join(pre + [loop] + post))
        else:
            for p in pre:
                self.emit(p)
            self.emit(pick(loop, "lv <- " + loop + "; lv", "print(" + loop + ")"))
            for p in post:
                self.emit(p)

    def snip_loop_fun(self):
        pre, loop, post = self.loop_code(extra=("n",))
        name = self.new_name("lf")
        inner = [p[p.index("(") + 1:-1] for p in post]
        ret = pick("list(%s)" % ", ".join(inner), inner[-1], "c(%s)" % ", ".join(inner))
        # the variables not set before the loop are reached only if it set them
        self.emit("%s <- function(n) { %s; %s; %s }" % (name, "; ".join(pre) or "NULL", loop, ret))
        # n may be an unevaluated argument with a side effect, or missing
        self.emit(self.show("%s(%s)" % (name, pick("1", "2.0", "NA", "{ cat('n forced\\n'); 3L }", "", "c(1, 2)",
                                                   "as.integer(NA)", "-0.0", "9223372036854775807"))))
        if R.random() < 0.3:
            self.emit("for (q in 1:3) { r <- %s(q); print(r) }" % name)

    # -- validity: redefinitions, removal, shadowing -------------------------
    def snip_redef_op(self):
        op = R.choice(["+", "-", "*", "<", "==", "%%", "^", "/"])
        f = self.new_name("ro")
        self.emit("%s <- function(a, b) if (a %s b %s 0) a %s b else b %s a" % (f, op, pick("==", ">", "!="), op, op) if op not in CMP
                  else "%s <- function(a, b) if (a %s b) 1L else 2.5" % (f, op))
        self.emit(self.show("%s(3, 4)" % f))
        where = R.randint(0, 5)
        newdef = pick("function(e1, e2) 42L", "function(e1, e2) { cat('user op\\n'); 7.5 }",
                      "function(e1, e2) .Internal(e1 - e2, 'S_do_op', T, 6)", "function(e1, e2) NA",
                      "function(e1, e2) stop('no op')", "function(e1) 0")
        if where == 0:
            self.emit("'%s' <- %s" % (op, newdef))
            self.emit(self.show("%s(3, 4)" % f))
            self.emit("s <- 0; for (i in 1:5) s <- %s(i, s); sh(s)" % f)
            self.emit("rm('%s')" % op)
            self.emit(self.show("%s(3, 4)" % f))
        elif where == 1:
            self.emit("g <- function(x) { '%s' <- %s; %s(x, 2) }; sh(g(5)); sh(%s(5, 2))" % (op, newdef, f, f))
        elif where == 2:
            self.emit("for (i in 1:4) { if (i == 3) '%s' <- %s; print(%s(i, 2)) }; rm('%s'); %s(1, 2)" % (op, newdef, f, op, f))
        elif where == 3:
            self.emit("assign('%s', %s, where = 1); sh(%s(3, 4)); remove('%s'); sh(%s(3, 4))" % (op, newdef, f, op, f))
        elif where == 4:
            self.emit("attach(list('%s' = %s)); sh(%s(3, 4)); detach(2); sh(%s(3, 4))" % (op, newdef, f, f))
        else:
            # defined while an argument of a compiled call is evaluated
            self.emit("h <- function() { assign('%s', %s, where = 1); 2 }; sh(%s(3, h())); rm('%s'); sh(%s(3, 4))" % (
                op, newdef, f, op, f))
        self.restore_op(op)

    def restore_op(self, op):
        self.emit("'%s' <- function(e1, e2) .Internal(e1 %s e2, 'S_do_op', T, %d)" % (op, op, OPCODE[op]))
        self.emit("rm('%s')" % op)

    def snip_redef_fun(self):
        k = R.randint(0, 9)
        self.emit("fa <- function(n) n + 1L; fb <- function(n) fa(n) * 2L")
        self.emit(self.show("fb(3)"))
        if k == 0:
            self.emit("fa <- function(n) n - 1.5; sh(fb(3))")
        elif k == 1:
            self.emit("rm(fa); fb(3)")
            self.emit("fa <- function(n) n; sh(fb(3))")
        elif k == 2:
            self.emit("s <- 0; for (i in 1:6) { if (i == 4) fa <- function(n) -n; s <- s + fb(i) }; sh(s)")
        elif k == 3:
            self.emit("g <- function(x) { fa <- function(n) 1000L; fb(x) }; sh(g(3)); sh(fb(3))")
        elif k == 4:
            self.emit("g <- function(x) { fa <- function(n) 1000L; fa(x) + fb(x) }; sh(g(3))")
        elif k == 5:
            self.emit("ap <- function(fn, x) fn(x); sh(ap(fa, 2)); sh(ap(fb, 2)); sh(ap(function(n) n * 3.5, 2))")
            self.emit("ap2 <- function(fa, x) fa(x) + fb(x); sh(ap2(function(n) 100L, 1))")
        elif k == 6:
            self.emit("attach(list(fa = function(n) 'att')); fb(3)")
            self.emit("rm(fa); fb(3); detach(2); fb(3)")
        elif k == 7:
            self.emit("fb <- function(n) if (n > 0) { fa <<- function(n) n * 100L; fa(n) } else 0L; sh(fb(2)); sh(fa(2))")
        elif k == 8:
            self.emit("fa <- 5; fb(3)")
            self.emit("fa <- function(n, m) n; sh(fb(3))")
        else:
            self.emit("fc <- function(n) if (n == 0) 0L else { if (n == 2) assign('fc', function(n) 500L, where = 1); n + fc(n - 1) }")
            self.emit(self.show("fc(4)"))
            self.emit(self.show("fc(4)"))

    def snip_alias(self):
        """One closure under two names; the name its body calls rebound."""
        k = R.randint(0, 7)
        self.emit("fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2); gf <- fib; sh(gf(10))")
        if k == 0:
            self.emit("fib <- function(n) 0L; sh(gf(10)); sh(fib(10))")
        elif k == 1:
            self.emit("rm(fib); gf(10)")
        elif k == 2:
            self.emit("h <- function() { fib <<- function(n) 1.5; gf(5) }; sh(h()); sh(gf(5))")
        elif k == 3:
            self.emit("h <- function() { assign('fib', function(n) -1L, frame = 1); gf(5) }; sh(h()); sh(gf(5))")
        elif k == 4:
            self.emit("h <- function() { fib <- function(n) 100L; gf(5) }; sh(h())")
        elif k == 5:
            self.emit("s <- 0L; for (i in 1:5) { s <- s + gf(i); if (i == 2) fib <- function(n) 1000L }; sh(s)")
        elif k == 6:
            # the argument, forced inside the call, redefines the function
            self.emit("sh(fib({ assign('fib', function(n) %s, where = 1); %s }))" % (pick("0L", "n * 2.5", "-n"), pick("6", "6.0", "1")))
            self.emit("sh(fib(6))")
        else:
            self.emit("g <- function(n) { fib <<- function(n) 7L; n }; sh(gf(g(6))); sh(gf(6))")
        self.emit("fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)")

    def snip_shadow(self):
        """Names of functions used as variables, in frames and loops."""
        if not self.pure:
            self.snip_pure_def()
        name, ar = R.choice(self.pure)
        args = ", ".join("i" for _ in range(ar))
        k = R.randint(0, 5)
        if k == 0:
            self.emit("s <- 0; for (i in 1:3) { s <- s + %s(%s); %s <- 2 }; sh(s); %s" % (name, args, name, name))
            self.emit("rm(%s)" % name)
            self.pure = [p for p in self.pure if p[0] != name]
        elif k == 1:
            self.emit("g <- function() { %s <- 3; s <- 0; for (i in 1:3) s <- s + %s(%s); s }; sh(g())" % (name, name, args))
        elif k == 2:
            self.emit("g <- function(%s) { s <- 0; for (i in 1:3) s <- s + %s(%s); s }; sh(g(function(...) 7L))" % (name, name, args))
        elif k == 3:
            self.emit("for (c in 1:3) s <- c; sh(c(s, 1))")
        elif k == 4:
            self.emit("g <- function(n) { s <- 0L; for (i in 1:n) s <- s + %s(%s); s }; sh(g(3)); sh(g(0)); g('a')" % (name, args))
        else:
            self.emit("g <- function() { %s <- function(...) 'local'; s <- NULL; for (i in 1:2) s <- %s(%s); s }; g()" % (name, name, args))

    def snip_global_loop(self):
        """Loops in functions reading variables of the top level."""
        vec = pick("c(1L, 5L, -3L, 8L)", "c(1.5, NA, -0.0, 8.0)", "c(TRUE, FALSE, NA, TRUE)", "1:10",
                   "c(9223372036854775807, 1L, 0L, 2L)", "c(a = 1, b = 2, c = 3, d = 4)", "list(1, 2, 3, 4)")
        self.emit("gk <- %s; gvec <- %s" % (const(), vec))
        body = pick("s <- s + gvec[i %% 4L + 1L] * gk", "s <- s + gk", "if (gvec[i %% 4L + 1L] > gk) s <- s + 1L",
                    "s <- gk - s; gvec[i %% 4L + 1L] <- s", "s <- s + gvec[i]")
        self.emit("lg <- function(n) { s <- 0; for (i in 1:n) %s; s }" % body)
        self.emit(self.show("lg(%s)" % pick("3", "10", "1", "0", "2.5")))
        k = R.randint(0, 6)
        if k == 0:
            self.emit("gk <- %s; sh(lg(4))" % const())
        elif k == 1:
            self.emit("rm(gk); lg(4)")
        elif k == 2:
            self.emit("gk <- %s; lg(3)" % pick("'a'", "c(1, 2)", "NULL", "list(1)", "structure(1, class = 'zz')"))
        elif k == 3:
            self.emit("h <- function() { gk <- 100; lg(3) }; sh(h())")
        elif k == 4:
            self.emit("attach(list(gk = 7.5, gvec = 1:4)); rm(gk); sh(lg(2)); detach(2)")
        elif k == 5:
            self.emit("lg2 <- function(gk) { s <- 0; for (i in 1:3) s <- s + gk; s }; sh(lg2({ cat('gk forced\\n'); 2L })); sh(lg2(gk))")
        else:
            self.emit("for (q in 1:3) { gk <- q * 1.5; print(lg(q)) }")
        self.emit("gvec <- %s; sh(lg(5))" % pick("c(2L, 4L)", "numeric(0)", "c(0.5, 1.5, 2.5, 3.5, 4.5)", "'abcd'"))

    def snip_promise(self):
        if not self.pure:
            self.snip_pure_def()
        name, ar = R.choice(self.pure)
        args = []
        for j in range(ar):
            args.append(pick("{ cat('p%d\\n'); %s }" % (j, const()), const(), "(v1 <- %s)" % const(),
                             "sh(%s)" % const(), "{ print('side'); %s }" % R.choice(ODD)))
        self.emit("sh(%s(%s))" % (name, ", ".join(args)))
        self.emit("g <- function(x, y) %s(%s); sh(g({ cat('gx\\n'); %s }, %s))" % (
            name, ", ".join(pick("x", "y", "x + y", const()) for _ in range(ar)), const(), const()))
        self.emit("g <- function(x, y) %s(%s); sh(g(%s, stop('never')))" % (
            name, ", ".join(pick("x", "x + 1") for _ in range(ar)), const()))

    def snip_warn(self):
        e = pick("9223372036854775807 + 1L", "-9223372036854775807 - 2L", "4611686018427387904 * 2L",
                 "3037000500 * 3037000500", "-(-9223372036854775807 - 1L)", "2147483647 * 2147483647 * 4")
        self.emit("w1 <- function(a, b) %s + a - b" % e)
        self.emit(self.show("w1(%s, %s)" % (const("i"), const("i"))))
        self.emit("s <- 1L; for (i in 1:70) s <- s * 2L; sh(s)")
        self.emit("s <- 9223372036854775800; for (i in 1:10) s <- s + 1L; sh(s)")
        self.emit("w2 <- function(n) if (n > 0) w2(n - 1) + 4611686018427387904 else 0L; sh(w2(%s))" % pick("1", "2", "3", "5"))

    def snip_cond(self):
        c = pick("NA", "NaN", "as.integer(NA)", "NA > 1", "NA && TRUE", "TRUE && NA", "NA || FALSE", "FALSE || NA",
                 "NA || TRUE", "FALSE && NA", "'TRUE'", "'a'", "c(TRUE, FALSE)", "logical(0)", "NULL", "2L", "-0.0",
                 "0.0 / 0.0", "Inf", "1e-320", "v1", "v1 > v2", "1:2 > 0", "list(TRUE)")
        name = self.new_name("cn")
        self.emit("%s <- function(a) if (a) 1L else 2L" % name)
        self.emit(self.show("%s(%s)" % (name, c)))
        self.emit("%s <- function(a, b) a %s b" % (name + "b", pick("&&", "||")))
        self.emit(self.show("%s(%s, %s)" % (name + "b", pick("TRUE", "FALSE", "NA", "1", "0.0", "NaN", "'a'", "c(TRUE, NA)"),
                                            pick("TRUE", "FALSE", "NA", "2L", "stop('rhs')", "NULL"))))
        self.emit("i <- 0; while (%s) { i <- i + 1; if (i > 3) break }; sh(i)" % c)

    def snip_ordinary(self):
        """Ordinary language at a lower rate: subscripts, replacement, dots."""
        k = R.randint(0, 7)
        if k == 0:
            v = pick("1:10", "c(a = 1, b = 2, c = 3)", "c(1.5, NA, -2.0)", "list(1, 'a', TRUE)", "c('x', 'y')")
            s = pick("0", "1", "-1", "NA", "11", "'a'", "c(TRUE, FALSE)", "2.7", "integer(0)")
            self.emit("x <- %s; x[%s]; x[[%s]]" % (v, s, s))
            self.emit("x <- %s; x[%s] <- %s; x" % (v, s, pick("99", "NA", "'v'", "list(0)")))
        elif k == 1:
            self.emit("fd <- function(...) nargs(); fd(); fd(1, 2); fd(a = 1, , 3)")
            self.emit("fd2 <- function(x, ...) { if (missing(x)) 'nox' else fd(...) }; fd2(); fd2(1, 2, 3)")
        elif k == 2:
            self.emit("fo <- function(n) { on.exit(cat('exit', n, '\\n')); if (n > 2) stop('big ', n); n }; fo(1); fo(3)")
        elif k == 3:
            self.emit("x <- numeric(0); for (i in 1:%d) x[i] <- i / 2; sh(sum(x)); length(x)" % pick(5, 300))
        elif k == 4:
            self.emit("rr <- function(n) if (n <= 1) 1 else n * Recall(n - 1); sh(rr(%s))" % pick("5", "10", "20", "171", "3.5"))
        elif k == 5:
            self.emit("'[.zz' <- function(x, i) 'zz sub'; y <- structure(1:3, class = 'zz'); y[2]; for (i in 1:2) print(y[i]); rm('[.zz')")
        elif k == 6:
            self.emit("fm <- function(a, b) if (missing(b)) a else a + b; sh(fm(1)); sh(fm(1, 2.5))")
        else:
            self.emit("l <- list(a = 1, b = 2L); s <- 0; for (e in l) s <- s + e; sh(s); sh(e)")

    # -- replacement idioms users write in loops ------------------------------
    def idiom_parts(self):
        """One loop over a replacement idiom: (set-up, loop, what to show)."""
        var = pick("i", "i", "k")
        seq = pick("1:3", "1:4", "3:1", "c(2, 2)", "integer(0)", "1:20", "c(1, NA)", "2.5", "-1:1")
        ix = pick(var, var, "%s %%%% 3 + 1" % var, "%s + 1" % var, "1", "0", "-1", "NA", "1.5", "5")
        val = pick(var, "%s * 0.5" % var, "'s'", "NA", "TRUE", "c(%s, %s)" % (var, var), "NULL", "list(%s)" % var,
                   "-0.0", "2147483647L + %s" % var if R.random() < 0.2 else "%s + 10L" % var)
        k = R.randint(0, 13)
        pre = []
        if k == 0:
            pre.append("x <- %s" % pick("1:5", "c(a = 1, b = 2, c = 3)", "list(1, 2)", "'t'", "NULL", "factor(c('p', 'q'))"))
            if R.random() < 0.7:
                pre.append("attr(x, 'a') <- %s" % pick("c(1, 2, 3)", "1:3", "c('u', 'v')", "list(1, 2)", "NULL", "TRUE"))
            body = "attr(x, 'a')[%s] <- %s" % (ix, val)
            show = ["x", "attributes(x)"]
        elif k == 1:
            pre.append("x <- %s" % pick("c(a = 1, b = 2, c = 3)", "1:3", "list(p = 1, q = 'r', 3)", "structure(1:3, class = 'zz')",
                                         "c(1.5, NA, 3)", "matrix(1:4, 2)"))
            body = "names(x)[%s] <- %s" % (ix, pick("'n'", "paste('n', %s)" % var, "NA", "as.character(%s)" % var, var, "''"))
            show = ["x", "names(x)"]
        elif k == 2:
            pre.append("x <- %s" % pick("matrix(1:6, 2)", "matrix(c(1.5, NA, 3, 4), 2)", "array(1:8, c(2, 2, 2))", "1:6",
                                         "matrix(list(1, 2, 3, 4), 2)", "matrix(letters6, 3)"))
            pre.insert(0, "letters6 <- c('a', 'b', 'c', 'd', 'e', 'f')")
            body = "{ dim(x) <- NULL; x[%s] <- %s; %s }" % (ix, pick(var, "0L", "NA", "'z'"),
                                                             pick("dim(x) <- c(2, length(x) / 2)", "NULL", "dim(x) <- length(x)"))
            show = ["x", "attributes(x)"]
        elif k == 3:
            pre.append("l <- %s" % pick("list(a = list(b = 1:3))", "list(a = list(b = c(1.5, 2)))", "list()", "list(a = 1)",
                                         "list(a = list(b = 'x', c = 2))", "list(a = list(b = list(1, 2)))", "list(a = NULL)"))
            body = "l$a$b[%s] <- %s" % (ix, val)
            show = ["l"]
        elif k == 4:
            pre.append("x <- %s" % pick("list(list(c = 1), list(c = 2), list(c = 3))", "list(list(), list())",
                                         "list(list(c = 1, d = 2), 5, 'w')", "list(a = list(c = 1), b = list(c = 'x'))",
                                         "list(1, 2, 3)", "list()"))
            body = "x[[%s]]$c <- %s" % (ix, val)
            show = ["x"]
        elif k == 5:
            pre.append("f <- factor(%s)" % pick("c('u', 'v', 'u')", "c('a', 'b', 'c', 'a')", "c(3, 1, 2)", "character(0)", "c('w', NA)"))
            body = "levels(f)[%s] <- %s" % (ix, pick("paste('L', %s, sep = '')" % var, "'v'", "NA", "'u'", "as.character(%s)" % var))
            show = ["f", "levels(f)", "as.integer(f)"]
        elif k == 6:
            pre.append("'sec<-' <- function(x, value) { x[2] <- value; x }")
            pre.append("x <- %s" % pick("1:4", "c(1.5, 2)", "list(1, 2)", "c(a = 'p', b = 'q')", "NULL"))
            body = pick("sec(x) <- %s" % val, "{ sec(x) <- %s; x[1] <- %s }" % (val, var))
            show = ["x"]
        elif k == 7:
            # a replacement function of the user's own under a getter of the same name, nested
            pre.append("'tw' <- function(x) x$tw; 'tw<-' <- function(x, value) { x$tw <- value; x }")
            pre.append("x <- %s" % pick("list(tw = 1:3)", "list()", "list(a = 1, tw = c(2.5, 3))", "list(tw = list(1, 2))"))
            body = pick("tw(x)[%s] <- %s" % (ix, val), "tw(x) <- %s" % val, "tw(x)[[%s]] <- %s" % (ix, val))
            show = ["x"]
        elif k == 8:
            seq = pick("list(1, 'a', TRUE, NULL, 2L)", "NULL", "factor(c('u', 'v', 'u'))", "list(a = 1:2, b = list(3))",
                       "list()", "factor(character(0))", "as.list(1:5)", "list(NULL)", "structure(list(1, 2), class = 'zz')")
            pre.append("s <- NULL; n <- 0")
            body = "{ n <- n + 1; s <- c(s, %s) }" % pick("length(%s)" % var, "mode(%s)" % var, "if (is.null(%s)) -1 else 1" % var,
                                                         "if (is.numeric(%s)) %s[1] else 0" % (var, var))
            show = ["n", "s", var if R.random() < 0.5 else "n"]
        elif k == 9:
            # break and next inside switch, by number and by text
            pre.append("s <- 0")
            if R.random() < 0.5:
                body = "{ switch(%s %%%% 4 + 1, next, s <- s + %s, break, { s <- s * 2; next }); s <- s + 100 }" % (var, var)
            else:
                body = "{ r <- switch(as.character(%s %%%% 3), '0' = next, '1' = %s, '2' = break); s <- s + r }" % (var, var)
            seq = pick("1:10", "1:3", "c(3, 1, 2)", "integer(0)", "10:1")
            show = ["s", var]
        elif k == 10:
            pre.append("s <- 0")
            body = "{ if (%s > 2) s <- s + switch(%s, 'no', 'no', 5, 6) else next; if (s > 8) break }" % (var, var)
            seq = pick("1:10", "1:4", "c(4, 3)")
            show = ["s", var]
        elif k == 11:
            # values inside lists changed in place while another name holds the list
            pre.append("l <- list(a = list(b = c(1, 2, 3)), c = 'w'); l2 <- l")
            body = pick("l$a$b[%s] <- %s" % (ix, val), "l[['a']]$b[%s] <- %s" % (ix, val), "attr(l$a, 'z')[%s] <- %s" % (ix, val))
            show = ["l", "l2"]
        elif k == 12:
            pre.append("x <- %s" % pick("c(a = 1, b = 2)", "1:3"))
            body = "{ names(x)[%s] <- 'q'; attr(x, 'w')[%s] <- %s; dim(x) <- NULL }" % (ix, ix, val)
            show = ["x", "attributes(x)"]
        else:
            pre.append("x <- list(p = list(q = 1:3), r = 2)")
            body = "{ x$p$q[%s] <- %s; x[[%s]]$q <- %s }" % (ix, val, pick("1", "'p'", "2"), pick("NULL", var, "'s'"))
            show = ["x"]
        return pre, var, seq, body, show

    def snip_idioms(self):
        pre, var, seq, body, show = self.idiom_parts()
        loop = "for (%s in %s) %s" % (var, seq, body)
        where = R.randint(0, 3)
        if where == 0:
            self.emit("; ".join(pre))
            self.emit(loop)
            for e in show:
                self.emit("print(%s)" % e)
        elif where == 1:
            self.emit("; ".join(pre + [loop] + ["print(%s)" % e for e in show]))
        else:
            name = self.new_name("rf")
            ret = "list(%s)" % ", ".join(show)
            # a function's own copy, or the variables of the top level changed through <<-
            self.emit("%s <- function(n) { %s; %s; %s }" % (name, "; ".join(pre), loop, ret))
            self.emit("print(%s(1))" % name)
            if where == 3:
                self.emit("for (q in 1:2) r <- %s(q); print(r)" % name)

    def snip_onexit_loop(self):
        """on.exit in loops: one action a pass or added up, errors part way."""
        k = R.randint(0, 4)
        add = pick("TRUE", "FALSE", "T")
        stop = pick("", "if (i == 2) stop('half')", "if (i == 3) break", "if (i == 1) next")
        if k == 0:
            self.emit("oe <- function(n) { for (i in 1:n) { on.exit(cat('exit', i, '\\n'), add = %s); %s }; i }" % (add, stop))
            self.emit(self.show("oe(%s)" % pick("3", "1", "0", "2L")))
        elif k == 1:
            self.emit("oi <- function(i) { on.exit(cat('in', i, '\\n')); %s; i * 2 }" % pick("i", "if (i == 2) stop('two')", "NULL"))
            self.emit("s <- 0; for (i in 1:3) s <- s + oi(i); sh(s)")
        elif k == 2:
            self.emit("oc <- function() { s <- 0; for (i in 1:4) { on.exit(s <- s + 1, add = %s); s <- s + i; %s }; s }" % (add, stop))
            self.emit(self.show("oc()"))
        elif k == 3:
            self.emit("ow <- function(n) { i <- 0; while (i < n) { i <- i + 1; on.exit(cat('w', i, '\\n'), add = %s); %s }; i }" % (add, stop))
            self.emit(self.show("ow(%s)" % pick("3", "0", "1.5")))
        else:
            self.emit("ol <- function(l) { for (e in l) on.exit(print(e), add = %s); length(l) }" % add)
            self.emit(self.show("ol(%s)" % pick("list(1, 'a')", "NULL", "factor(c('u', 'v'))", "list()", "1:3")))

    SNIPS = [("snip_pure_def", 14), ("snip_call", 10), ("snip_recursion", 10), ("snip_loop_top", 14),
             ("snip_loop_fun", 10), ("snip_redef_op", 5), ("snip_redef_fun", 5), ("snip_promise", 5),
             ("snip_warn", 3), ("snip_cond", 5), ("snip_ordinary", 6), ("snip_alias", 3), ("snip_shadow", 4),
             ("snip_global_loop", 5),
             ("snip_idioms", 10), ("snip_onexit_loop", 3)]

    def program(self, n):
        self.prelude()
        names = [s for s, _ in self.SNIPS]
        weights = [w for _, w in self.SNIPS]
        for _ in range(n):
            getattr(self, R.choices(names, weights)[0])()
        return self.out


if __name__ == "__main__":
    seed = int(sys.argv[1])
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 25
    R.seed(seed)
    for line in Gen().program(n):
        print(line)
