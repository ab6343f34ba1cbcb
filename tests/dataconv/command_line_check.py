"""dcvconv given command lines a user may mistype: an output that is the
input file (by the same path, another path, a symbolic or a hard link) is
refused and the input kept byte for byte; lines that cannot be written
(standard output closed or full) fail the run with a message; a keep or
drop statement that fails, or a sheet that cannot be chosen, fails the run
and makes no output; a directory as the input is refused at its opening.  An ordinary conversion beside them still
succeeds and pandas reads it.
Usage: command_line_check.py DCVCONV"""
import os
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = os.path.abspath(sys.argv[1])
failures = []


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(args, cwd, stdout=subprocess.PIPE, close_stdout=False):
    p = subprocess.run([DCVCONV] + args, cwd=cwd, stdout=stdout, stderr=subprocess.PIPE, timeout=30,
                       close_fds=True, pass_fds=(), preexec_fn=(lambda: os.close(1)) if close_stdout else None)
    return p.returncode, (p.stdout or b'').decode('latin-1'), p.stderr.decode('latin-1')


CSV = b'a,b\n1,x\n2,y\n'
with tempfile.TemporaryDirectory() as tmp:
    src = os.path.join(tmp, 'in.csv')
    os.symlink('in.csv', os.path.join(tmp, 'soft.csv'))
    # --- an output that is the input file: refused before the output is opened
    for label, code, out in (('same path', 14, 'in.csv'), ('another path', 14, './in.csv'),
                             ('absolute path', 14, src), ('symbolic link', 14, 'soft.csv'),
                             ('hard link', 14, 'hard.csv'), ('delimited over itself', 18, 'in.csv')):
        with open(src, 'wb') as f:
            f.write(CSV)
        if os.path.exists(os.path.join(tmp, 'hard.csv')):
            os.unlink(os.path.join(tmp, 'hard.csv'))
        os.link(src, os.path.join(tmp, 'hard.csv'))
        rc, out_text, err = run(['-x', '%d:%s' % (code, out), '18', 'in.csv'], tmp)
        check(label + ': status', rc, 1)
        check(label + ': message', out_text.splitlines()[-1:], ['error out %s is the input file; nothing was written' % out])
        with open(src, 'rb') as f:
            check(label + ': input kept', f.read(), CSV)
    # the input read through a link and written to its target's own name
    rc, out_text, _ = run(['-x', '14:in.csv', '18', 'soft.csv'], tmp)
    check('input by link: status', rc, 1)
    with open(src, 'rb') as f:
        check('input by link: input kept', f.read(), CSV)

    # --- an ordinary conversion still succeeds
    with open(src, 'wb') as f:
        f.write(CSV)
    rc, out_text, err = run(['-x', '14:out.dta', '18', 'in.csv'], tmp)
    check('ordinary: status', (rc, out_text.splitlines()[-1:]), (0, ['wrote 2']))
    df = pd.read_stata(os.path.join(tmp, 'out.dta'))
    check('ordinary: read back', (list(df['a']), list(df['b'])), ([1, 2], ['x', 'y']))

    # --- the program's own lines cannot be written
    full = open('/dev/full', 'wb')
    for label, args, kw in (('print, closed', ['18', 'in.csv'], dict(close_stdout=True, stdout=None)),
                            ('print, full', ['18', 'in.csv'], dict(stdout=full)),
                            ('convert, full', ['-x', '14:o2.dta', '18', 'in.csv'], dict(stdout=full)),
                            ('help, full', ['-h'], dict(stdout=full))):
        rc, _, err = run(args, tmp, **kw)
        check(label + ': status', rc, 1)
        check(label + ': message', err.startswith('dcvconv: cannot write to standard output ('), True)
    full.close()
    # with standard output closed the report is not written into the output file
    rc, _, err = run(['-x', '14:o3.dta', '18', 'in.csv'], tmp, close_stdout=True, stdout=None)
    check('convert, closed: status', rc, 1)
    df = pd.read_stata(os.path.join(tmp, 'o3.dta'))
    check('convert, closed: output whole', list(df['a']), [1, 2])

    # --- a keep or drop statement that fails ends the run before an output
    # is made; one that drops nothing is no failure
    for label, stmt, want_rc, want_first in (
            ('misspelled name', 'keep zz', 1, 'select 0 Bad variable: zz in Keep/Drop processing'),
            ('no keyword', 'garbage', 1, 'select 0 Incorrect Syntax in Drop/Keep statement: garbage'),
            ('missing name file', 'keep @nofile', 1, 'select 0 Cannot open variable name file: nofile'),
            ('drop nothing', 'drop', 0, 'select 0 0 variables were dropped'),
            ('keep one', 'keep b', 0, 'select 1 1 variable was kept')):
        out = os.path.join(tmp, 'k.dta')
        if os.path.exists(out):
            os.unlink(out)
        rc, out_text, _ = run(['-k', stmt, '-x', '14:k.dta', '18', 'in.csv'], tmp)
        check(label + ': status', (rc, out_text.splitlines()[:1]), (want_rc, [want_first]))
        check(label + ': output made', os.path.exists(out), want_rc == 0)

    # --- a directory given as the input fails as a file that cannot be
    # opened (three readers took its size for the largest offset and asked
    # for that much memory: "Out of memory")
    os.mkdir(os.path.join(tmp, 'adir'))
    for code in (10, 14, 18, 29, 37, 49, 51, 57):
        rc, out_text, _ = run([str(code), 'adir'], tmp)
        check('directory as input, code %d' % code, (rc, out_text),
              (1, "error open -2 Can't open: adir - It is being used by another application.\n"))

    # --- a sheet that cannot be chosen ends the run
    rc, out_text, _ = run(['-p', '0', '18', 'in.csv'], tmp)
    check('sheet: status', (rc, out_text), (1, 'error page 0\n'))

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok')
