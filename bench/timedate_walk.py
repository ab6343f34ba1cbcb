#!/usr/bin/python3
"""Day-by-day walk of the time-date calendar against Python's datetime.

Runs the engine over every day from 2 May -39 to 13 April 2124 (day
numbers -730000 ... 60000), asks for the month, day, year, day of year and
weekday of each, builds the day numbers back from the fields, and checks
every answer: Gregorian dates (from 14 September 1752) against
datetime.date, earlier ones against the Julian calendar worked out from
the Julian day number.  Usage: bench/timedate_walk.py [build dir]
"""
import datetime, os, subprocess, sys, tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
J0 = 2436935  # Julian day number of 1 January 1960 (day 0)
LO, HI = -730000, 60000

def julian_calendar(J):
    c = J + 32082
    d = (4 * c + 3) // 1461
    e = c - 1461 * d // 4
    m = (5 * e + 2) // 153
    return (m + 3 - 12 * (m // 10), e - (153 * m + 2) // 5 + 1, d - 4800 + m // 10)

def expected(d):
    if d >= -75713:
        g = datetime.date(1960, 1, 1) + datetime.timedelta(days=d)
        return (g.month, g.day, g.year)
    return julian_calendar(J0 + d)

with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "walk.txt")
    prog = f'''
for(e in parse(file = "{root}/tests/S/timedate/setup.Sin")) eval(e)
d <- ({LO}):({HI})
x <- td(d, 43200000L)
f <- .Call("time_to_month_day_year", x, .time.zone.list)
yd <- .Call("time_to_year_day", x, .time.zone.list)
w <- .Call("time_to_weekday", x, .time.zone.list)
b <- .Call("time_from_month_day_year", f[[1]], f[[2]], f[[3]])
cat(paste(d, f[[1]], f[[2]], f[[3]], yd[[1]], yd[[2]], w, b@.Data[[1]]), file = "{out}", sep = "\\n")
'''
    env = dict(os.environ, VOREL_BUILD=build)
    subprocess.run([os.path.join(root, "scripts", "vorel")], input=prog, text=True,
                   env=env, check=True, capture_output=True)
    bad = 0
    k = LO
    while expected(k - 1)[2] == expected(LO)[2]:
        k -= 1
    yday, year = LO - k, expected(LO)[2]
    for line in open(out):
        d, m, dd, y, y2, yd, w, back = map(int, line.split())
        exp = expected(d)
        if exp[2] != year:
            year, yday = exp[2], 1
            if exp[:2] != (1, 1):
                bad += 1
                print("year", year, "does not start on 1 January")
        else:
            yday += 1
        ok = (m, dd, y) == exp and y2 == y and yd == yday \
            and w == (J0 + d + 1) % 7 and back == d
        if not ok:
            bad += 1
            if bad <= 20:
                print("day", d, "got", (m, dd, y, y2, yd, w, back), "expected", exp, yday,
                      (J0 + d + 1) % 7)
    print(f"{HI - LO + 1} days checked, {bad} mismatches")
    sys.exit(1 if bad else 0)
