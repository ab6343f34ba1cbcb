"""A small line-reading program for the lineed tests: prompts "> ", echoes
each line as echo:[...], and on request goes raw, stops echoing, prints its
terminal size, loops until interrupted, stops itself or exits."""
import os
import signal
import sys
import termios
import time
import tty

interrupted = False


def on_int(sig, frame):
    global interrupted
    interrupted = True
    sys.stdout.write("\nSIGINT\n")
    sys.stdout.flush()


signal.signal(signal.SIGINT, on_int)
prompt = os.environ.get("CHILD_PROMPT", "> ")
if os.environ.get("CHILD_HEX"):  # any bytes are read; each line is also shown in hex
    import io
    sys.stdin = io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", errors="surrogateescape")

while True:
    sys.stdout.write(prompt)
    sys.stdout.flush()
    try:
        line = sys.stdin.readline()
    except InterruptedError:
        continue
    if not line:
        sys.stdout.write("EOF\n")
        sys.stdout.flush()
        break
    text = line.rstrip("\n")
    if text == "raw":
        old = termios.tcgetattr(0)
        tty.setraw(0)
        sys.stdout.write("raw> ")
        sys.stdout.flush()
        data = os.read(0, 3)
        while len(data) < 3:
            data += os.read(0, 3 - len(data))
        termios.tcsetattr(0, termios.TCSANOW, old)
        sys.stdout.write("\nraw:%s\n" % data.hex())
    elif text == "noecho":
        old = termios.tcgetattr(0)
        new = termios.tcgetattr(0)
        new[3] &= ~termios.ECHO
        termios.tcsetattr(0, termios.TCSANOW, new)
        sys.stdout.write("secret: ")
        sys.stdout.flush()
        secret = sys.stdin.readline().rstrip("\n")
        termios.tcsetattr(0, termios.TCSANOW, old)
        sys.stdout.write("\nsecret:[%s]\n" % secret)
    elif text == "size":
        import subprocess
        size = subprocess.run(["stty", "size"], stdin=0, capture_output=True, text=True).stdout.split()
        sys.stdout.write("size:%s\n" % " ".join(size))
    elif text == "loop":
        interrupted = False
        sys.stdout.write("looping\n")
        sys.stdout.flush()
        while not interrupted:
            time.sleep(0.01)
    elif text == "stop":
        os.kill(os.getpid(), signal.SIGTSTP)
        sys.stdout.write("resumed\n")
    elif text == "mode":
        a = termios.tcgetattr(0)
        sys.stdout.write("mode:icanon=%d echo=%d\n" % (bool(a[3] & termios.ICANON), bool(a[3] & termios.ECHO)))
    elif text.startswith("exit"):
        sys.stdout.write("bye\n")
        sys.stdout.flush()
        sys.exit(int(text[4:] or 0))
    else:
        if os.environ.get("CHILD_CARET"):  # control characters shown as ^X
            text = "".join("^" + chr(ord(c) ^ 0x40) if ord(c) < 32 or ord(c) == 127 else c for c in text)
        if os.environ.get("CHILD_HEX"):
            sys.stdout.write("hex:%s\n" % text.encode("utf-8", "surrogateescape").hex())
        else:
            sys.stdout.write("echo:[%s]\n" % text)
    sys.stdout.flush()
