#!/usr/bin/python3
"""A random sequence of graphics calls for a seed.

`gen.py SEED [CALLS]` prints an S program: its first line chooses the
graphics routines (use.legacy.graphics(T) or (F)); every other line is one
top-level call (an error in one stops only that call), about CALLS of them
(default 30): par() settings, high-level plots that start pages, low-level
calls that add to the current one, a few calls with a layout or a
coordinate system the page cannot hold.  The values are the awkward ones:
empty data, NA, NaN and Inf, log axes with zeros and negatives, huge, tiny
and zero ranges, regions of no size, margins larger than the figure.
run.py opens each device before the program's body and closes it after.
"""
import random
import sys

VECS = ["1:10", "c(3, 1, 2)", "numeric(0)", "NA", "c(1, NA, 3, NA, 5)", "c(NaN, 2, 3)", "c(Inf, 1, 2)",
        "c(-Inf, 0, 1)", "c(0, 1, 10, 100)", "c(-1, 0, 1)", "c(1e-300, 2e-300, 3e-300)",
        "c(1e300, -1e300, 0)", "c(1.7e308, -1.7e308)", "rep(5, 4)", "5", "1 + 1e-15 * (1:6)",
        "runif(20)", "rnorm(50)", "rnorm(30) * 1e10", "-5:5", "2^31 + 0:3", "c(1e-20, 1e20)",
        "seq(0, 1, length = 200)", "c(0, 0)", "as.numeric(c(NA, NA))", "1e5 * runif(15)",
        "cumsum(rnorm(40))", "c(1, 2)", "(1:8)^3", "rexp(12)"]
MATS = ["matrix(1:12, 3)", "matrix(runif(25), 5)", "matrix(c(1, NA, 3, 4), 2)", "matrix(0, 3, 3)",
        "matrix(numeric(0), 0, 3)", "matrix(1:10, 10) %*% matrix(1:8, 1)", "matrix(Inf, 3, 3)", "matrix(c(1, 2, NaN, 4, 5, 6), 2)",
        "matrix(rnorm(100) * 1e200, 10)", "matrix(rnorm(60), 20)", "matrix(1, 1, 1)", "matrix(sin(1:15), 15) %*% matrix(cos(1:12), 1)",
        "matrix(c(1e-300, 2e-300, 3e-300, 4e-300), 2)", "matrix(c(-Inf, 1, 2, Inf), 2)", "matrix(1:4, 4, 1)",
        "matrix(1:4, 1, 4)", "matrix(runif(40) * 1e-12, 8)"]
TEXTS = ['"a"', '"label"', '""', 'NA', 'character(0)', '"two\\nlines"', '"x^2 %% 100 (a) [b] {c} \\\\ /"',
         'paste(rep("w", 300), collapse = "")', 'c("p", "q", "r")', '"\\t\\001ctl"', 'as.character(1:12)',
         '"caf\\351"']
COLS = ["1", "2", "0", "3", "7", "13", "-1", "1:5", "NA", "1e6", "0.5", "c(2, NA, 4)"]
LTYS = ["1", "2", "0", "5", "9", "NA", "-3", "1:4", "100"]
LWDS = ["1", "0", "0.01", "3", "50", "NA", "-2", "1e6"]
CEXS = ["1", "0", "0.01", "2", "10", "NA", "-1", "1e5", "c(0.5, 2)"]
PCHS = ["1", "0", "16", "25", '"*"', '"a"', "NA", "-1", "200", "1:20", '"."', '""']
SRTS = ["0", "45", "90", "180", "-30", "360", "1e6", "NA", "270"]
ADJS = ["0", "0.5", "1", "-1", "2", "NA"]
LOGS = ['"x"', '"y"', '"xy"', '""', '"yx"']
SIDES = ["1", "2", "3", "4", "0", "5", "NA"]
QUADS = ["c(0, 1, 0, 1)", "c(0.5, 0.5, 0.2, 0.8)", "c(0.1, 0.9, 0.1, 0.9)", "c(0, 0.5, 0.5, 1)",
         "c(1, 0, 0, 1)", "c(0.2, 0.4, 0.6, 0.8)", "c(-0.5, 1.5, 0, 1)", "c(0, 1, NA, 1)",
         "c(0.9, 1, 0.9, 1)", "c(0, 0, 0, 0)"]
USRS = ["c(0, 1, 0, 1)", "c(1, 0, 1, 0)", "c(5, 5, 0, 1)", "c(-1e300, 1e300, 0, 1)", "c(0, 1e-300, 0, 1e-300)",
        "c(NA, 1, 0, 1)", "c(0, Inf, 0, 1)", "c(-10, 10, -10, 10)", "c(0, 1, 1e10, 1e10 + 1)",
        "c(-2, 3, -400, 20)"]
MARS = ["c(5, 4, 4, 2) + 0.1", "c(0, 0, 0, 0)", "c(20, 20, 20, 20)", "c(-1, 2, 2, 2)", "c(1, 1, 1, 1)",
        "c(100, 0, 0, 0)", "c(NA, 1, 1, 1)", "c(2, 2)"]
OMAS = ["c(0, 0, 0, 0)", "c(2, 2, 2, 2)", "c(10, 10, 10, 10)", "c(30, 30, 30, 30)", "c(0, 0, 3, 0)", "c(-1, 0, 0, 0)"]
PINS = ["c(1, 1)", "c(0, 0)", "c(3, 2)", "c(100, 100)", "c(0.01, 5)", "c(-1, 2)", "c(NA, 2)"]
LAYOUTS = ["c(1, 1)", "c(2, 2)", "c(1, 3)", "c(3, 2)", "c(4, 4)", "c(0, 2)", "c(10, 10)", "c(2, 1)", "c(NA, 2)"]
TYPES = ['"p"', '"l"', '"b"', '"o"', '"h"', '"s"', '"n"', '"S"', '"c"', '"q"']


class G:
    def __init__(self, rnd):
        self.r = rnd

    def pick(self, xs):
        return self.r.choice(xs)

    def vec(self):
        return self.pick(VECS)

    def pair(self):
        """x and y: most often of one length (the same values turned round
        or squared), else two of the vectors."""
        u = self.r.random()
        v = self.vec()
        if u < 0.35:
            return "%s, rev(%s)" % (v, v)
        if u < 0.55:
            return "%s, (%s)^2" % (v, v)
        return "%s, %s" % (v, self.vec())

    def mat(self):
        return self.pick(MATS)

    def maybe(self, p, s):
        return s if self.r.random() < p else ""

    def opts(self, pairs, k=2):
        """Up to k of the named arguments, each "name = value"."""
        chosen = self.r.sample(pairs, min(len(pairs), self.r.randint(0, k)))
        return "".join(", %s = %s" % (n, self.pick(v) if isinstance(v, list) else v()) for n, v in chosen)

    def common(self):
        return [("col", COLS), ("lty", LTYS), ("lwd", LWDS), ("cex", CEXS)]

    # ---- par() -----------------------------------------------------------
    def par(self):
        kinds = [("mfrow", LAYOUTS), ("mfcol", LAYOUTS), ("mar", MARS), ("oma", OMAS), ("usr", USRS),
                 ("cex", CEXS), ("lty", LTYS), ("lwd", LWDS), ("col", COLS), ("font", ["1", "2", "3", "4", "5", "99", "NA"]),
                 ("srt", SRTS), ("adj", ADJS), ("xpd", ["T", "F"]), ("fig", QUADS), ("plt", QUADS),
                 ("pin", PINS), ("new", ["T", "F"]), ("pch", PCHS), ("mgp", ["c(3, 1, 0)", "c(0, 0, 0)", "c(-5, 10, 2)"]),
                 ("tck", ["-0.02", "1", "0", "-1", "NA"]), ("las", ["0", "1", "2", "3"]),
                 ("xaxs", ['"r"', '"i"', '"e"', '"s"', '"d"']), ("yaxs", ['"r"', '"i"', '"e"', '"s"']),
                 ("ps", ["12", "1", "100"]), ("crt", SRTS), ("mex", ["1", "0.5", "3"]),
                 ("xaxt", ['"n"', '"s"']), ("yaxt", ['"n"', '"s"']), ("lab", ["c(5, 5, 7)", "c(0, 0, 0)", "c(50, 50, 7)"]),
                 ("mkh", ["0.1", "0", "2"]), ("smo", ["1", "0", "10"])]
        chosen = self.r.sample(kinds, self.r.randint(1, 3))
        return "par(%s)" % ", ".join("%s = %s" % (n, self.pick(v)) for n, v in chosen)

    # ---- high-level calls ----------------------------------------------------
    def plot(self):
        xy = self.pair() if self.r.random() < 0.7 else self.vec()
        extra = [("type", TYPES), ("log", LOGS), ("xlim", ["c(0, 1)", "c(1, 0)", "c(0, 0)", "c(-1e300, 1e300)", "c(NA, 1)", "c(1, 1e-300)"]),
                 ("ylim", ["c(0, 10)", "c(5, 5)", "c(Inf, 0)", "c(-1, 1) * 1e-310"]), ("main", TEXTS),
                 ("xlab", TEXTS), ("sub", TEXTS), ("pch", PCHS), ("axes", ["F", "T"])] + self.common()
        return "plot(%s%s)" % (xy, self.opts(extra, 3))

    def tsplot(self):
        return "tsplot(%s%s)" % (self.pick([self.vec(), "rnorm(24)", "numeric(0)", "c(NA, NA, 1)", "1e300 * (1:5)",
                                           "cbind(rnorm(24), runif(24))"]),
                                 self.opts([("log", LOGS)] + self.common(), 2))

    def barplot(self):
        h = self.pick(VECS + MATS)
        return "barplot(%s%s)" % (h, self.opts([("names", TEXTS), ("col", COLS), ("space", ["0", "1", "-1", "NA"]),
                                                ("width", ["1", "0", "c(1, 2)", "-1"]), ("horiz", ["T", "F"]),
                                                ("inside", ["T", "F"]), ("legend", TEXTS)], 3))

    def boxplot(self):
        a = self.pick(["%s" % self.vec(), "list(%s, %s)" % (self.vec(), self.vec()), "list()", self.mat(),
                       "list(rnorm(20), rnorm(20) + 1, rnorm(20) * 3)"])
        return "boxplot(%s%s)" % (a, self.opts([("names", TEXTS), ("plot", ["T"]), ("log", LOGS)] + self.common(), 2))

    def pie(self):
        return "pie(%s%s)" % (self.pick(VECS), self.opts([("names", TEXTS), ("explode", ["T", "c(T, F)"]),
                                                          ("inner", ["0.5", "0", "2", "NA"]), ("size", ["1", "0", "10"])] +
                                                         self.common(), 2))

    def contour(self):
        m = self.mat()
        return "contour(%s%s)" % (m, self.opts([("nlevels", ["1", "0", "50", "NA"]), ("levels", ["c(0, 1)", "numeric(0)", "NA", "c(Inf, 1)"]),
                                                ("labex", ["0", "1", "5"]), ("add", ["T", "F"])] + self.common(), 2))

    def image(self):
        m = self.mat()
        return "image(%s%s)" % (m, self.opts([("add", ["T", "F"]), ("zlim", ["c(0, 1)", "c(1, 1)", "c(NA, 1)", "c(Inf, 0)"])], 1))

    def persp(self):
        return "persp(%s%s)" % (self.mat(), self.opts([("eye", ["c(-6, -8, 5)", "c(0, 0, 0)", "c(1e10, 1, 1)", "c(0, 0, 10)", "c(NA, 1, 1)"]),
                                                       ("xr", ["1", "0", "100"]), ("yr", ["1", "0.001"])], 2))

    def matplot(self):
        return "matplot(%s%s%s)" % (self.mat(), self.maybe(0.4, ", " + self.mat()),
                                    self.opts([("type", TYPES), ("log", LOGS), ("pch", PCHS)] + self.common(), 2))

    def stars(self):
        return "stars(%s%s)" % (self.mat(), self.opts([("full", ["T", "F"]), ("scale", ["T", "F"]), ("radius", ["T", "F"]),
                                                       ("labels", TEXTS), ("head", TEXTS)], 2))

    def faces(self):
        return "faces(%s%s)" % (self.pick(["matrix(runif(45), 5)", "matrix(runif(6), 2)", self.mat()]),
                                self.opts([("labels", TEXTS), ("head", TEXTS)], 1))

    def mulbar(self):
        return "mulbar(%s)" % self.pick(["matrix(1:6, 2)", "matrix(runif(12), 3)", self.mat()])

    def plclust(self):
        return "plclust(hclust(dist(%s)))" % self.pick(["matrix(runif(20), 10)", "matrix(rnorm(60), 20)", "matrix(1:4, 2)", self.mat()])

    def symbols_hi(self):
        return self.symbols(False)

    # ---- low-level calls -------------------------------------------------------
    def lines(self):
        return "lines(%s%s)" % (self.pair() if self.r.random() < 0.8 else self.vec(), self.opts([("type", TYPES)] + self.common(), 3))

    def points(self):
        return "points(%s%s)" % (self.pair() if self.r.random() < 0.8 else self.vec(), self.opts([("pch", PCHS)] + self.common(), 3))

    def text(self):
        return "text(%s%s%s)" % (self.pair(), self.maybe(0.8, ", " + self.pick(TEXTS)),
                                      self.opts([("srt", SRTS), ("adj", ADJS), ("cex", CEXS), ("col", COLS), ("crt", SRTS)], 2))

    def mtext(self):
        return "mtext(%s%s)" % (self.pick(TEXTS), self.opts([("side", SIDES), ("line", ["0", "1", "-5", "50", "NA"]),
                                                             ("outer", ["T", "F"]), ("at", ["0.5", "NA", "1e300", "c(0, 1)"]),
                                                             ("adj", ADJS), ("cex", CEXS)], 3))

    def title(self):
        return "title(%s)" % ", ".join("%s = %s" % (n, self.pick(TEXTS)) for n in self.r.sample(["main", "sub", "xlab", "ylab"], self.r.randint(1, 3)))

    def axis(self):
        return "axis(%s%s)" % (self.pick(SIDES), self.opts([("at", VECS), ("labels", ["F", "T"] + TEXTS), ("pos", ["0", "NA", "1e300"]),
                                                            ("tck", ["0.1", "-1", "1"]), ("ticks", ["F", "T"])], 2))

    def axes(self):
        return "axes()"

    def legend(self):
        return "legend(%s, %s, %s%s)" % (self.pick(["0.5", "1", "NA", "1e300", "-Inf"]), self.pick(["0.5", "1", "NA", "-1e300"]),
                                          self.pick(TEXTS), self.opts([("lty", LTYS), ("pch", PCHS), ("col", COLS),
                                                                      ("marks", ["1:3", "0"]), ("fill", ["1:3", "T"]), ("cex", CEXS)], 2))

    def polygon(self):
        return "polygon(%s%s)" % (self.pair(), self.opts([("density", ["-1", "0", "10", "1000", "NA"]),
                                                                       ("angle", ["45", "0", "90", "NA", "1e9"]),
                                                                       ("border", ["T", "F"])] + self.common(), 2))

    def segments(self):
        return "segments(%s, %s%s)" % (self.pair(), self.pair(), self.opts(self.common(), 2))

    def arrows(self):
        return "arrows(%s, %s%s)" % (self.pair(), self.pair(),
                                             self.opts([("size", ["1", "0", "100", "NA"]), ("open", ["T", "F"]),
                                                        ("rel", ["T", "F"])] + self.common(), 2))

    def symbols(self, add=True):
        kind = self.pick(["circles = %s", "squares = %s", "rectangles = cbind(%s, 1)", "stars = cbind(%s, %s, %s)",
                          "thermometers = cbind(%s, 1, 0.5)", "boxplots = cbind(%s, 1, 1, 0.5, 0.5)"])
        n = self.pick(["c(1, 2, 3)", "c(0, 1, NA)", "c(1e10, 1, 2)", "c(-1, 1, 2)", "c(Inf, 1, 2)"])
        kind = kind % tuple([n] * kind.count("%s"))
        return "symbols(c(1, 2, 3), c(3, 1, 2), %s%s%s)" % (kind, ", add = T" if add else "",
                                                            self.opts([("inches", ["1", "0", "F", "100"])], 1))

    def odd(self):
        """Calls whose layout or coordinates the page cannot hold."""
        return self.pick([
            "par(mfrow = c(2, 2)); plot(1:3); par(mfrow = c(1, 1)); plot(3:1)",
            "par(fig = c(0.5, 0.5, 0.5, 0.5)); plot(1:3)",
            "par(pin = c(0, 0)); plot(1:3)",
            "par(mar = c(40, 40, 40, 40)); plot(1:3)",
            "par(oma = c(30, 30, 30, 30)); plot(1:3)",
            "plot(c(0, 1), c(0, 10), log = \"xy\")",
            "plot(-(1:5), log = \"y\")",
            "plot(1:3); par(usr = c(0, 1e300, 0, 1e-300)); lines(0:1, 0:1)",
            "plot(1:3); par(new = T); plot(c(1e300, -1e300))",
            "plot(1:3, xlim = c(1, 1 + 1e-14), ylim = c(2, 2))",
            "plot(1:3); points(1e308, 1e308); lines(c(-1e308, 1e308), c(1e308, -1e308))",
            "plot(1:3); text(2, 2, \"x\", srt = 1e300)",
            "plot(1:10, cex = 1e-300)",
            "par(mfrow = c(3, 3)); for(i in 1:11) plot(i)",
            "plot(1:3, type = \"n\"); polygon(c(1, 3, 2, NA, 1, 3), c(1, 1, 3, NA, 2, 2), density = 5)",
            "plot(1:3); par(xpd = T); segments(0, 0, 1e6, 1e6)",
            "par(mfrow = c(2, 2), new = T); plot(1:2)",
            "par(plt = c(0.5, 0.5, 0.1, 0.9)); plot(1:3)",
        ])


HIGH = ["plot", "plot", "plot", "tsplot", "barplot", "boxplot", "pie", "contour", "image", "persp", "matplot", "stars",
        "faces", "mulbar", "plclust", "symbols_hi"]
LOW = ["lines", "points", "text", "mtext", "title", "axis", "axes", "legend", "polygon", "segments", "arrows", "symbols"]


def program(seed, n=30):
    r = random.Random(seed)
    g = G(r)
    out = ["use.legacy.graphics(%s)" % ("T" if r.random() < 0.4 else "F")]
    k = max(1, int(n * (0.5 + r.random())))
    for _ in range(k):
        u = r.random()
        if u < 0.2:
            out.append(g.par())
        elif u < 0.45:
            out.append(getattr(g, r.choice(HIGH))())
        elif u < 0.93:
            out.append(getattr(g, r.choice(LOW))())
        else:
            out.append(g.odd())
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    seed = int(sys.argv[1])
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    sys.stdout.write(program(seed, n))
