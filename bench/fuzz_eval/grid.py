#!/usr/bin/python3
"""Every operator over every pair of awkward scalars, through a closure and
through a loop, as one S program, or the part of one operator: `grid.py [K]` (K = 0..17;
17 gives the unary ones).  Compare as run.py does, normally and checking."""
VALS = ["0L", "1L", "-1L", "7L", "-7L", "2L", "3037000500L", "9223372036854775807L", "-9223372036854775807L",
        "as.integer(NA)", "0.0", "-0.0", "1.5", "-2.5", "7.0", "-7.0", "0.1", "1e308", "-1e308", "4.9e-324",
        "Inf", "-Inf", "NaN", "as.double(NA)", "9007199254740993", "TRUE", "FALSE", "NA"]
OPS = ["+", "-", "*", "/", "^", "%%", "%/%", "==", "!=", "<", ">", "<=", ">=", "&", "|", "&&", "||"]


def program(only=None):
    out = ["sh <- function(x) cat(storage.mode(x), length(x), if (is.double(x) && length(x) == 1 && "
           "!is.na(x) && x == 0) 1/x, sprintf('%.17g', as.double(x)), '\\n')"]
    out.append("vals <- list(%s)" % ", ".join(VALS))
    for k, op in enumerate(OPS):
        if only is not None and k != only:
            continue
        out.append("op%d <- function(a, b) a %s b" % (k, op))
        # a closure called with constants, and a loop over all pairs
        # few calls a line: the checking run's own warnings would push an
        # overflow warning past the 50 a task keeps
        for a in VALS:
            for j in range(0, len(VALS), 4):
                out.append("; ".join("sh(op%d(%s, %s))" % (k, a, b) for b in VALS[j:j + 4]))
        # the loop's values are shown by a task of their own, whose warnings
        # are the checking run's
        out.append("res <- list(); for (a in vals) for (b in vals) { r <- a %s b; res[[length(res) + 1]] <- r }" % op)
        out.append("for (r in res) sh(r)")
    for k, op in enumerate(["-", "!"] if only is None or only >= len(OPS) else []):
        out.append("un%d <- function(a) %s a" % (k, op))
        for j in range(0, len(VALS), 4):
            out.append("; ".join("sh(un%d(%s))" % (k, a) for a in VALS[j:j + 4]))
    return out


if __name__ == "__main__":
    import sys
    print("\n".join(program(int(sys.argv[1]) if len(sys.argv) > 1 else None)))
