"""What the hostile-file drivers share: the engine of a build, a session
on a working folder, and the signs of a fault in a session's output."""
import os, subprocess

MARKERS = ("Internal error", "AddressSanitizer", "runtime error", "Segmentation", "Abort", "signal")


def engine_of(build):
    """The engine of BUILD and the environment its sessions run in."""
    build = os.path.abspath(build)
    env = dict(os.environ, SHOME=os.path.join(build, "shome"),
               ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1")
    return os.path.join(build, "Vorel"), env


def session(engine, env, folder, text, timeout=20):
    """Runs TEXT in a session in FOLDER: its exit status (or "timeout") and output."""
    try:
        p = subprocess.run([engine], input=text.encode(), cwd=folder, env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return p.returncode, p.stdout.decode("latin-1")
    except subprocess.TimeoutExpired:
        return "timeout", ""


def faults(rc, out, markers=MARKERS):
    """What in a session's end and output shows a fault."""
    bad = [] if rc == 0 else ["exit %s" % rc]
    return bad + [m for m in markers if m in out]
