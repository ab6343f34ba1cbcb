# The peer side of a benchmark row, for scripts beside the benchmarks:
#
#     sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "common"))
#     import peer
#     peer.serve({"name": job, ...}, reps, names)
#
# (peer.argv() is sys.argv[1:] without --serve.)
# Started with --serve among its arguments (as bench_support.h's Peer
# starts it), each line read from standard input names a job: it runs once
# and "<name> <seconds>" is printed; the script ends at the end of its
# input.  Otherwise it prints the best of `reps` runs of each job named
# (all jobs when none is), as the scripts always did.
import sys, time


def argv():
    return [a for a in sys.argv[1:] if a != "--serve"]


def once(f):
    t0 = time.perf_counter()
    f()
    return time.perf_counter() - t0


def best(f, reps):
    return min(once(f) for _ in range(max(1, reps)))


def serve(jobs, reps=3, names=None):
    if "--serve" in sys.argv:
        for line in sys.stdin:
            name = line.strip()
            if not name:
                continue
            t = once(jobs[name]) if name in jobs else float("nan")
            print(name, repr(t))
            sys.stdout.flush()
        return
    for name in names or list(jobs):
        if name in jobs:
            print(name, best(jobs[name], reps))
            sys.stdout.flush()
