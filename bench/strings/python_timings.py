#!/usr/bin/python3
# Python timings of the string benchmarks, best of N runs, one line per
# operation: "<name> <seconds>".
import re, sys, time

reps = int(sys.argv[1]) if len(sys.argv) > 1 else 3
n = 2_000_000
a = ["a%d" % i for i in range(n)]
b = ["b%d" % (i % 1000) for i in range(n)]
texts = ["item %d of the list" % i for i in range(1_000_000)]
pat = re.compile("o")

def best(f):
    t = 1e300
    for _ in range(reps):
        t0 = time.perf_counter()
        f()
        t = min(t, time.perf_counter() - t0)
    return t

print("paste", best(lambda: [x + " " + y for x, y in zip(a, b)]))
print("gsub", best(lambda: [pat.sub("0", t) for t in texts]))
print("grep", best(lambda: [t.find("of the") for t in texts]))
print("sprintf", best(lambda: ["%d" % i for i in range(1, 1_000_001)]))
joined = ",".join(str(i % 1000) for i in range(1_000_000))
comma = re.compile(",")
print("strsplit1", best(lambda: comma.split(joined)))
print("gsub1", best(lambda: comma.sub(";", joined)))
