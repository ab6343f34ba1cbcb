#!/usr/bin/python3
# Python sides of the string benchmarks (Debian's /usr/bin/python3):
#     python_timings.py [N [NAME ...]]   the best of N runs of each job named
#     python_timings.py --serve          one run per name read (../common/peer.py)
import os, re, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

args = peer.argv()
reps = int(args[0]) if args else 3
n = 2_000_000
a = ["a%d" % i for i in range(n)]
b = ["b%d" % (i % 1000) for i in range(n)]
texts = ["item %d of the list" % i for i in range(1_000_000)]
pat = re.compile("o")
joined = ",".join(str(i % 1000) for i in range(1_000_000))
comma = re.compile(",")
peer.serve({
    "paste": lambda: [x + " " + y for x, y in zip(a, b)],
    "gsub": lambda: [pat.sub("0", t) for t in texts],
    "grep": lambda: [t.find("of the") for t in texts],
    "sprintf": lambda: ["%d" % i for i in range(1, 1_000_001)],
    "strsplit1": lambda: comma.split(joined),
    "gsub1": lambda: comma.sub(";", joined),
}, reps, args[1:])
