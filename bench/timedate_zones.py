#!/usr/bin/python3
"""Built-in zones against the system's tz database, in the years where the
zone's built-in rules and the real ones agree.

For each zone, every half hour (GMT) of the years given is shown as local
time by the engine and compared with zoneinfo; the local text is then read
back (with the zone as the options' zone) and must give the same instant,
except in the repeated hour of autumn, where the later (standard) instant is
the reading.  Usage: bench/timedate_zones.py [build dir [zone ...]]
"""
import datetime, os, subprocess, sys, tempfile
from zoneinfo import ZoneInfo

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
EPOCH = datetime.datetime(1960, 1, 1, tzinfo=datetime.timezone.utc)

CASES = [  # built-in zone, tz database zone, first and last GMT year
    ("us/eastern", "America/New_York", 1976, 2037),
    ("us/central", "America/Chicago", 1976, 2037),
    ("us/mountain", "America/Denver", 1976, 2037),
    ("us/pacific", "America/Los_Angeles", 1974, 2037),
    ("us/alaska", "America/Anchorage", 1984, 2037),
    ("britain", "Europe/London", 1996, 2037),
    ("europe/central", "Europe/Berlin", 1996, 2037),
    ("europe/east", "Europe/Helsinki", 1996, 2037),
    ("europe/west", "Europe/Lisbon", 1997, 2037),
    ("can/atlantic", "America/Halifax", 2007, 2037),
    ("can/eastern", "America/Toronto", 1987, 2037),
    ("can/central", "America/Winnipeg", 2007, 2037),
    ("can/pacific", "America/Vancouver", 1987, 2037),
    # the built-in rules end daylight time at 02:00, the real ones at 00:01:
    # autumn is left out
    ("can/newfoundland", "America/St_Johns", 1989, 2010),
    ("aust/nsw", "Australia/Sydney", 1996, 2007),
    ("aust/victoria", "Australia/Melbourne", 1996, 2007),
    ("aust/south", "Australia/Adelaide", 1996, 2007),
    ("aust/tasmania", "Australia/Hobart", 2001, 2007),
    ("aust/western", "Australia/Perth", 1970, 2005),
    ("newzealand", "Pacific/Auckland", 1990, 2006),
    ("singapore", "Asia/Singapore", 1970, 2037),
    ("hongkong", "Asia/Hong_Kong", 1981, 2037),
    ("st/japan", "Asia/Tokyo", 1970, 2037),
    ("utc", "UTC", 1970, 2040),
]
if len(sys.argv) > 2:
    CASES = [c for c in CASES if c[0] in sys.argv[2:]]
STEP = 1800

def stamps(y0, y1):
    t0 = int((datetime.datetime(y0, 1, 1, tzinfo=datetime.timezone.utc) - EPOCH).total_seconds())
    t1 = int((datetime.datetime(y1 + 1, 1, 1, tzinfo=datetime.timezone.utc) - EPOCH).total_seconds())
    return range(t0, t1, STEP)

bad = 0
with tempfile.TemporaryDirectory() as tmp:
    prog = [f'for(e in parse(file = "{root}/tests/S/timedate/setup.Sin")) eval(e)']
    for i, (z, _, y0, y1) in enumerate(CASES):
        t = stamps(y0, y1)
        prog.append(f'''
s <- seq({t.start}, {t.stop - 1}, by = {STEP})
x <- td(floor(s / 86400), (s %% 86400) * 1000, zone = "{z}", format = "%Y-%02m-%02d %02H:%02M:%02S")
l <- .Call("time_to_string", x, opts("{z}"), .time.zone.list)
b <- .Call("time_from_string", l, "%Y-%m-%d %H:%M:%S", opts("{z}"), .time.zone.list)
cat(paste(l, b@.Data[[1]] * 86400 + b@.Data[[2]] / 1000, sep = "|"), file = "{tmp}/z{i}.txt", sep = "\\n")
''')
    env = dict(os.environ, VOREL_BUILD=build)
    r = subprocess.run([os.path.join(root, "scripts", "vorel")], input="\n".join(prog), text=True,
                       env=env, capture_output=True)
    if r.returncode:
        print(r.stdout, r.stderr)
        sys.exit(2)
    for i, (z, tzname, y0, y1) in enumerate(CASES):
        tz = ZoneInfo(tzname)
        lines = open(f"{tmp}/z{i}.txt").read().split("\n")
        nz = 0
        for s, line in zip(stamps(y0, y1), lines):
            text, back = line.split("|")
            g = EPOCH + datetime.timedelta(seconds=s)
            if z == "can/newfoundland" and g.month in (10, 11):
                continue
            loc = g.astimezone(tz)
            want = loc.strftime("%Y-%m-%d %H:%M:%S")
            # reading the local text: the repeated hour reads as its later instant
            naive = loc.replace(tzinfo=None)
            later = naive.replace(tzinfo=tz, fold=1)
            want_back = int((later - EPOCH).total_seconds())
            if text != want or float(back) != want_back:
                nz += 1
                if nz <= 4:
                    print(z, g.isoformat(), "got", text, back, "expected", want, want_back)
        print(f"{z}: {len(stamps(y0, y1))} instants {y0}-{y1}, {nz} mismatches")
        bad += nz
sys.exit(1 if bad else 0)
