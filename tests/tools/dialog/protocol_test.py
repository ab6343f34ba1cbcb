"""pelmoMotif's frames: greeting, acknowledgements, the dispatcher's error,
argv, frame sizes around the buffer step, a shell command that reads its
input, and the fatal stream errors."""
import struct
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
from xharness import Helper, Xvfb  # noqa: E402

prog = sys.argv[1]
x = Xvfb()
helpers = []
try:
    h = Helper(prog, x, ["free1"])
    helpers.append(h)
    assert h.read(1) == b"S", "greeting"

    # Acknowledgements around the one reply of argc (2: the program and free1).
    reply = struct.pack("=i", 1) + b"2"
    for t, expect in [("A", reply), ("B", b"X" + reply), ("C", reply + b"x"), ("D", b"X" + reply + b"x")]:
        h.send("argc", t)
        assert h.read(len(expect)) == expect, t
        h.nothing(0.2)

    assert h.call("argv 0", 1) == [prog]
    assert h.call("argv 1", 1) == ["free1"]
    for i in ("2", "-1"):
        h.send("argv " + i)
        assert h.read(4) == b"\0\0\0\0", i
    h.sync_err()

    # A newline alone is the empty command; an unknown word likewise fails.
    h.send_raw(b"A" + struct.pack("=i", 1) + b"\n")
    h.send("frobnicate a  b ")
    # Binary frames are refused, and still acknowledged when asked.
    h.send_raw(b"G" + struct.pack("=i", 2) + b"\x01\x02")
    assert h.read(1) == b"x"
    assert h.sync_err() == ["Problem with command: '' ''", "Problem with command: 'frobnicate' 'a  b '",
                            "process_handle_bcommand called. It isn't supposed to be."]

    # Frames of 1023 and 1024 bytes (the latter grows the buffer) arrive whole.
    for size in (1023, 1024, 5000):
        word = "a" * (size - len("shell echo ") - 2) + "Z"
        frame = ("shell echo " + word + "\n").encode()
        assert len(frame) == size
        h.send_raw(b"A" + struct.pack("=i", size) + frame)
        assert h.sync_err() == [word], size

    # A shell command reads no frames: its standard input is /dev/null (one
    # reading the engine's pipe took the frames after it, or waited for ever).
    h.call("shell head -c 20 >/dev/null; read line; echo read:$?")
    assert h.call("argc", 1) == ["2"]
    assert h.sync_err() == ["read:1"]

    # Warnings are silent at the default level and shown at level 1.
    h.call("dump nonsense")
    assert h.sync_err() == []
    h.call("warn 1")
    h.call("dump nonsense")
    assert h.sync_err() == ["Warning : Bad argument to 'dump' - nonsense"]
    h.call("warn -1")
    h.call("dump currdlg")
    assert h.sync_err() == []
    h.send("quit")
    assert h.wait_exit() == 0

    # End of input ends the helper with status 0.
    h = Helper(prog, x)
    helpers.append(h)
    assert h.read(1) == b"S"
    h.proc.stdin.close()
    assert h.wait_exit() == 0

    # Fatal stream errors: a bad type byte, a frame not ending in a newline,
    # and a length beyond the frame limit (one near 2^31 used to overflow).
    cases = [
        (b"I", "Fatal error : Communications error: bad command_type 0x49"),
        (b"A" + struct.pack("=i", 3) + b"abc", "Fatal error : string too long in input_handler"),
        (b"A" + struct.pack("=i", 0x7FFFFF00), "Fatal error : Communications error: frame of 2147483392 bytes"),
        (b"A" + struct.pack("=i", 16 * 1024 * 1024 + 1), "Fatal error : Communications error: frame of 16777217"),
    ]
    for data, message in cases:
        h = Helper(prog, x)
        helpers.append(h)
        assert h.read(1) == b"S"
        h.send_raw(data)
        assert h.wait_exit() == 1, data[:8]
        assert any(line.startswith(message) for line in h.err_lines), (message, h.err_lines)
    print("ok")
finally:
    for h in helpers:
        h.close()
    x.close()
