#!/usr/bin/python3
"""Text functions given inputs aimed at their own syntax.

The fuzz_calls drivers give every function generic bad values; this one
gives the text functions hostile format strings, regular expressions,
positions and date formats: "%n", huge and "*" widths, positional
conversions, a thousand conversions and one value, NA formats; invalid,
catastrophic, huge and binary patterns, back references past the groups,
empty patterns and texts, replacements with \\1-\\9 and "&"; substring
positions of 0, -1, 2^31, NA, Inf, text cut inside a UTF-8 character;
time-date formats with unknown, repeated and very long directives and
years outside 1-9999.  It uses run.py's harness (child engines, limits,
flags, each flagged call rerun alone).

Besides the harness's flags (crashes, sanitizer reports, internal errors,
time-outs), a few families are checked against Python as a black box where
the semantics agree: sprintf of ordinary numbers and strings against "%"
formatting, and the start of a regexpr match against re.search.

Usage: text.py BUILD_DIR [JOBS [FAMILIES]]   (FAMILIES: a comma list of
sprintf, regex, old, pos, misc, dates, oracle; all when omitted).
FUZZ_ASAN=1 for an address-checked build.  Confirmed calls go to
$FUZZ_OUT/flagged-text.txt.
"""
import os
import random
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz_calls"))
import run  # noqa: E402  (the harness: engine, confirm, run_flagged)

# Values for sprintf's conversions: every mode and special value.
SVALS = ['1', '-1', '1.5', '"a"', '""', 'NA', 'NaN', 'Inf', '-Inf', 'as.integer(NA)', 'as.character(NA)',
         'T', '2^31', '-2^31', '2^63', '1e300', '1e-300', '0', '255', '256', '-0.5', '1+2i', 'NULL',
         'list(1)', 'sum', 'character(0)', 'c(1, NA, 3)', 'factor("u")', 'c(a = 1)', 'matrix(1:4, 2)',
         'paste(rep("x", 1e5), collapse = "")', '"\\001\\377"']
FORMATS = ['%n', '%hn', '%ln', '%s', '%d', '%i', '%o', '%u', '%x', '%X', '%e', '%E', '%f', '%g', '%G',
           '%c', '%S', '%p', '%*d', '%.*f', '%*.*f', '%*.*.*f', '%-*d', '%0*d', '%1000000d',
           '%.1000000f', '%2147483648d', '%.2147483648f', '%99999999999999999999d', '%$', '%1$s',
           '%2$d', '%', 'abc%', '%%', '%%%', '%%d', '%5%', '%ls', '%lld', '%Lf', '%hhd', '%hd', '%wd',
           '%qd', '%jd', '%zd', '%td', '%a', '%A', '%C', '%k', '%#o', "%'d", '% +d', '%-+05.3d',
           '%.0s', '%.3s', '%5.1f', '%-6.2e', '%+d', '%#.0f', '%08.3e', '%#x', '%-0d', '%s%s%s',
           '%*s', '%.*s', '%c%c', 'x\\001%d', '%.-1f', '%-.1f', '%1.1.1f', '%ll', '%h', '%l']


def sprintf_cases():
    cs = []
    for f in FORMATS:
        cs.append('sprintf("%s")' % f)
        for v in SVALS:
            cs.append('sprintf("%s", %s)' % (f, v))
        for v in ['-5', '1e10', 'NA', '-2^31', '2^31', '"3"', '0', '-1', '1e6']:
            cs.append('sprintf("%s", %s, 3.25)' % (f, v))
            cs.append('sprintf("%s", %s, %s, 3.25)' % (f, v, v))
    cs += ['sprintf(paste(rep("%d", 1000), collapse = ""), 1)',
           'sprintf(paste(rep("%d", 1000), collapse = ""), 1:1000)',
           'sprintf(paste(rep("%%", 10000), collapse = ""))',
           'sprintf(paste(rep("%s", 1000), collapse = ""), paste(rep("x", 1e4), collapse = ""))',
           'sprintf(c("%d", "%s", "%5.1f"), 1:7)', 'sprintf(c("%d", "%s"), list(1, 2))',
           'sprintf(NA, 1)', 'sprintf(as.character(NA), 1)', 'sprintf(c("%d", NA), 1:4)',
           'sprintf(character(0), 1)', 'sprintf("%d", integer(0))', 'sprintf()', 'sprintf(NULL)',
           'sprintf(1:3)', 'sprintf(list("%d"), 1)', 'sprintf(factor("%d"), 1)', 'sprintf(sum, 1)',
           'sprintf("%d", 1:1e5)[1e5]', 'sprintf(rep("%5.2f", 1e5), 1)[1]',
           'sprintf("%*d", 1:3, 1:6)', 'sprintf("%.*f", c(-1, 0, 1, NA), pi)',
           'sprintf("%*d", c(1e6, 1e6), 1:2)', 'nchar(sprintf("%1000000s%1000000s", "a", "b"))']
    return cs


# Regular expressions for the POSIX engine (regexpr, sub, gsub, strsplit,
# grep, regMatch).
A30B = 'paste(c(rep("a", 30), "b"), collapse = "")'
LONGP = 'paste(rep("a", 1e5), collapse = "")'
PATS = ['"("', '")"', '"["', '"]"', '"[]"', '"[^]"', '"a{2,1}"', '"a{,}"', '"a{1"', '"a{256}"', '"a{255}"',
        '"a{100000}"', '"\\\\"', '"a\\\\"', '"*a"', '"+"', '"a**"', '"a|*"', '"(|a)"', '"()"', '"|"',
        '"(a+)+$"', '"(a*)*$"', '"(a|aa)+$"', '"(a|a)*b"', '"((a*)*)*c"', '"(.*)*x"',
        '"(a)\\\\1"', '"(a)\\\\2"', '"\\\\9"', '"\\\\(a\\\\)\\\\2"', '"[[:alpha:]]"', '"[[:foo:]]"',
        '"[[:<:]]a"', '"[[.a.]]"', '"[[=a=]]"', '"[z-a]"', '"[a-]"', '"\\001\\377"', '"\\377+"',
        '"\\303"', '"\\303\\251"', '""', '"^"', '"$"', '"^$"', '"."', '".*"', '"x*"', '"a?"',
        LONGP, 'paste(rep("(a)", 5000), collapse = "")', 'paste(rep("(", 5000), collapse = "")',
        'paste(rep("a|", 5000), collapse = "")', 'paste(rep("[a]", 1e4), collapse = "")',
        'paste(rep("a*", 1e4), collapse = "")', 'paste(rep("a{1,255}", 100), collapse = "")',
        '"((((((((((a))))))))))\\\\9"', 'NA', 'as.character(NA)', 'c("a", "b")', 'character(0)', '1',
        'NULL', 'list("a")']
TEXTS = ['"aaa"', '""', 'NA', A30B, 'paste(rep("a", 1e5), collapse = "")', '"\\001\\377\\303"',
         '"caf\\303\\251"', '"\\303"', 'c("x", NA, "")', 'character(0)', '1:3', 'NULL',
         'factor(c("a", "b"))', 'c(a = "aa")']
REPLS = ['"\\\\1"', '"\\\\9"', '"&"', '"\\\\0"', '"\\\\"', '"\\\\\\\\"', '""', 'NA', 'character(0)',
         'paste(rep("\\\\1", 1e4), collapse = "")', 'c("x", "y")', '1']


def regex_cases():
    cs = []
    for p in PATS:
        for t in TEXTS:
            for ext in ('T', 'F'):
                cs.append('regexpr(%s, %s, extended = %s)' % (p, t, ext))
            cs.append('regexpr(%s, %s, fixed = T)' % (p, t))
            cs.append('regexpr(%s, %s, ignore.case = T, subpattern = -1)' % (p, t))
            cs.append('grep(%s, %s)' % (p, t))
            cs.append('regMatch(%s, %s, style = 2)' % (p, t))
            cs.append('strsplit(%s, %s)' % (t, p))
            cs.append('strsplit(%s, %s, extract = T)' % (t, p))
            cs.append('strsplit(%s, %s, fixed = T)' % (t, p))
        for r in REPLS:
            for t in ('"banana"', A30B, 'c("", NA)', '"caf\\303\\251"'):
                cs.append('gsub(%s, %s, %s)' % (p, r, t))
                cs.append('sub(%s, %s, %s, extended = F)' % (p, r, t))
                cs.append('gsub(%s, %s, %s, fixed = T)' % (p, r, t))
    for s in range(-2, 12):
        cs.append('regexpr("(a)(b)?", "ab", subpattern = %d)' % s)
        cs.append('strsplit("abab", "(a)(b)", subpattern = %d)' % s)
        cs.append('strsplit("abab", "", subpattern = %d)' % s)
    cs += ['strsplit("abab", c("a", "b"), subpattern = 1:3)', 'strsplit("ab", "(a)|(b)", subpattern = 2)',
           'regMatch(c("a", "("), "a")', 'regMatch("a", "a", style = 3)', 'regMatch(character(0), "a")',
           'regMatch("a", character(0))', 'regexpr("a", "a", subpattern = NA)',
           'regexpr("a", "a", subpattern = 2^31)', 'regexpr("a", "a", perl = T)',
           'matchDelimiters(c("x(a\\\\)b(c))", "(a"), c("(", ")"), "\\\\", "#")',
           'matchDelimiters("((", c("", ""), "", "")', 'matchDelimiters("ab", c("(", ")", "x"), "", "")',
           'matchDelimiters(NA, c("(", ")"), "", "")', 'matchDelimiters("(a)", c("(", NA), NA, "")',
           'substituteString("a", "\\\\1", "aa", global = NA)']
    return cs


# The older engine with syntax bits, reached with .C.
G2 = ('g2 <- function(p, x, ic = 0, sel = 1, fixed = 0) unlist(.C("S_grep2", p, x, length(x), '
      'integer(length(x)), integer(length(x)), as.integer(ic), as.integer(sel), as.integer(fixed))[4:5])')
OLDPATS = ['"("', '")"', '"["', '"\\\\"', '"\\\\("', '"\\\\)"', '"a\\\\|"', '"\\\\|"', '"(a|)"',
           '"(a+)+$"', '"a{2,1}"', '"*a"', '"\\\\1"', '"(a)\\\\9"', '"\\\\0"', '"\\\\v10"', '"\\\\v1"',
           '"\\\\v"', '"\\\\x4"', '"\\\\xzz"', '"[\\\\"', '"[^"', '"[]"', '""', '"^*"', '"$*"', '"a^*"',
           '"\\\\w+"', '"\\\\<\\\\>"', '"\\\\`\\\\\'"', '"\\\\b\\\\B"', LONGP,
           'paste(rep("(a)", 120), collapse = "")', 'paste(rep("(", 120), collapse = "")',
           'paste(rep("a|", 120), collapse = "")', 'paste(rep("[ab]*", 3000), collapse = "")',
           'paste(rep("(a|b)", 2000), collapse = "")', '"\\001\\377"', 'NA']


def old_cases():
    cs = []
    for p in OLDPATS:
        for t in ['"aaa"', '""', A30B, '"\\001\\377\\303"', 'c("ab", NA)', 'character(0)']:
            for sel in ('0', '1', '-1', '-32', '-64', '-128', '-255', '2^31', '-2^31'):
                cs.append('g2(%s, %s, sel = %s)' % (p, t, sel))
            cs.append('g2(%s, %s, ic = 1, fixed = 1)' % (p, t))
            cs.append('g2(%s, %s, ic = 1)' % (p, t))
    return [G2 + '; ' + c for c in cs]


# Positions: substring and its replacement, nchar, abbreviate.
POS = ['0', '-1', '1', '2', '3', '4', '2^31', '-2^31', '2^31 - 1', 'NA', 'Inf', '-Inf', 'NaN', '1e300',
       'numeric(0)', '"a"', 'c(1, NA)', '1.5', 'T', 'NULL', 'list(1)', '1:10']
STRS = ['"abcdef"', '"caf\\303\\251s"', '""', 'NA', 'c("ab", NA, "abcd")', 'character(0)', '1:3',
        'paste(rep("x", 1e5), collapse = "")', '"\\303"', 'factor(c("u", "vv"))']


def pos_cases():
    cs = []
    for s in STRS:
        for a in POS:
            for b in POS:
                cs.append('substring(%s, %s, %s)' % (s, a, b))
            for v in ('"XYZ"', '""', 'NA', '"\\303\\251\\303\\251"', 'character(0)', '1:3',
                      'paste(rep("Q", 1e5), collapse = "")'):
                cs.append('{x <- %s; substring(x, %s, 3) <- %s; x}' % (s, a, v))
                cs.append('{x <- %s; substring(x, 2, %s) <- %s; x}' % (s, a, v))
            cs.append('abbreviate(%s, %s)' % (s, a))
            cs.append('abbreviate(%s, 2, use.classes = %s)' % (s, a))
        cs.append('nchar(%s)' % s)
        cs.append('make.names(%s)' % s)
        cs.append('casefold(%s, upper = T)' % s)
        cs.append('casefold(%s)' % s)
        cs.append('pmatch(%s, c("abc", "abd", ""))' % s)
        cs.append('pmatch(c("a", ""), %s)' % s)
        cs.append('match(%s, c("abc", NA))' % s)
        cs.append('unpaste(%s, "/")' % s)
        cs.append('unpaste("a/b//c", %s)' % s)
        cs.append('as.numeric(%s)' % s)
        cs.append('as.integer(%s)' % s)
    return cs


NUMTXT = ['"1e"', '"1e999"', '"-1e999"', '"0x1p3"', '"0x"', '"  1  "', '"1 2"', '"Inf"', '"-inf"',
          '"nan"', '"NA"', '"1,5"', '"1.5.5"', '"+-1"', '"9999999999999999999999"', '"2147483648"',
          '"-2147483649"', '"1d5"', '"\\001"', 'paste(rep("9", 1e5), collapse = "")', '".e1"', '"1i"']
DEPARSE = ['"a\\"b"', '"\\001\\377"', '"\\\\"', 'quote(`a b`)', 'quote(f(`if` = 1))', '1e-300', '-0',
           '2^31', 'NA', 'c(a = 1, `b c` = 2)', 'function(`x y`) `x y`', 'quote(-(-1))', 'quote((-1)^2)',
           'quote(a$`b c`)', 'quote("a"$b)', 'list(`$` = 1)', 'quote(!!x)', 'quote(-1:2)', 'quote(2^-1)',
           'paste(rep("x", 1e5), collapse = "")', '"caf\\303\\251"', '"\\303"', 'quote(a[[1]][2]$c@d)']


def misc_cases():
    cs = []
    for t in NUMTXT:
        cs.append('as.numeric(%s)' % t)
        cs.append('as.integer(%s)' % t)
        cs.append('as.complex(%s)' % t)
        cs.append('parse(text = %s)' % t)
    for d in DEPARSE:
        # the round trip: the deparsed text parses back to the same object
        cs.append('{x <- %s; y <- eval(parse(text = deparse(x))[[1]]); identical(x, y) || print(deparse(x))}' % d)
    for sep in ('""', '"\\n"', 'NA', 'character(0)', 'c("a", "b")', '1', 'paste(rep("-", 1e5), collapse = "")'):
        cs.append('cat(1:5, "a", sep = %s)' % sep)
        cs.append('cat(1:5, fill = T, sep = %s)' % sep)
        cs.append('paste("a", 1:3, sep = %s)' % sep)
        cs.append('paste("a", 1:3, collapse = %s)' % sep)
    for fill in ('T', 'F', '0', '-1', '1', '2^31', 'NA', 'Inf', '"a"', '1e6'):
        cs.append('cat("aaa", "bbb", "ccc", fill = %s)' % fill)
        cs.append('cat("aaa", "bbb", fill = %s, labels = c("L1", "L2"))' % fill)
        cs.append('cat("a", fill = %s, labels = character(0))' % fill)
    cs += ['paste()', 'paste(character(0), collapse = "")', 'paste(NULL, NULL)', 'paste(list(1, "a"), sum)',
           'nchar(paste(rep("a", 1e6), collapse = ""))', 'paste(1:3, c("x", NA), sep = NA)',
           'make.names(c("", "1a", "a b", "_", ".1", "NA", "TRUE", "if", "\\303\\251"))',
           'abbreviate(c("a", "a", "aa"), 1)', 'abbreviate(paste(rep("Word", 1e4), collapse = " "), 4)',
           'parse(text = "\\"\\\\x")', 'parse(text = "`a")', 'parse(text = "1 +")',
           'parse(text = paste(rep("(", 1e4), collapse = ""))', 'parse(text = paste(rep("-", 1e5), "1"))',
           'parse(text = "\\"\\\\777\\\\xzz\\\\u\\"")', 'parse(text = NA)', 'parse(text = character(0))',
           'deparse(parse(text = paste(rep("f(", 3000), collapse = ""))[[1]])',
           'deparse(quote(x), short = NA)', 'stringMatch(c("a", NA), c(NA, "a"))']
    return cs


# Time-date and time-span formats.
SETUP_TD = ('eng <- list(month.name = c("January", "February", "March", "April", "May", "June", "July", '
            '"August", "September", "October", "November", "December"), '
            'month.abb = c("Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"), '
            'day.name = c("Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"), '
            'day.abb = c("Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"), am.pm = c("AM", "PM"), '
            'century = 1930L, zone = "utc"); '
            'td <- function(day, ms = 0L, format) {x <- new("timeDate"); '
            'x@.Data <- list(as.integer(day), as.integer(rep(ms, length = length(day)))); x@format <- format; x}; '
            'tsp <- function(day, ms = 0L, format) {x <- new("timeSpan"); '
            'x@.Data <- list(as.integer(day), as.integer(rep(ms, length = length(day)))); x@format <- format; x}; '
            'txt <- function(x, o = eng) .Call("time_to_string", x, o, .time.zone.list)')
DAYS = ['0', '-715000', '-716000', '-800000', '2932000', '2933000', '3000000', '.Machine$integer.max',
        '-.Machine$integer.max', 'NA', 'c(0, NA, 15039)']
TDFMT = ['"%Y"', '"%y"', '"%C"', '"%Q"', '"%q"', '"%J"', '"%k"', '"%"', '"%%"', '"%%%"', '"%0"', '"%02"',
         '"%999999999Y"', '"%2147483648d"', '"%-5d"', '"%05Y"', '"%03N"', '"%9N"', '"%1000000Y"',
         '"%Y%Y%Y%Y%Y%Y%Y%Y"', 'paste(rep("%A %B ", 1e4), collapse = "")', '"%z %Z"', '"%p%I"',
         '"%b %a %A %B"', '"mm/dd/yyyy"', '"hh:mm:ss"', '"month dd yyyy"', '""', 'character(0)', 'NA',
         'c("%Y", "%m")', '"\\001\\377%Y"', '"%\\303\\251"', '"%D%H%M%S%N"', '"%H:%02M:%02S.%03N"']
SPFMT = ['"%d"', '"%H"', '"%M"', '"%S"', '"%N"', '"%D"', '"%k"', '"%"', '"%%"', '"%9999999999d"', '"%05H"',
         'paste(rep("%d %H ", 1e4), collapse = "")', '""', 'NA', 'character(0)', '"%y %m"']
INFMT = ['"%Y-%m-%d"', '"%m/%d/%Y"', '"%Y-%m-%d[ %H:%M]"', '"[[[%Y"', '"%Y]]]"', '"%"', '"%k"', '""',
         '"%2147483648Y"', '"%4Y%2m%2d %N"', '"%H:%M %p"', 'NA', 'character(0)', '"%Z"', '"%z"']
INTXT = ['"1999-06-01"', '"99999-1-1"', '"-1-1-1"', '"0-0-0"', '"1999-13-45"', '""', 'NA',
         'paste(rep("1", 1e5), collapse = "")', '"2147483648-1-1"', '"\\377"', '"12/31/1999 10:20 PM utc"',
         '"1999-06-01 25:61"', '"1999-06-01 mars"']


def dates_cases():
    cs = []
    for d in DAYS:
        for f in TDFMT:
            cs.append('txt(td(%s, 50829045, format = %s))' % (d, f))
        for f in SPFMT:
            cs.append('.Call("tspan_to_string", tsp(%s, 1000, format = %s))' % (d, f))
        for ms in ('-1', '86400000', '.Machine$integer.max', 'NA'):
            cs.append('txt(td(%s, %s, format = "%%Y %%H"))' % (d, ms))
    for f in INFMT:
        for t in INTXT:
            cs.append('.Call("time_from_string", %s, %s, eng, .time.zone.list)@.Data' % (t, f))
            cs.append('.Call("tspan_from_string", %s, %s)@.Data' % (t, f))
    for o in ('list()', 'NULL', 'list(zone = "mars")', 'list(month.name = character(0))', '1',
              '{o <- eng; o$century <- NA; o}', '{o <- eng; o$am.pm <- "x"; o}',
              '{o <- eng; o$month.abb <- rep("", 12); o}'):
        cs.append('txt(td(15039, 0, format = "%%b %%B %%p %%y %%a"), %s)' % o)
        cs.append('.Call("time_from_string", "Dec 31 99 PM", "%%m %%d %%y %%p", %s, .time.zone.list)@.Data' % o)
    return [SETUP_TD + '; ' + c for c in cs]


# Ordinary values against Python as a black box.
def oracle_cases():
    rnd = random.Random(7)
    cases = []
    for _ in range(400):
        conv = rnd.choice("diouxXeEfgGs")
        flags = "".join(rnd.sample("-+ #0", rnd.randint(0, 2)))
        # Python signs the unsigned conversions and writes "0o" and "0x0"
        # for "#": C does neither; strings take only "-".
        if conv in "ouxXs":
            flags = flags.replace("+", "").replace(" ", "").replace("#", "")
        if conv == "s":
            flags = flags.replace("0", "")
        width = rnd.choice(["", str(rnd.randint(0, 30))])
        prec = rnd.choice(["", "." + str(rnd.randint(0, 20))])
        if conv in "diouxX" and prec:
            prec = ""
        fmt = "%" + flags + width + prec + conv
        if conv in "diouxX":
            v = rnd.choice([0, 1, -1, 7, 255, 2 ** 31 - 1, -2 ** 31 + 1, rnd.randint(-10 ** 6, 10 ** 6)])
            if conv in "oxXu" and v < 0:
                v = -v
            sv = "as.integer(%d)" % v
        elif conv == "s":
            v = rnd.choice(["a", "", "hello world", "x" * 40, "%d", "\\"])
            sv = '"%s"' % v.replace("\\", "\\\\")
        else:
            v = rnd.choice([0.0, -0.0, 1.5, -2.25, 3.14159, 1e-5, 123456789.0, 1e300, 1e-300, 2.5, 0.125])
            sv = repr(v)
        cases.append((fmt, sv, fmt % v))
    return cases


RE_PATS = ['a', 'b+', 'a|b', '[bc]', '[^a]', 'x*', '(ab)+', 'a.c', 'ba?n', '^b', 'a$', 'n[aeiou]',
           '[[:digit:]]+', '[0-9]', 'a{2}', 'a{1,2}b', '(a|b)c', '.']
RE_TEXTS = ['banana', 'abc', '', 'xyz', 'aab', 'a1b22', 'cab', 'bac', 'aaab', 'abcabc']


def oracle_re_cases():
    res = []
    for p in RE_PATS:
        for t in RE_TEXTS:
            m = re.search(p.replace('[[:digit:]]', '[0-9]'), t)
            res.append((p, t, m.start() + 1 if m else -1))
    return res


def oracle(build):
    """sprintf and regexpr's starts against Python; returns flags."""
    flags = []
    cs = oracle_cases()
    text = "".join('cat("@@", sprintf("%s", %s), "@@\\n", sep = "")\n' % (f.replace("\\", "\\\\"), v)
                   for f, v, _ in cs)
    out, rc = run.engine(build, text)
    got = re.findall(r"^@@(.*)@@$", out, re.M)
    if len(got) != len(cs):
        flags.append(("oracle-sprintf", "<%d of %d results>" % (len(got), len(cs)), rc, out[-600:]))
    for (f, v, want), g in zip(cs, got):
        if g != want:
            flags.append(("oracle-sprintf", 'sprintf("%s", %s)' % (f, v), rc, "got %r, Python %r" % (g, want)))
    rs = oracle_re_cases()
    text = "".join('cat("@@", regexpr("%s", "%s"), "@@\\n", sep = "")\n' % (p, t) for p, t, _ in rs)
    out, rc = run.engine(build, text)
    got = re.findall(r"^@@(.*)@@$", out, re.M)
    if len(got) != len(rs):
        flags.append(("oracle-regexpr", "<%d of %d results>" % (len(got), len(rs)), rc, out[-600:]))
    for (p, t, want), g in zip(rs, got):
        if g != str(want):
            flags.append(("oracle-regexpr", 'regexpr("%s", "%s")' % (p, t), rc, "got %s, Python %s" % (g, want)))
    return flags


FAMILIES = {"sprintf": sprintf_cases, "regex": regex_cases, "old": old_cases, "pos": pos_cases,
            "misc": misc_cases, "dates": dates_cases}


def do_batch(build, tag, cs):
    text = "".join('cat("@@%d\\n")\n%s\n' % (i, c) for i, c in enumerate(cs))
    text += 'cat("@@end\\n")\n'
    out, rc = run.engine(build, text)
    bad = bool(run.FLAG.search(out)) or rc != 0 or "@@end" not in out
    return run.confirm(build, tag, cs, out, rc) if bad else []


def main():
    build = os.path.abspath(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    fams = sys.argv[3].split(",") if len(sys.argv) > 3 else list(FAMILIES) + ["oracle"]
    work = []
    for f in fams:
        if f == "oracle":
            work.append(("oracle", None))
            continue
        cs = FAMILIES[f]()
        print("%s: %d calls" % (f, len(cs)), flush=True)
        for k in range(0, len(cs), run.CHUNK):
            work.append((f, cs[k:k + run.CHUNK]))
    run.run_flagged(run.OUT + "/flagged-text.txt", jobs,
                    lambda w: oracle(build) if w[0] == "oracle" else do_batch(build, w[0], w[1]), work)


if __name__ == "__main__":
    main()
