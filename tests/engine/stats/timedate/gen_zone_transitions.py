#!/usr/bin/python3
"""Writes zone_transitions.txt: for each built-in zone, the GMT instants
(minutes from 1 January 1960 00:00 GMT, on the 30-minute grid) at which its
offset from GMT changes between 1960 and 2030, by a model of the zone rules
written here independently from their description (Python's datetime does
the calendar).  For "us/eastern" it also checks the model against the tz
database's America/New_York over the same span and writes those
transitions as the zone "tzdb:America/New_York".

Run: /usr/bin/python3 gen_zone_transitions.py > zone_transitions.txt
"""
import calendar
import datetime as dt
import sys
from zoneinfo import ZoneInfo

from zone_table import zones, rules

EPOCH = dt.datetime(1960, 1, 1)
START, END = dt.date(1960, 1, 1), dt.date(2031, 1, 1)


def nth_weekday(year, month, weekday, first=True):
    """Date of the first (or last) given weekday (0 Sunday) of a month."""
    if first:
        d = dt.date(year, month, 1)
        while (d.isoweekday() % 7) != weekday:
            d += dt.timedelta(days=1)
    else:
        d = dt.date(year, month, calendar.monthrange(year, month)[1])
        while (d.isoweekday() % 7) != weekday:
            d -= dt.timedelta(days=1)
    return d


def switch_day(code, month, day, xday, year):
    if code == 0:
        return dt.date(year, month, day)
    if code == 1:
        return nth_weekday(year, month, day, first=False)
    if code == 2:  # first such weekday on or after day xday
        d = dt.date(year, month, xday)
        while (d.isoweekday() % 7) != day:
            d += dt.timedelta(days=1)
        return d
    if code == 3:  # last such weekday on or before day xday
        d = dt.date(year, month, xday)
        while (d.isoweekday() % 7) != day:
            d -= dt.timedelta(days=1)
        return d
    raise ValueError(code)


def offset_at(gmt, std, chain):
    """Seconds east of GMT in effect at a GMT instant."""
    rule = None
    # the rule of the year of the local standard-time reading
    local = gmt + dt.timedelta(seconds=std)
    for r in chain:
        yf, yt = r[0], r[1]
        if (yt == -1 or yt >= local.year) and (yf == -1 or yf <= local.year):
            rule = r
            break
    if rule is None or rule[2] == 0 or rule[3] == 0:
        return std
    extra = rule[3]
    T = local.date()
    S = switch_day(rule[5], rule[4], rule[6], rule[7], local.year)
    E = switch_day(rule[10], rule[9], rule[11], rule[12], local.year)
    secs = local.hour * 3600 + local.minute * 60 + local.second
    if S <= E:
        if T < S or T > E:
            return std
        if S < T < E:
            return std + extra
    else:
        if E < T < S:
            return std
        if T > S or T < E:
            return std + extra
    if T == S:
        return std + extra if secs >= rule[8] else std
    return std + extra if secs < rule[13] else std


def transitions(offset_fn):
    """Changes of the offset on the 30-minute grid.  A day is scanned whole
    when its offset differs anywhere among five probes (every six hours)
    and on every 31 December and 1 January, where one year's rule gives way
    to the next."""
    out = []
    day = START
    while day < END:
        t0 = dt.datetime(day.year, day.month, day.day)
        probes = [offset_fn(t0 + dt.timedelta(hours=6 * k)) for k in range(5)]
        if not out:
            out.append((0, probes[0]))
        year_end = (day.month == 12 and day.day == 31) or (day.month == 1 and day.day == 1)
        if year_end or len(set(probes)) > 1 or probes[0] != out[-1][1]:
            for k in range(49):
                t = t0 + dt.timedelta(minutes=30 * k)
                o = offset_fn(t)
                if o != out[-1][1]:
                    out.append((int((t - EPOCH).total_seconds() // 60), o))
        day += dt.timedelta(days=1)
    return out


def main():
    w = sys.stdout.write
    for name, std, rs in zones():
        chain = rules(rs) if rs else []
        tr = transitions(lambda t: offset_at(t, std, chain))
        for minute, off in tr:
            w("%s %d %d\n" % (name, minute, off))
        if name == "us/eastern":
            ny = ZoneInfo("America/New_York")
            utc = dt.timezone.utc
            tz = transitions(lambda t: int(t.replace(tzinfo=utc).astimezone(ny).utcoffset().total_seconds()))
            if tz != tr:
                sys.exit("model and tz database differ for us/eastern")
            for minute, off in tz:
                w("tzdb:America/New_York %d %d\n" % (minute, off))


main()
