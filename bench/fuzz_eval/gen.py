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

Usage: gen.py SEED [SNIPPETS [KINDS]]   -- prints the program on standard output.
KINDS restricts the snippets to a comma-separated list of their names
(recall,args,...) or to "lang", the group of calls, control flow, structure
replacements, deparse round trips, failed replacements and exit actions.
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

    # -- calls: Recall, frames, argument matching, lazy defaults, dots --------
    def snip_recall(self):
        """Recursion through Recall: under another name, in an argument, in a loop."""
        k = R.randint(0, 5)
        n = pick("5", "1", "0", "6L", "3.5", "NA", "-2", "'a'", "c(2, 3)", "20")
        if k == 0:
            self.emit("rf <- function(n, acc = 1) if (n <= 1) acc else Recall(n - 1, acc * n)")
            self.emit(self.show("rf(%s)" % n))
            self.emit("rg <- rf; rm(rf); sh(rg(%s))" % pick("4", "6", "2.5"))
        elif k == 1:
            # Recall's arguments named, reordered, with a default left out
            self.emit("rb <- function(a, b = 0L, d = 1L) if (a <= 0) c(b, d) else Recall(d = d + 1L, a = a - 1, b = b + a)")
            self.emit(self.show("rb(%s)" % n))
        elif k == 2:
            self.emit("rl <- function(n) { s <- 0; for (i in seq(length = n)) s <- s + if (i < n) Recall(i) else i; s }")
            self.emit(self.show("rl(%s)" % pick("1", "3", "4", "0", "2L")))
        elif k == 3:
            # Recall inside the argument of another call, and inside an exit action
            self.emit("rc <- function(n) { on.exit(if (n == 2) cat('exit at 2\\n')); if (n <= 0) 0 else max(n, Recall(n - 1) + 1) }")
            self.emit(self.show("rc(%s)" % pick("3", "0", "5L", "2.5")))
        elif k == 4:
            # Recall through a function that is redefined part way down
            how = pick("assign('rd', function(n) -100, where = 1)", "rd <<- function(n) -100", "remove('rd')",
                       "assign('rd', 5, frame = 1)", "rd <<- NULL")
            self.emit("rd <- function(n) { if (n == 2) %s; if (n <= 0) 0 else n + %s }" % (how, pick("Recall(n - 1)", "rd(n - 1)")))
            self.emit(self.show("rd(%s)" % pick("4", "1", "3")))
            self.emit(self.show("rd(3)"))
            # a local function replaced in the frame that defined it, while it runs
            self.emit("ro <- function() { g <- function(n) { if (n == 2) assign('g', 0, frame = 2); if (n <= 0) 0 else n + Recall(n - 1) }; "
                      "r <- g(%s); list(r, g) }; ro()" % pick("3", "2", "1"))
        else:
            # an error deep down a Recall chain; the next call runs normally
            self.emit("re <- function(n) if (n == 0) stop('bottom') else Recall(n - 1) + 1")
            self.emit("re(%s)" % pick("3", "1", "10"))
            self.emit("re2 <- function(n) if (n == 0) 0 else Recall(n - 1) + 1; sh(re2(4))")

    def snip_frames(self):
        """Functions returning functions; the state they keep in frame 1 or the
        working data, through assign(frame = ), assign(where = ) and <<-."""
        k = R.randint(0, 6)
        if k == 0:
            self.emit("mk <- function(v) eval(substitute(function(x) x * V + %s, list(V = v)))" % pick("1", "0.5", "x"))
            self.emit("m3 <- mk(%s); sh(m3(2)); sh(mk(%s)(%s))" % (pick("3", "2.5", "NA", "1:2"), pick("1L", "-0.0"), pick("4", "Inf")))
            self.emit("deparse(m3)")
        elif k == 1:
            self.emit("nc <- 0; cnt <- function() { assign('nc', nc + 1, where = 1); nc }")
            self.emit("cnt(); cnt(); sh(nc)")
            self.emit("for (i in 1:3) cnt(); sh(nc); sh(cnt())")
        elif k == 2:
            # frame 1 holds the top-level task's variables while it runs
            self.emit("st <- function(v) { assign('fv', v, frame = 1); fv }; ld <- function() fv")
            self.emit("{ st(%s); sh(ld()) }" % pick("2", "'a'", "c(1.5, 2)"))
            self.emit("exists('fv')")
        elif k == 3:
            self.emit("adder <- function(n) { f <- function(x) x + n; f }; a5 <- adder(5)")
            self.emit("a5(1)")   # n is not the defining frame's: not found, or frame 1's n
            self.emit("n <- 100; sh(a5(1)); rm(n)")
        elif k == 4:
            self.emit("gen <- function(op) switch(op, add = function(a, b) a + b, mul = function(a, b) a * b, function(a, b) NA)")
            self.emit("for (o in c('add', 'mul', 'zz')) print(gen(o)(%s, %s))" % (const(), const()))
            self.emit("sh(gen('mul')(gen('add')(1, 2), 3L))")
        elif k == 5:
            self.emit("acc <- function(x) { total <<- total + x; function(y) total + y }; total <- %s" % pick("0", "1L", "2.5"))
            self.emit("f1 <- acc(2); f2 <- acc(3); sh(f1(0)); sh(f2(10)); sh(total)")
        else:
            # a list of functions, called by [[ and by $
            self.emit("fl <- list(sq = function(x) x^2, neg = function(x) -x, id = function(x) x)")
            self.emit("s <- %s; for (nm in names(fl)) s <- fl[[nm]](s); sh(s); sh(fl$sq(fl$neg(3L)))" % pick("2", "3L", "-0.0", "NA"))
            self.emit("fl$id <- function(x) stop('gone'); fl$id(1)")
            self.emit("sh(fl[[1]](4))")

    def snip_args(self):
        """missing, supplied and nargs in nested calls; defaults on other
        arguments and on locals made later (lazy evaluation order); ... through
        two levels and ..1."""
        k = R.randint(0, 8)
        if k == 0:
            self.emit("la <- function(x, y = { cat('y default\\n'); x * 2 }) { cat('start\\n'); x <- x + %s; y }" % pick("1", "100", "0.5"))
            self.emit(self.show("la({ cat('x arg\\n'); %s })" % pick("1", "2L", "NA")))
            self.emit(self.show("la(1, { cat('y arg\\n'); 7 })"))
        elif k == 1:
            self.emit("lb <- function(n = m + 1) { m <- %s; n }" % pick("5", "2.5", "'a'", "c(1, 2)"))
            self.emit(self.show("lb()"))
            self.emit(self.show("lb(3)"))
            self.emit("lc <- function(n = m) { if (%s) m <- 1; n }; lc()" % pick("TRUE", "FALSE"))
        elif k == 2:
            self.emit("ma <- function(a, b) c(missing(a), missing(b), nargs())")
            self.emit("mb <- function(a, b) ma(a, b); mc <- function(x, ...) ma(...)")
            self.emit("ma(); ma(1); ma(b = 2); mb(); mb(1); mc(1); mc(1, 2); mc(1, , 3); mc(1, b = 2)")
        elif k == 3:
            self.emit("d1 <- function(...) d2(...); d2 <- function(...) { cat(nargs(), missing(..1), '\\n'); ..1 }")
            self.emit("d1(%s); d1(%s, 2)" % (pick("5", "'a'", "NULL", "list(1)"), pick("1", "NA", "{ cat('first\\n'); 3 }")))
            self.emit("d1()")
            self.emit("d3 <- function(a, ...) d4(..., a); d4 <- function(x, y, ...) c(x, y, nargs()); d3(1, 2); d3(1, 2, 3); d3(y = 1, 9)")
        elif k == 4:
            self.emit("d5 <- function(...) { l <- list(...); s <- 0; for (e in l) s <- s + e; c(s, ..2) }")
            self.emit(self.show("d5(1, 2, 3)"))
            self.emit("d5(1)")
            self.emit("d6 <- function(...) d5(..., 10); sh(d6(%s))" % pick("1, 2", "5", "")) 
        elif k == 5:
            self.emit("sp <- function(a, b) c(supplied(a), supplied(b), missing(b)); sq <- function(a, b) sp(a = a)")
            self.emit("sp(1); sp(b = 2); sq(); sq(1, 2)")
        elif k == 6:
            # substitute in nested calls: the argument expression seen two levels down
            self.emit("s1 <- function(x) deparse(substitute(x)); s2 <- function(y) s1(y); s3 <- function(z) c(s1(z + 1), s2(z))")
            self.emit("s1(a + b); s2(q[1]); s3(w * 2)")
            self.emit("s4 <- function(x) { x <- 5; substitute(x) }; s4(a + b)")
        elif k == 7:
            # a default that refers to a later default, and one that fails when forced
            self.emit("df2 <- function(a = b * 2, b = 3) { b <- %s; a }" % pick("10", "b + 1", "'z'"))
            self.emit(self.show("df2()"))
            self.emit("df3 <- function(a, b = stop('b forced')) if (a > 0) a else b; sh(df3(1)); df3(-1)")
        else:
            # an argument forced for the first time inside a loop, and changed before
            self.emit("fz <- function(n, v = { cat('v forced\\n'); n * 10 }) { s <- 0; for (i in 1:3) { if (i == 2) n <- -1; s <- s + v }; s }")
            self.emit(self.show("fz(%s)" % pick("1", "2L", "NA")))

    # -- loops with control flow in odd places -------------------------------
    def snip_control(self):
        k = R.randint(0, 6)
        if k == 0:
            # break inside if inside switch inside repeat
            lim = pick("3", "0", "5L", "2.5")
            sel = pick("k", "'a'", "'b'", "as.character(k)", "k %% 3 + 1")
            self.emit("rp <- function(k) { n <- 0; repeat { n <- n + 1; if (n > 50) return('runaway'); switch(%s, { if (n > %s) break }, "
                      "{ if (n > 4) break else next }, a = { if (n >= 2) break }, b = break, { if (n > 2) break }); cat('n', n, '\\n') }; n }" % (sel, lim))
            self.emit("for (k in 1:3) print(rp(k))")
            self.emit(self.show("rp(%s)" % pick("1", "2", "3L", "NA")))
        elif k == 1:
            # while with next straight after a replacement
            self.emit("wn <- function(m) { i <- 0; x <- %s; while (i < m) { i <- i + 1; x[i] <- i * %s; if (i %%%% 2 == 0) next; "
                      "names(x)[i] <- paste('e', i, sep = ''); if (i > 5) next }; x }" % (pick("1:3", "numeric(0)", "c(a = 1)", "list(1)"),
                                                                                          pick("10L", "0.5", "NA")))
            self.emit("print(wn(%s))" % pick("4", "7", "0", "1"))
            self.emit("i <- 0; x <- 1:2; while (i < 4) { i <- i + 1; x[[i]] <- i; next; x <- 0 }; print(x)")
        elif k == 2:
            # a loop over a vector changed inside the loop: the sequence is the value at the start
            v = pick("1:5", "c(a = 1, b = 2, c = 3)", "list(1, 'a', 3)", "c(2.5, NA)", "letters4")
            self.emit("letters4 <- c('a', 'b', 'c', 'd'); v <- %s; out <- NULL" % v)
            body = pick("v[length(v) + 1] <- 0", "v <- v[-1]", "v <- NULL", "v[[1]] <- 'x'", "names(v) <- NULL", "v <- c(v, v)")
            self.emit("for (e in v) { %s; out <- c(out, length(v)); if (length(out) > 20) break }; print(out); print(v)" % body)
            self.emit("lv <- function(v) { for (e in v) { %s; cat(e, '') }; cat('\\n'); length(v) }; lv(%s)" % (body, v))
        elif k == 3:
            # nested loops left by break and next at both levels
            self.emit("nl <- function(a, b) { r <- 0; for (i in 1:a) { j <- 0; while (TRUE) { j <- j + 1; if (j > b) break; "
                      "if ((i + j) %%%% 3 == 0) next; if (i * j > %s) break; r <- r + i * j }; if (r > %s) break }; c(i, j, r) }" % (
                          pick("6", "2", "20"), pick("10", "100", "0")))
            self.emit(self.show("nl(%s, %s)" % (pick("3", "5", "1", "0"), pick("3", "4", "0"))))
        elif k == 4:
            # a loop variable that is a function, and a loop whose body defines functions
            self.emit("s <- 0; for (f in list(function(x) x + 1, function(x) x * 2, sqrt)) s <- f(s + 1); sh(s)")
            self.emit("fs <- list(); for (i in 1:3) fs[[i]] <- function(x) x + i; sh(fs[[1]](10)); i <- 100; sh(fs[[2]](1))")
        elif k == 5:
            # switch falling through empty alternatives, inside a loop with next
            self.emit("s <- ''; for (w in c('a', 'b', 'c', 'd', 'z')) { r <- switch(w, a = , b = 'ab', c = next, d = { s <- paste(s, 'D'); 'd' }, 'other'); s <- paste(s, r) }; print(s)")
        else:
            # value of a loop, of break and of a loop with no passes
            self.emit("fv <- function(n) { r <- for (i in seq(length = n)) if (i == 2) break else i; r }; fv(0); fv(1); fv(3)")
            self.emit("wv <- function() { i <- 0; r <- while (i < 3) i <- i + 1; list(r, i) }; wv()")

    # -- replacements on data frames, matrices with dimnames, attributes -------
    def snip_struct_replace(self):
        k = R.randint(0, 8)
        ix = pick("2", "1", "3", "0", "4", "NA", "-1", "c(1, 3)", "2.5")
        val = pick("99L", "0.5", "NA", "'s'", "c(7L, 8L)", "TRUE")
        if k == 0:
            self.emit("df <- data.frame(x = 1:3, y = c(1.5, 2, 3)); df0 <- df")
            self.emit(pick("df$x[%s] <- %s" % (ix, val), "df[['x']][%s] <- %s" % (ix, val), "df$y[[%s]] <- %s" % (pick("1", "2", "4", "0"), val),
                           "df[[2]][%s] <- %s" % (ix, val)))
            self.emit("print(unclass(df)); print(unclass(df0))")
            self.emit("for (i in 1:3) df$y[i] <- df$x[i] * i; print(df$y); attributes(df)$row.names")
        elif k == 1:
            self.emit("m <- matrix(1:6, 2, dimnames = list(c('r1', 'r2'), c('A', 'B', 'C')))")
            self.emit(pick("m['r2', 'B'] <- %s" % val, "m[, 'C'] <- %s" % val, "m['r1', ] <- %s" % val, "m[cbind(c(1, 2), c(3, 1))] <- %s" % val,
                           "m['r3', 'A'] <- %s" % val, "m[c('r1', 'r1'), 'B'] <- %s" % val))
            self.emit("print(m); m['r1', 'C']; m[, c('C', 'A')]")
            self.emit("for (nm in c('A', 'C')) m['r2', nm] <- 0L; print(m)")
        elif k == 2:
            self.emit("m <- matrix(%s, 2)" % pick("1:6", "c(1.5, NA, 3, 4, 5, 6)", "letters6", "list(1, 2, 3, 4, 5, 6)"))
            self.emit("letters6 <- c('a', 'b', 'c', 'd', 'e', 'f'); m <- matrix(letters6, 2)")
            self.emit("dimnames(m) <- %s" % pick("list(c('a', 'b'), NULL)", "list(NULL, c('x', 'y', 'z'))", "list('a', NULL)",
                                                  "list(c('a', 'b'), c('x', 'y', 'z'))", "NULL", "list(1:2, 1:3)"))
            self.emit("print(m); dimnames(m)")
            self.emit("dimnames(m)[[%s]] <- %s; print(dimnames(m))" % (pick("1", "2"), pick("c('p', 'q')", "NULL", "c('u', 'v', 'w')")))
        elif k == 3:
            self.emit("x <- %s" % pick("1:12", "as.double(1:12)", "as.list(1:12)", "c(a = 1, b = 2, c = 3, d = 4, e = 5, f = 6)"))
            self.emit("dim(x) <- %s" % pick("c(3, 4)", "c(2, 3, 2)", "12", "c(4, 3)", "c(5, 2)", "c(2, 3)"))
            self.emit("print(x); x[2, 3]; x[%s]; dim(x)" % pick("5", "-1", "13", "c(TRUE, FALSE)"))
            self.emit("x[2, ] <- 0L; dim(x) <- NULL; print(x)")
        elif k == 4:
            self.emit("a <- %s" % pick("1:4", "c(x = 1, y = 2)", "list(1, 2)", "'s'", "matrix(1:4, 2)"))
            self.emit("attributes(a) <- %s" % pick("list(dim = c(2, 2), foo = 'bar')", "NULL", "list(names = c('p', 'q', 'r', 's'))",
                                                    "list(class = 'zz', u = 1:2)", "list(dim = 3)", "list(foo = NULL)"))
            self.emit("print(attributes(a)); print(unclass(a))")
            self.emit("attributes(a)$foo <- 'baz'; attributes(a)")
        elif k == 5:
            self.emit("y <- %s" % pick("1:3", "list(a = 1)", "matrix(1:4, 2)", "c(p = 2.5)", "factor(c('u', 'v'))"))
            self.emit("class(y) <- %s; print(class(y)); print(inherits(y, 'zz'))" % pick("'zz'", "c('zz', 'yy')", "NULL", "character(0)"))
            self.emit("print(unclass(y)); class(y) <- NULL; print(attributes(y))")
            self.emit("for (i in 1:2) { class(y) <- paste('c', i, sep = ''); y[i] <- i }; print(unclass(y)); class(y)")
        elif k == 6:
            # [[<- with a vector index reaching into nested lists
            self.emit("l <- list(a = list(b = list(c = 1:3, d = 'x')), e = 2)")
            self.emit("l[[%s]] <- %s" % (pick("c(1, 1, 1)", "c('a', 'b', 'c')", "c(1, 1, 2)", "c(1, 2)", "c('a', 'z')", "c(2, 1)",
                                              "c(1, 1, 5)", "c(1, 1, 1, 2)", "c(3, 1)", "c('a', 'b')", "integer(0)", "c(1, NA)"),
                                         pick("0L", "'new'", "NULL", "list(9)", "c(5, 6)")))
            self.emit("print(l)")
            self.emit("l[[c(1, 1, 1)]][2] <- 100L; l[[c('a', 'b', 'c')]]")
            self.emit("for (i in 1:3) l[[c(1, 1, 1)]][i] <- -i; l$a$b$c")
        elif k == 7:
            # a replacement on a value two names hold: the other keeps its value
            self.emit("m <- matrix(1:4, 2, dimnames = list(c('a', 'b'), c('u', 'v'))); m2 <- m; l <- list(m = m)")
            self.emit("m['a', 'v'] <- 0L; dimnames(m2)[[1]][2] <- 'B'; l$m['b', 'u'] <- -1L")
            self.emit("print(m); print(m2); print(l$m)")
        else:
            # dim<- on a value with names, then subscripting by the old names
            self.emit("x <- c(a = 1, b = 2, c = 3, d = 4); dim(x) <- c(2, 2); print(attributes(x)); x['a']; x[1, 2]")
            self.emit("dimnames(x) <- list(c('r', 's'), c('p', 'q')); x['s', 'p']; x[['r', 'q']]; x['t', 'p']")

    # -- deparse, parse and eval of generated expressions ----------------------
    EXACT = ["1", "2", "3L", "0", "-1", "0.5", "1.5", "2.5", "10", "7", "TRUE", "FALSE", "NA", "Inf", "NaN", "-Inf",
             "2147483648", "9223372036854775807", "-2.5", "1e-300", "0.1", "as.integer(NA)"]

    def snip_deparse(self):
        """deparse then parse gives an expression of the same value; quote, eval,
        substitute and eval in a list or frame agree with the plain value."""
        names = ["a", "b", "cc"]
        e = pexpr(R.randint(1, 4), names)
        # constants deparsed with fifteen digits read back the same only when
        # they have fifteen digits or fewer; -0.0 is written as 0
        for bad, good in (("9.2233720368547758e18", "2.5"), ("4.9e-324", "1e-300"), ("-0.0", "0.0"), ("1e-308", "1e-300"),
                          ("2147483647.0", "2147483647.5")):
            e = e.replace(bad, good)
        vals = [R.choice(self.EXACT) for _ in names]
        self.emit("a <- %s; b <- %s; cc <- %s" % tuple(vals))
        self.emit("e <- quote(%s)" % e)
        self.emit("v0 <- %s; v1 <- eval(e); v2 <- eval(parse(text = deparse(e))); c(identical(v0, v1), identical(v0, v2))" % e)
        k = R.randint(0, 4)
        if k == 0:
            self.emit("e2 <- parse(text = deparse(e))[[1]]; identical(deparse(e), deparse(e2))")
        elif k == 1:
            self.emit("identical(eval(e, list(a = %s, b = %s, cc = %s)), { a <- %s; b <- %s; cc <- %s; v3 <- eval(e) })" % (
                tuple(R.choice(self.EXACT) for _ in range(3)) * 2))
        elif k == 2:
            self.emit("fe <- function(a, b, cc) eval(e); identical(fe(a, b, cc), v0); identical(fe(1, 2, 3), { a <- 1; b <- 2; cc <- 3; eval(e) })")
        elif k == 3:
            self.emit("fs <- function(a, b, cc) substitute(%s); es <- fs(%s, %s, %s); identical(eval(es), v0); es" % (e, "a", "b", "cc"))
        else:
            self.emit("fd <- eval(parse(text = c('function(a, b, cc)', deparse(e)))); identical(fd(a, b, cc), v0)")
            self.emit("fd2 <- eval(parse(text = deparse(fd))); identical(fd2(a, b, cc), v0); identical(deparse(fd), deparse(fd2))")

    # -- errors part way through a replacement --------------------------------
    def snip_failed_replace(self):
        """A replacement whose value, subscript or replacement function fails
        leaves the variable as it was: at the top level (the task ends) and in a
        function with a restart (the body runs again)."""
        init = pick("list(a = list(b = 1:3), c = 'w')", "c(p = 1.5, q = 2)", "matrix(1:4, 2, dimnames = list(c('r', 's'), NULL))",
                    "list(1, list(2, 3))", "structure(1:3, u = 'v')")
        tgt = pick("x$a$b[2]", "x[[2]]", "x[['a']][[1]]", "x[3]", "names(x)[1]", "attr(x, 'u')[2]", "x[[c(2, 1)]]", "x['s', 1]",
                   "x$a[[5]]", "dim(x)", "bad(x)[1]", "bad(x)")
        fail = pick("stop('value fails')", "{ cat('value\\n'); stop('late') }", "undefined.object", "1:2 + 1:3 + stop('w')",
                    "list()[[3]]")
        self.emit("'bad<-' <- function(x, value) { x[1] <- 0; stop('replacement function fails') }; bad <- function(x) x")
        self.emit("x <- %s; x0 <- x" % init)
        k = R.randint(0, 4)
        if k == 0:
            self.emit("%s <- %s" % (tgt, fail))
            self.emit("identical(x, x0)")
        elif k == 1:
            # a subscript that fails
            self.emit("%s <- 5" % tgt.replace("[2]", "[stop('subscript')]").replace("[[2]]", "[[stop('index')]]").replace("[3]", "[[list()]]"))
            self.emit("identical(x, x0)")
        elif k == 2:
            # (the restart holds for one pass only: an error that every pass
            # meets, a redefined operator's, ends the task the second time)
            self.emit("tries <- 0; rt <- function(x, again = T) { restart(again); again <- F; tries <<- tries + 1; "
                      "if (tries == 1) %s <- %s; x }" % (tgt, fail))
            self.emit("identical(rt(x), x0); tries; identical(x, x0)")
        elif k == 3:
            # part way through a loop: the passes before the failure stay
            self.emit("fl <- function(x) { for (i in 1:3) { if (i == 2) %s <- %s; x <- x }; x }" % (tgt, fail))
            self.emit("fl(x); identical(x, x0)")
            self.emit("for (i in 1:3) { x0[[1]] <- i; if (i == 2) %s <- %s }" % (tgt, fail))
            self.emit("print(x0[[1]]); print(x)")
        else:
            # the failing value is a call that changed the variable before failing
            self.emit("cg <- function() { x[[1]] <<- 'changed'; stop('after change') }")
            self.emit("%s <- cg()" % tgt)
            self.emit("print(x[[1]]); identical(x[-1], x0[-1])")

    def snip_exits(self):
        """on.exit(add = TRUE) stacks, the last one taken off, and exits out of
        nested loops by error, break and return."""
        k = R.randint(0, 4)
        how = pick("stop('out')", "return(i * 10 + j)", "break")
        if k == 0:
            self.emit("ea <- function(n) { on.exit(cat('A\\n')); on.exit(cat('B\\n'), add = T); if (n > 1) on.exit(cat('C\\n'), add = %s); "
                      "if (n > 2) on.exit(); n }" % pick("T", "F"))
            self.emit("ea(1); ea(2); ea(3)")
        elif k == 1:
            self.emit("eb <- function(a, b) { on.exit(cat('left at', i, j, '\\n'), add = T); for (i in 1:a) for (j in 1:b) "
                      "{ on.exit(cat('pass', i, j, '\\n'), add = %s); if (i * j >= %s) %s }; c(i, j) }" % (pick("T", "F"), pick("2", "4", "100"), how))
            self.emit(self.show("eb(%s, %s)" % (pick("2", "3", "0"), pick("2", "3"))))
            self.emit("for (q in 1:2) print(eb(q, 2))")
        elif k == 2:
            # an exit action that itself fails, and one that changes the working data
            self.emit("ec <- function() { on.exit(assign('ecv', 'set by exit', where = 1)); on.exit(%s, add = T); 1 }" % pick(
                "stop('exit fails')", "cat('second\\n')", "warning('exit warns')"))
            self.emit("ec(); ecv")
        elif k == 3:
            # nested functions each with exits, the inner one failing in a loop
            self.emit("ei <- function() { on.exit(cat('inner exit\\n')); for (i in 1:3) { while (TRUE) { if (i == 2) stop('inner ', i); break } }; 'inner done' }")
            self.emit("eo <- function() { on.exit(cat('outer exit\\n'), add = T); r <- ei(); cat('not reached\\n'); r }")
            self.emit("eo(); ei()")
        else:
            # restart in the caller catches the error from the loop; the exits ran once each
            self.emit("tries <- 0; er <- function(a1 = T, a2 = T) { restart(a1 || a2); if (a1) a1 <- F else a2 <- F; tries <<- tries + 1; "
                      "on.exit(cat('exit', tries, '\\n'), add = T); "
                      "for (i in 1:3) for (j in 1:2) if (tries < 3 && i == 2) stop('again'); c(tries, i, j) }")
            self.emit("er(); tries")

    SNIPS = [("snip_pure_def", 14), ("snip_call", 10), ("snip_recursion", 10), ("snip_loop_top", 14),
             ("snip_loop_fun", 10), ("snip_redef_op", 5), ("snip_redef_fun", 5), ("snip_promise", 5),
             ("snip_warn", 3), ("snip_cond", 5), ("snip_ordinary", 6), ("snip_alias", 3), ("snip_shadow", 4),
             ("snip_global_loop", 5),
             ("snip_idioms", 10), ("snip_onexit_loop", 3),
             ("snip_recall", 4), ("snip_frames", 4), ("snip_args", 6), ("snip_control", 6),
             ("snip_struct_replace", 7), ("snip_deparse", 6), ("snip_failed_replace", 6), ("snip_exits", 4)]

    # the calls, control flow, structure replacements, deparse round trips,
    # failed replacements and exit actions
    LANG = ["snip_recall", "snip_frames", "snip_args", "snip_control", "snip_struct_replace", "snip_deparse",
            "snip_failed_replace", "snip_exits"]

    def program(self, n, kinds=None):
        self.prelude()
        snips = self.SNIPS
        if kinds:
            want = set(self.LANG) if kinds == "lang" else {k if k.startswith("snip_") else "snip_" + k for k in kinds.split(",")}
            snips = [(s, w) for s, w in snips if s in want]
        names = [s for s, _ in snips]
        weights = [w for _, w in snips]
        for _ in range(n):
            getattr(self, R.choices(names, weights)[0])()
        return self.out


if __name__ == "__main__":
    seed = int(sys.argv[1])
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 25
    R.seed(seed)
    for line in Gen().program(n, sys.argv[3] if len(sys.argv) > 3 else None):
        print(line)
