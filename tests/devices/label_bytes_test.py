"""Labels that hold the output's own control syntax, drawn from S: on the
Tektronix terminals every byte of a label that is not printable ASCII
(ESC, FF, GS, US, BEL, ENQ, DEL, a lone byte above 127, a UTF-8
character) is shown as '?', a tab as a blank, so the terminal sees only
characters in alpha mode and no command the label smuggled in."""
import atexit
import os
import shutil
import subprocess
import tempfile

from devlib import BUILD, Checks, Device

c = Checks()


def session(script, work):
    env = dict(os.environ, SHOME=os.path.join(BUILD, "shome"), HOME=work)
    env.pop("BATCH", None)
    r = subprocess.run([os.path.join(BUILD, "Vorel")], input=script.encode("latin-1"), env=env, cwd=work,
                       capture_output=True, timeout=60)
    return r.stdout.decode("latin-1"), r.stderr


def terminal(data):
    """Reads a terminal stream as the terminal would: returns (the characters
    shown in alpha mode in order, the commands it met that the device
    program never sends on its own)."""
    shown, stray = [], []
    graph, i = False, 0
    while i < len(data):
        b = data[i]
        if b == 27:  # ESC: character sizes, line types, erase, hard copy
            nxt = data[i + 1] if i + 1 < len(data) else None
            if nxt is None or not (nxt in b"89:;" or 96 <= nxt <= 100 or nxt in (12, 23)):
                stray.append((i, "ESC %r" % nxt))
            i += 2
            continue
        if b == 29:
            graph = True
        elif b == 31:
            graph = False
        elif b < 32 or (b == 127 and not graph):  # 127 is a low y byte in graph mode
            stray.append((i, b))
        elif not graph:
            shown.append(chr(b))
        i += 1
    return "".join(shown), stray


work = tempfile.mkdtemp(prefix="vorel-labels-")
atexit.register(shutil.rmtree, work, True)
os.mkdir(os.path.join(work, ".Data"))

# label (as S source) -> the characters the terminal shows
cases = [
    (r'"A\033\014B"', "A??B"),                     # ESC FF: erase the screen
    (r'"C\035D\037E"', "C?D?E"),                   # GS, US: graph and alpha mode
    (r'"F\007G\005H"', "F?G?H"),                   # BEL, ENQ (answerback)
    (r'"I\033\032J"', "I??J"),                     # ESC SUB: cross-hair input
    (r'"K\tL\177M"', "K L?M"),                     # tab, DEL
    ('"N\xe9O"', "N?O"),                           # a lone Latin-1 byte
    ('"P\xc3\xa9Q\xe2\x82\xacR"', "P?Q?R"),        # UTF-8: e acute and the euro sign
    ('"S\x9bT"', "S?T"),                           # CSI, ESC on a seven-bit line
]
for program in ("tek4014", "tek4010"):
    for label, want in cases:
        script = "%s(pause = 0)\nplot(1:3, main = %s)\ndev.off()\n" % (program, label)
        out, err = session(script, work)
        what = "%s %s" % (program, label)
        c.ok(what + ": no messages", "rror" not in out and "roblem" not in out, out)
        shown, stray = terminal(err)
        c.ok(what + ": shown as " + want, want in shown, repr(shown[:200]))
        c.eq(what + ": no terminal commands from the label", stray, [])

# A pch character that is a control byte is shown as '?' too.
out, err = session("tek4014(pause = 0)\nplot(1:3, pch = \"\\177\")\ndev.off()\n", work)
shown, stray = terminal(err)
c.ok("pch DEL shown as ?", "???" in shown, repr(shown[:200]))
c.eq("pch DEL: no terminal commands", stray, [])

# A menu's title and items are shown the same way on the terminal (the
# programs' standard error): control characters as '?', UTF-8 whole.
def menu(program, items, typed):
    dev = Device(program, cwd=work, stdin=subprocess.PIPE)
    dev.proc.stdin.write(typed)
    dev.proc.stdin.close()
    dev.start([0] if program.startswith("tek") else [])
    items = [i + b"\0" for i in items]
    dev.op("zm")
    dev.long(len(items), sum(len(i) for i in items), *[len(i) for i in items])
    dev.send(b"".join(items))
    answer = (dev.byte(), dev.read_long(), dev.read_long())
    rc, err = dev.finish()
    return answer, err.encode("latin-1")


for program in ("tek4014dev", "psfiledev"):
    answer, err = menu(program, [b"Plot\x1b\x0c", b"a\x1d\x07b", b"\xc3\xa9\tc\x9b\x05"], b"2\n")
    c.eq(program + " menu answer", answer, ("z", 8, 2))
    c.ok(program + " menu shown", b"Plot??\n1: a??b\n2: \xc3\xa9 c??\n" in err, repr(err))
    c.ok(program + " menu: no control bytes", all(b >= 32 or b == 10 for b in err), repr(err))

c.close()
