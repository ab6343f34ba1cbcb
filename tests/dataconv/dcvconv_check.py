"""dcvconv as a shell user runs it: the example of its usage text, run
exactly as printed; the storage-type pass with each flag on decimal columns
of a text file written to Stata (pandas reads the result); the library's
warnings on standard error; long fields of delimited text carried whole (up
to the library's 32767 bytes) and a cut said; the Stata writer's string
widths by release (80, or 244 with Stata/SE or release 9 and later), read
back by pandas; names, variable labels and value labels that a Stata file
cannot hold whole said too (pspp writes the input).
Usage: dcvconv_check.py DCVCONV"""
import os
import shlex
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd

DCVCONV = os.path.abspath(sys.argv[1])
failures = []


def check(label, got, want):
    if got != want:
        short = lambda v: repr(v) if len(repr(v)) < 300 else repr(v)[:300] + '...'
        failures.append('%s: %s != %s' % (label, short(got), short(want)))


def dcvconv(*args, cwd=None):
    p = subprocess.run([DCVCONV] + [str(a) for a in args], capture_output=True, text=True, cwd=cwd)
    return p.returncode, p.stdout, p.stderr


def last_line(out):
    lines = [l for l in out.splitlines() if not l.startswith('dict')]
    return ' '.join(lines)


def write(path, text):
    with open(path, 'w') as f:
        f.write(text)


def string_records(code, path, *options):
    """The first value of every record of a file, as dcvconv prints it."""
    rc, out, err = dcvconv(*options, code, path)
    return [l.split('\t')[1].split(':', 1)[1] for l in out.splitlines() if l.startswith('rec')], err


with tempfile.TemporaryDirectory() as tmp:
    p = lambda n: os.path.join(tmp, n)

    # --- the usage example, exactly as printed, on a file with decimal columns
    rc, helptext, _ = dcvconv('-h')
    lines = helptext.splitlines()
    at = [i for i, l in enumerate(lines) if l.startswith('example:')]
    command = next((l for l in lines[at[0]:] if l.startswith('  dcvconv ')), '') if at else ''
    check('usage has an example command', command.startswith('  dcvconv '), True)
    argv = shlex.split(command)
    ex = p('example')
    os.mkdir(ex)
    inputs = [a for a in argv if a.endswith('.csv')]
    check('example reads a csv file', len(inputs), 1)
    if argv and inputs:
        write(os.path.join(ex, inputs[0]), 'x,n\n0.1,1\n2.25,2\n-7.125,3\n')
        r = subprocess.run([DCVCONV] + argv[1:], capture_output=True, text=True, cwd=ex)
        check('example runs', (r.returncode, last_line(r.stdout), r.stderr), (0, 'wrote 3', ''))
        outputs = [a.split(':', 1)[1] for a in argv if a.startswith('14:')]
        if r.returncode == 0 and outputs:
            back = pd.read_stata(os.path.join(ex, outputs[0]))
            # the example keeps every value as written
            check('example values', (list(back['x']), list(back['n'])), ([0.1, 2.25, -7.125], [1, 2, 3]))

    # --- the pass's flags on decimals (0.1 is no float, 2.25 and 0.5 are)
    write(p('dec.csv'), 'x\n0.1\n2.25\n')
    write(p('half.csv'), 'x\n0.5\n2.25\n')
    write(p('big.csv'), 'x\n0.1\n123456.123\n-2.5\n')
    cases = [
        # (flags or None, input, exit, stored dtype, values pandas reads)
        (None, 'dec.csv', 1, None, None),          # no pass: a float that loses 0.1 is refused
        (None, 'half.csv', 0, 'float32', [0.5, 2.25]),
        ('0', 'dec.csv', 0, 'float32', list(np.float32([0.1, 2.25]))),   # single precision asked for
        ('1', 'dec.csv', 0, 'float64', [0.1, 2.25]),                     # exactness: a double
        ('1', 'half.csv', 0, 'float32', [0.5, 2.25]),                    # exact floats stay floats
        ('0', 'big.csv', 0, 'float64', [0.1, 123456.123, -2.5]),         # beyond 99999: a double
    ]
    for n, (flags, name, want_rc, dtype, values) in enumerate(cases):
        out = p('pass%d.dta' % n)
        args = (['-O', flags] if flags is not None else []) + ['-x', '14:' + out, 18, p(name)]
        rc, stdout, err = dcvconv(*args)
        label = 'flags %s on %s' % (flags, name)
        check(label + ' exit', rc, want_rc)
        if want_rc != 0:
            check(label + ' message', 'can not be represented in a float' in stdout, True)
            check(label + ' leaves nothing', os.path.exists(out), False)
            continue
        if rc == 0:
            back = pd.read_stata(out)
            check(label + ' dtype', str(back['x'].dtype), dtype)
            check(label + ' values', list(back['x']), values)

    # --- long fields of delimited text: whole up to 32767 bytes, a cut said
    long_values = ['a' * 300, 'b' * 5000, 'short']
    write(p('long.csv'), 's,n\n' + ''.join('"%s",%d\n' % (v, k) for k, v in enumerate(long_values)))
    got, err = string_records(18, p('long.csv'))
    check('300 and 5000 bytes read whole', got, long_values)
    check('nothing cut, nothing said', err, '')
    write(p('huge.csv'), 's,n\n' + 'c' * 40000 + ',1\nd,2\n')
    got, err = string_records(18, p('huge.csv'))
    check('40000 bytes cut to 32767', [len(v) for v in got], [32767, 1])
    check('the cut is said', 'String variable s has a value of 40000 bytes in line 2' in err and 'cut to 32767' in err,
          True)
    # a value wider than the lines the dictionary pass read (-l 3: lines 1 to 3)
    write(p('late.csv'), 's,n\nab,1\ncd,2\nef,3\n' + 'g' * 50 + ',4\n')
    got, err = string_records(18, p('late.csv'), '-l', 3)
    check('late wide value cut to its column', len(got[3]) < 50, True)
    check('late cut said', 'has a value of 50 bytes in line 5' in err, True)
    got, err = string_records(18, p('late.csv'), '-l', 0)
    check('every line read for the dictionary', (got[3], err), ('g' * 50, ''))

    # --- the Stata writer's string widths by release, and its warnings
    releases = [
        ([], 80),                    # format 114, no Stata/SE
        (['-o', '77=10'], 244),      # release 10 and later
        (['-o', '77=265'], 244),     # release 9 with Stata/SE: format 113
        (['-o', '77=6'], 80),        # release 6: format 108
        (['-V', 2], 244),            # DCV_SetStataVer4 2: format 111, Stata/SE
    ]
    for n, (opts, limit) in enumerate(releases):
        out = p('rel%d.dta' % n)
        rc, stdout, err = dcvconv(*opts, '-x', '14:' + out, 18, p('long.csv'))
        check('release %r exit' % opts, (rc, last_line(stdout)), (0, 'wrote 3'))
        if rc != 0:
            continue
        back = pd.read_stata(out)
        check('release %r values' % opts, list(back['s']), [v[:limit] for v in long_values])
        check('release %r warning on stderr' % opts,
              'dcvconv: WARNING: String variable s is 5000 characters wide; the Stata file holds %d, so its values are '
              'cut to %d characters.' % (limit, limit) in err.splitlines(), True)
    # names, variable labels and value labels the Stata file cannot hold
    # whole are said; pspp writes the input, pandas reads the output
    sps, sav = p('labels.sps'), p('labels.sav')
    long_name = 'v' + 'n' * 39
    write(sps, "DATA LIST LIST /%s (F8.0) y (F8.1).\nBEGIN DATA\n1 1\n2 2\nEND DATA.\n"
               "VARIABLE LABELS y '%s'.\nVALUE LABELS y 1 '%s' 1.5 'half' 2 'two'.\nSAVE OUTFILE='%s'.\n"
               % (long_name, 'l' * 100, 't' * 300, sav))
    r = subprocess.run(['pspp', '-o', p('pspp.txt'), sps], capture_output=True, text=True)
    check('pspp wrote the labelled file', r.returncode, 0)
    rc, stdout, err = dcvconv('-x', '14:' + p('labels.dta'), 22, sav)
    check('labelled file written', (rc, last_line(stdout)), (0, 'wrote 2'))
    said = err.splitlines()
    check('name cut said', 'dcvconv: WARNING:The original name of var.[%s][40] was changed to [%s][32]'
          % (long_name, long_name[:32]) in said, True)
    check('variable label cut said', any('label of variable y is 100 characters long' in l and 'cut to 80' in l
                                         for l in said), True)
    check('value label text cut said', any('Value label texts of variable y' in l and 'cut to 244' in l for l in said),
          True)
    check('fractional value label dropped said', any('Value labels of values that are not whole' in l and
                                                     l.endswith(' y') for l in said), True)
    if rc == 0:
        reader = pd.io.stata.StataReader(p('labels.dta'))
        data = reader.read(convert_categoricals=False)
        check('names read back', list(data.columns), [long_name[:32], 'y'])
        labels = reader.value_labels()
        check('value labels read back', labels.get('y'), {1: 't' * 244, 2: 'two'})
        check('variable label read back', reader.variable_labels().get('y'), 'l' * 80)

    # progress notes (the R data writer's) are not warnings
    rc, stdout, err = dcvconv('-x', '51:' + p('o.rdata'), 18, p('long.csv'))
    check('R data file written quietly', (rc, err), (0, ''))
    # strings that fit are not said to be cut
    write(p('fits.csv'), 's,n\n%s,1\n' % ('z' * 80))
    rc, stdout, err = dcvconv('-x', '14:' + p('fits.dta'), 18, p('fits.csv'))
    check('80 characters fit', (rc, err), (0, ''))
    check('80 characters read back', list(pd.read_stata(p('fits.dta'))['s']), ['z' * 80])

for f in failures[:30]:
    print(f)
sys.exit(1 if failures else 0)
