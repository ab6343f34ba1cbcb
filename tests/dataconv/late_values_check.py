"""Delimited text whose column types are set from its first lines (-l N): a
later value of a numeric or date column that does not convert is read as
missing and said, once for each variable, with the first record, its line
and how many values were lost; every other value is read as pandas reads
the file. A file that converts cleanly gives no warning; an NA text is
missing without a word only when it is the input's missing-value text.
Usage: late_values_check.py DCVCONV"""
import os
import re
import subprocess
import sys
import tempfile

import pandas as pd

DCVCONV = os.path.abspath(sys.argv[1])
failures = []


def check(label, got, want):
    if got != want:
        failures.append('%s: %r != %r' % (label, got, want))


def run(*args):
    p = subprocess.run([DCVCONV] + [str(a) for a in args], capture_output=True, text=True)
    return p.returncode, p.stdout, p.stderr


def rows_of(out):
    return [[tuple(c.split(':', 1)) for c in l.split('\t')[1:]] for l in out.splitlines() if l.startswith('rec')]


def lost_by_pandas(path, numeric, nas, look):
    """For each numeric column, pandas' view of what does not convert after
    the sampled lines (look counts the heading line): (count, first record
    from 1, its line) or None."""
    df = pd.read_csv(path, dtype=str, keep_default_na=False)
    said = {}
    for c in numeric:
        text = df[c]
        bad = [i for i, s in enumerate(text) if s != '' and s not in nas and pd.isna(pd.to_numeric(s, errors='coerce'))]
        bad = [i for i in bad if i + 2 > look]  # row i is on line i + 2
        said[c] = (len(bad), bad[0] + 1, bad[0] + 2) if bad else None
    return df, said


def warning_of(name, n, rec, line, kind='number'):
    if n == 1:
        return ('dcvconv: Warning: a value of variable %s is not a %s and is read as missing (record %d, line %d); '
                "the column's type was set from the lines read for the dictionary" % (name, kind, rec, line))
    return ('dcvconv: Warning: %d values of variable %s are not %ss and are read as missing (the first in record %d, '
            "line %d); the column's type was set from the lines read for the dictionary" % (n, name, kind, rec, line))


with tempfile.TemporaryDirectory() as d:
    p = lambda n: os.path.join(d, n)
    # (label, file, -l, extra options, numeric columns, missing-value texts)
    cases = [
        ('one bad value after the sample', pd.DataFrame({'id': [1, 2, 3, 4, 5], 'x': ['2.5', '3', 'x', '', '7'],
                                                         'name': list('abcde')}), 2, [], ['id', 'x'], []),
        ('several in two columns', pd.DataFrame({'a': ['1', '2', '3', 'n/a', '5', 'oops', '7'],
                                                 'b': ['0.5', '1.5', '2.5', '3.5', '?', '?', '-'],
                                                 'c': list('pqrstuv')}), 3, [], ['a', 'b'], []),
        ('NA after the sample, no missing text', pd.DataFrame({'k': ['1', '2', 'NA', '4']}), 2, [], ['k'], []),
        ('NA as the missing text', pd.DataFrame({'k': ['1', '2', 'NA', '4', 'NA']}), 2, ['-n', 'NA'], ['k'], ['NA']),
        ('clean file', pd.DataFrame({'u': ['1', '2', '3'], 'v': ['1.25', '', '3e2']}), 2, [], ['u', 'v'], []),
        ('NA among the sampled lines', pd.DataFrame({'k': ['NA', '2', '3'], 'j': ['1', '2', '3']}), 2, ['-n', 'NA'],
         ['k', 'j'], ['NA']),
    ]
    for label, df, look, extra, numeric, nas in cases:
        path = p(re.sub(r'\W+', '_', label) + '.csv')
        df.to_csv(path, index=False)
        rc, out, err = run('-l', look, *extra, 18, path)
        check(label + ' exit', rc, 0)
        frame, lost = lost_by_pandas(path, numeric, nas, look)
        want_err = [warning_of(c, *lost[c]) for c in frame.columns if c in lost and lost[c]]
        check(label + ' warnings', err.splitlines(), want_err)
        dicts = [l.split('\t') for l in out.splitlines() if l.startswith('dict')]
        check(label + ' numeric columns', [x[2] for x in dicts if x[3] == '1'], numeric)
        want_rows = []
        for r in frame.itertuples(index=False):
            row = []
            for c, s in zip(frame.columns, r):
                if c in numeric:
                    v = pd.to_numeric(s, errors='coerce') if s not in nas else float('nan')
                    row.append(('1', '') if pd.isna(v) else ('0', '%.15g' % v))
                else:
                    row.append(('1', '') if s == '' else ('0', s))
            want_rows.append(row)
        check(label + ' records', rows_of(out), want_rows)

    # every line read for the dictionary: the column holding x is a string, and
    # nothing is lost or said
    path = p('one_bad_value_after_the_sample.csv')
    rc, out, err = run('-l', 0, 18, path)
    check('-l 0 makes the column a string', [l.split('\t')[3] for l in out.splitlines() if l.startswith('dict')],
          ['1', '2', '2'])
    check('-l 0 says nothing', err, '')
    check('-l 0 keeps x', rows_of(out)[2][1], ('0', 'x'))

    # without -n NA an NA among the sampled lines makes the column text
    rc, out, err = run('-l', 2, 18, p('NA_among_the_sampled_lines.csv'))
    check('NA sampled without -n: a string column', [l.split('\t')[3] for l in out.splitlines()
                                                     if l.startswith('dict')], ['2', '1'])

    # a date column: a later text that is not a date
    open(p('dates.csv'), 'w').write('d,n\n01/02/1960,1\n12/31/1999,2\nsoon,3\n07/04/2026,4\n')
    rc, out, err = run('-l', 3, 18, p('dates.csv'))
    check('date column', [l.split('\t')[3] for l in out.splitlines() if l.startswith('dict')], ['4', '1'])
    check('date lost said', err.splitlines(), [warning_of('d', 1, 3, 4, 'date')])
    # day numbers as the library counts them: 1 January 1900 is day 1 and
    # 1900 is taken as a leap year, so later days count from 30 December 1899
    day = lambda s: str((pd.Timestamp(s) - pd.Timestamp('1899-12-30')).days)
    want_days = [day('1960-01-02'), day('1999-12-31')]
    check('other dates kept', [r[0] for r in rows_of(out)],
          [('0', want_days[0]), ('0', want_days[1]), ('1', ''),
           ('0', day('2026-07-04'))])

    # converting, with and without the storage-type pass (which reads the data
    # twice): the warning comes once, the output holds what pandas reads
    path = p('several_in_two_columns.csv')
    for opts in ([], ['-O', 1]):
        rc, out, err = run('-l', 3, *opts, '-x', '14:%s' % p('two.dta'), 18, path)
        check('conversion exit %s' % opts, (rc, out.splitlines()[-1:]), (0, ['wrote 7']))
        check('conversion warns once a variable %s' % opts,
              [l for l in err.splitlines() if 'read as missing' in l],
              [warning_of('a', 2, 4, 5), warning_of('b', 3, 5, 6)])
        back = pd.read_stata(p('two.dta'))
        check('written values %s' % opts, [list(back['a'].fillna(-999)), list(back['b'].fillna(-999))],
              [[1, 2, 3, -999, 5, -999, 7], [0.5, 1.5, 2.5, 3.5, -999, -999, -999]])

if failures:
    print('\n'.join(failures))
    sys.exit(1)
print('ok')
