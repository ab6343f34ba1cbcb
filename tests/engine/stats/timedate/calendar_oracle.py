#!/usr/bin/python3
"""Independent values for the calendar tests, one record a line:
  month Y M FIRST LENGTH   day number of the 1st and length of every month
                           (Gregorian from October 1752 to 2200 from
                           date.toordinal; Julian from 100 BC to August 1752
                           from the proleptic Julian day number)
  easter Y M D DAY         Easter Sunday (dateutil, western) 1583-4099
  td Y M LEN C1..C6        month length and Saturday ... Thursday counts
                           minus Fridays (calendar) 1901-2099
  mth Y M D K Y2 M2 D2     date + K months (dateutil.relativedelta)
  yr Y M D K Y2 M2 D2      date + K years
  biz DAY K DAY2 H...      K business days from a business day, with the
                           holiday day numbers H (numpy.busday_offset)
Day numbers count from 1 January 1960."""
import calendar
import datetime as dt
import random

import numpy as np
from dateutil.easter import easter, EASTER_WESTERN
from dateutil.relativedelta import relativedelta

BASE = dt.date(1960, 1, 1).toordinal()


def julian_jdn(y, m, d):
    """Julian-calendar day number (astronomical year numbering)."""
    if m <= 2:
        y -= 1
        m += 12
    return int(365.25 * (y + 4716) // 1) + int(30.6001 * (m + 1)) + d - 1524


def main():
    out = []
    for y in range(-100, 1753):
        for m in range(1, 13):
            if y == 1752 and m >= 9:
                break
            leap = y % 4 == 0
            length = [31, 29 if leap else 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1]
            out.append("month %d %d %d %d" % (y, m, julian_jdn(y, m, 1) - 2436935, length))
    for y in range(1752, 2201):
        for m in range(1, 13):
            if y == 1752 and m < 10:
                continue
            out.append("month %d %d %d %d" % (y, m, dt.date(y, m, 1).toordinal() - BASE,
                                             calendar.monthrange(y, m)[1]))
    for y in range(1583, 4100):
        e = easter(y, EASTER_WESTERN)
        out.append("easter %d %d %d %d" % (y, e.month, e.day, e.toordinal() - BASE))
    for y in range(1901, 2100):
        for m in range(1, 13):
            counts = [0] * 7  # Monday first, as calendar numbers them
            for d in range(1, calendar.monthrange(y, m)[1] + 1):
                counts[dt.date(y, m, d).weekday()] += 1
            fri = counts[4]
            order = [5, 6, 0, 1, 2, 3]  # Saturday ... Thursday
            out.append("td %d %d %d %s" % (y, m, calendar.monthrange(y, m)[1],
                                           " ".join(str(counts[k] - fri) for k in order)))
    rng = random.Random(45)
    for _ in range(3000):
        d = dt.date(rng.randint(1800, 2150), rng.randint(1, 12), 1)
        d = d.replace(day=rng.randint(1, calendar.monthrange(d.year, d.month)[1]))
        k = rng.randint(-400, 400)
        e = d + relativedelta(months=k)
        out.append("mth %d %d %d %d %d %d %d" % (d.year, d.month, d.day, k, e.year, e.month, e.day))
        k = rng.randint(-150, 150)
        e = d + relativedelta(years=k)
        out.append("yr %d %d %d %d %d %d %d" % (d.year, d.month, d.day, k, e.year, e.month, e.day))
    for _ in range(500):
        start = np.datetime64("2000-01-03") + rng.randint(0, 9000)
        hol = sorted(set(np.datetime64("2000-01-01") + rng.randint(0, 9500) for _ in range(rng.randint(0, 300))))
        if not np.is_busday(start, holidays=hol):
            continue
        k = rng.randint(-60, 60)
        if k == 0:
            continue
        r = np.busday_offset(start, k, holidays=hol)
        day0 = (start - np.datetime64("1960-01-01")).astype(int)
        day1 = (r - np.datetime64("1960-01-01")).astype(int)
        hs = [(h - np.datetime64("1960-01-01")).astype(int) for h in hol]
        out.append("biz %d %d %d %s" % (day0, k, day1, " ".join(str(h) for h in hs)))
    print("\n".join(out))


main()
