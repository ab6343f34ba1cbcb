"""A 300-byte string through every writer of the library: the whole string
comes back (read by an outside tool where one reads the format, else by our
reader), or the writer says which variable its format cannot hold, on
dcvconv's standard error, and what comes back is what it said (the first N
characters, or no variable at all).  The Paradox writer refuses a value
longer than its field and leaves no file.  The database codes are not here:
they need a database.  Usage: string_limits_check.py DCVCONV"""
import csv
import ctypes
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile

import dbfread
import openpyxl
import pandas as pd
import xlrd

DCVCONV = sys.argv[1]
failures = []
LONG = ''.join('ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'[k % 36] for k in range(300))
SHORT = 'SHORT TEXT'
# the short variable first, so that a reader that mixes up columns is seen
SOURCE = 'tag,longtext,num\nab,%s,1\ncd,"%s",2\n' % (LONG, SHORT)

lib = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(DCVCONV)), 'libdataconv.so'))
lib.DCV_GetErrorMsg.restype = ctypes.c_char_p
lib.DCV_GetVarName.restype = ctypes.c_char_p
lib.DCV_OpenInputFile.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
lib.DCV_SetMember.argtypes = [ctypes.c_int, ctypes.c_char_p]


def ours(code, path):
    """The values of variable longtext as our reader gives them (None when
    the file has no such variable); members: the first."""
    h = lib.DCV_OpenEnvironment()
    try:
        if lib.DCV_OpenInputFile(h, code, path.encode()) != 0:
            return 'open failed: %s' % lib.DCV_GetErrorMsg(h)
        if code in (12, 51, 57):
            if lib.DCV_ReadMembers(h) < 1:
                return 'no member'
            b = ctypes.create_string_buffer(256)
            lib.DCV_GetMemberName(h, 0, b, None)
            lib.DCV_SetMember(h, b.value)
        nv = lib.DCV_ReadDict(h)
        if nv < 0:
            return 'dictionary failed: %s' % lib.DCV_GetErrorMsg(h)
        names = [lib.DCV_GetVarName(h, k).decode().lower() for k in range(nv)]
        if 'longtext' not in names:
            return None
        k = names.index('longtext')
        lib.DCV_SelectAllVars(h)
        lib.DCV_InitReadOnly(h)
        got = []
        while lib.DCV_ReadRecord(h) == 0:
            data, label, kind = ctypes.c_void_p(), ctypes.c_char_p(), ctypes.c_int()
            st = lib.DCV_GetVarDataExt(h, k, ctypes.byref(data), ctypes.byref(label), ctypes.byref(kind))
            got.append('' if st == 1 else ctypes.cast(data, ctypes.c_char_p).value.decode('utf-8', 'replace'))
        lib.DCV_CloseFiles(h)
        return got
    finally:
        lib.DCV_CloseEnvironment(h)


def column(rows, header):
    """The longtext column of rows of text (None when there is none)."""
    names = [h.strip().lower() for h in header]
    if 'longtext' not in names:
        return None
    k = names.index('longtext')
    return [r[k].strip() if isinstance(r[k], str) else '' for r in rows]


def by_readstat(path):
    out = subprocess.run(['readstat', path, '-'], capture_output=True, text=True).stdout
    rows = list(csv.reader(io.StringIO(out)))
    return column(rows[1:], rows[0]) if rows else 'readstat read nothing'


def by_pspp_program(path):
    # pspp runs the generated program, which reads the data file beside it
    listing = path + '.txt'
    with open(path) as f:
        program = f.read()
    program = re.sub(r"SAVE OUTFILE=.*", '', program)
    program += "\nWRITE OUTFILE='%s' /longtext (A300).\nEXECUTE.\n" % listing
    with open(path + '.run.sps', 'w') as f:
        f.write(program)
    r = subprocess.run(['pspp', path + '.run.sps'], capture_output=True, text=True)
    if r.returncode != 0 or not os.path.exists(listing):
        return 'pspp: %s' % r.stdout[-300:]
    with open(listing) as f:
        return [l.rstrip('\n').rstrip(' ') for l in f]


def by_columns(path, pattern, counted=False):
    """The field that a generated program gives longtext (the program text
    read, the data file cut there): first and last column, or with counted
    the first column and the width."""
    with open(path) as f:
        m = re.search(pattern, f.read(), re.I)
    if not m:
        return 'no column of longtext in the program'
    first, last = int(m.group(1)), int(m.group(2))
    if counted:
        last += first - 1
    with open(os.path.splitext(path)[0] + '.dat') as f:
        return [l.rstrip('\r\n')[first - 1:last].rstrip(' ') for l in f]


def by_dbf(path):
    t = dbfread.DBF(path, encoding='latin-1')
    return column([[r[n] for n in t.field_names] for r in t], t.field_names)


def by_xlrd(path):
    s = xlrd.open_workbook(path, logfile=open(os.devnull, 'w')).sheet_by_index(0)
    return column([[str(c) for c in s.row_values(r)] for r in range(1, s.nrows)], s.row_values(0))


def by_openpyxl(path):
    rows = [[c if c is not None else '' for c in r] for r in openpyxl.load_workbook(path).active.iter_rows(values_only=True)]
    return column(rows[1:], rows[0])


def by_pandas_csv(path, **kw):
    f = pd.read_csv(path, dtype=str, keep_default_na=False, **kw)
    return column(f.values.tolist(), [str(c) for c in f.columns])


def by_html(path):
    f = pd.read_html(path, flavor='lxml')[0].astype(str)
    return column(f.values.tolist(), [str(c) for c in f.columns])


def by_triples(path):
    # the definition gives the field of longtext; the data file is CSV
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    idx = [v.findtext('name') for v in root.iter('variable')].index('longtext')
    with open(os.path.splitext(path)[0] + '.asc', newline='') as f:
        return [r[idx] for r in csv.reader(f)]


# code, output name, the limit the format holds (None: the whole string;
# 'left out': the variable is not written; 'refused'), reader
WRITERS = [
    (0, 'o.wk1', 240, ours), (1, 'o1.wk1', 240, ours), (15, 'o.wk3', 240, ours), (11, 'o.wq1', 240, ours),
    (2, 'o2.dbf', 254, by_dbf), (3, 'o3.dbf', 254, by_dbf), (6, 'o6.dbf', 254, by_dbf), (8, 'o8.dbf', 254, by_dbf),
    (5, 'o5.dbf', 254, ours), (7, 'o.xls', 255, by_xlrd), (9, 'o.dat', 8, ours), (10, 'o.db', 'refused', None),
    (12, 'o.xpt', 200, by_readstat), (13, 'o.por', 255, by_readstat), (14, 'o.dta', 80, by_readstat),
    (16, 'o.syd', 12, ours), (17, 'o.sobj', None, ours), (18, 'o.csv', None, by_pandas_csv),
    (19, 'o.txt', None, ours), (20, 'o.ssd01', 200, ours), (22, 'o.sav', None, by_readstat),
    (29, 'o.mat', 'left out', ours), (31, 'o.html', None, by_html), (32, 'o.rec', None, ours),
    (33, 'o.lpj', 'left out', ours), (34, 'o.schema', None, ours), (35, 'o.jmp', 255, ours),
    (37, 'o.mtw', 80, ours), (38, 'o.sas7bdat', None, by_readstat), (39, 'p.sps', None, by_pspp_program),
    (40, 'p.sas', None, lambda p: by_columns(p, r'LONGTEXT \$ (\d+)-(\d+)')),
    (41, 'p.do', None, lambda p: by_columns(os.path.splitext(p)[0] + '.dct', r'_column\((\d+)\)\s+str(\d+)\s+longtext', True)),
    (46, 'o46.sch', None, ours), (48, 'o.xls8', None, by_xlrd), (51, 'o.rda', None, ours),
    (53, 'o53.sch', None, ours), (54, 'o.xlsx', None, by_openpyxl), (55, 'o55.sch', None, ours),
    (56, 'o5.mat', None, lambda p: ours(29, p)), (57, 'o.sss', None, by_triples),
]

# the Minitab writer gives its format's own warning, which names no variable
OWN_WORDS = {37: 'String variable too long for MINITAB text field, truncated to 80 characters.'}

if not shutil.which('readstat') or not shutil.which('pspp'):
    print('readstat and pspp are needed')
    sys.exit(1)

with tempfile.TemporaryDirectory() as d:
    src = os.path.join(d, 'in.csv')
    with open(src, 'w') as f:
        f.write(SOURCE)
    for code, name, limit, reader in WRITERS:
        what = 'code %d' % code
        sub = os.path.join(d, str(code))
        os.mkdir(sub)
        path = os.path.join(sub, name)
        r = subprocess.run([DCVCONV, '-x', '%d:%s' % (code, path), '18', src], capture_output=True, text=True)
        said = [l for l in r.stderr.splitlines()
                if re.search(r'\blongtext\b', l, re.I) or (code in OWN_WORDS and OWN_WORDS[code] in l)]
        result = r.stdout.splitlines()[-1:] or ['(nothing)']
        if limit == 'refused':
            if not result[0].startswith('error') or 'longtext' not in result[0] or os.listdir(sub):
                failures.append('%s: %r, files %r' % (what, result, os.listdir(sub)))
            continue
        if result != ['wrote 2']:
            failures.append('%s: %r %r' % (what, result, r.stderr[-300:]))
            continue
        # code 18 reads as itself; the rest name the writer's code
        got = reader(code, path) if reader is ours else reader(path)
        if limit is None:
            if got != [LONG, SHORT]:
                failures.append('%s: not whole: %r' % (what, got if not isinstance(got, list) else [len(g) for g in got]))
            if said:
                failures.append('%s: a warning though nothing was cut: %r' % (what, said))
            continue
        if not said:
            failures.append('%s: no warning naming the variable; standard error %r' % (what, r.stderr[-300:]))
            continue
        if limit == 'left out':
            if got is not None:
                failures.append('%s: the variable was written: %r' % (what, got))
            continue
        if not any('cut to %d characters' % limit in l or 'truncated to %d characters' % limit in l for l in said):
            failures.append('%s: the warning does not say the limit %d: %r' % (what, limit, said))
        if got != [LONG[:limit], SHORT[:limit]]:
            failures.append('%s: read back %r, wanted the first %d characters' %
                            (what, got if not isinstance(got, list) else [len(g) for g in got], limit))
        if len(said) != 1:
            failures.append('%s: said %d times: %r' % (what, len(said), said))

for f in failures[:40]:
    print(f)
sys.exit(1 if failures else 0)
