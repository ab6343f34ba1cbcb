"""Random awkward tables through every writer of the conversion library,
each file read back by the outside tool and by our own reader.

    /usr/bin/python3 bench/dataconv-wfuzz/run.py DCVCONV OUT [TABLES [JOBS [FIRST]]]

See README.md.  Each table (gen.py, from its seed) is built in a client
dictionary of libdataconv.so (loaded beside DCVCONV) and written record by
record to every format; the library's messages are kept.  Every file is
then read by the outside tool of its format and by dcvconv, and compared
cell by cell with the table.  A cell that comes back otherwise, a name
that changed, a record count that differs: each is a finding, "said" when a
warning of the writer names the variable (or, for a count, says so), else
"SILENT".  A writer that fails must leave no file.  OUT/findings.jsonl holds
every finding, OUT/summary the counts by format and kind with the first
seeds; a seed is run again alone with `run.py DCVCONV OUT --one SEED`,
which keeps its files in OUT/seed-SEED.
"""
import atexit
import codecs
import ctypes
import datetime
import json
import math
import os
import shutil
import sqlite3
import struct
import subprocess
import sys
import tempfile
import warnings

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen  # noqa: E402

INFO_FN = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_int64)

# The formats written, with the outside reader of each.
FORMATS = {
    22: 'spss-sav', 13: 'spss-por', 14: 'stata', 12: 'sas-xport', 38: 'sas7bdat', 54: 'xlsx', 48: 'xls',
    7: 'xls-biff2', 18: 'csv', 29: 'mat4', 56: 'mat5', 2: 'dbase', 44: 'sqlite',
}
SUFFIX = {22: '.sav', 13: '.por', 14: '.dta', 12: '.xpt', 38: '.sas7bdat', 54: '.xlsx', 48: '.xls', 7: '.xls',
          18: '.csv', 29: '.mat', 56: '.mat', 2: '.dbf', 44: '.db'}


DRIVERS = []


def drivers():
    """A driver folder of this run: the SQLite driver under the library
    name code 44 loads."""
    if not DRIVERS:
        d = tempfile.mkdtemp(prefix='wfuzz-drivers-')
        atexit.register(shutil.rmtree, d, True)
        shutil.copy(os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), 'platform', 'libdcvsqlite.so'),
                    os.path.join(d, 'libdcvdb2.so.1'))
        DRIVERS.append(d)
    return DRIVERS[0]


class Lib:
    def __init__(self, dcvconv):
        lib = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(dcvconv)), 'libdataconv.so'))
        lib.DCV_GetErrorMsg.restype = ctypes.c_char_p
        lib.DCV_OpenOutFile.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
        lib.DCV_SetInfoCallback.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_uint64), ctypes.c_int,
                                            ctypes.c_int64, INFO_FN]
        lib.DCV_AddUserVar.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_int]
        lib.DCV_SetVarLabel.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
        lib.DCV_SetVarString.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
        lib.DCV_SetVarDouble.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_double)]
        lib.DCV_SetValueLabelExt.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p,
                                             ctypes.c_double]
        lib.DCV_SetOption.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
        lib.DCV_DBSetDriverDir.argtypes = [ctypes.c_int, ctypes.c_char_p]
        self.dcvconv = dcvconv
        lib.DCV_DBSetParm.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
        self.lib = lib

    def write(self, tab, code, path):
        """Writes the table as file type code; answers (error text or '',
        the library's messages)."""
        lib = self.lib
        messages = []
        keep = INFO_FN(lambda level, text, _n, _u: messages.append(text.decode('utf-8', 'replace')) if level == 1
                       else None)
        h = lib.DCV_OpenEnvironment()
        words = (ctypes.c_uint64 * 2)(0, 0xFFFFFFFF)
        lib.DCV_SetInfoCallback(h, 1, words, 0, 0, keep)
        error = ''
        try:
            widest = max([v['width'] for v in tab['vars'] if v['kind'] == 'str'] + [0])
            if widest > 255:
                lib.DCV_SetOption(h, 83, gen.MAX_STRING, None)
            if code == 44:
                lib.DCV_DBSetDriverDir(h, drivers().encode())
                lib.DCV_DBSetParm(h, 2, 3, path.encode())
                lib.DCV_DBSetParm(h, 2, 5, b'fuzz')
            if lib.DCV_InitUserDict(h, len(tab['vars'])) < 0:
                return 'dict: ' + lib.DCV_GetErrorMsg(h).decode('utf-8', 'replace'), messages
            for j, v in enumerate(tab['vars']):
                tt = {'num': 1, 'str': 2, 'date': 4}[v['kind']]
                r = lib.DCV_AddUserVar(h, j, v['name'].encode(), tt, v['width'], v.get('dec', 0))
                if r < 0:
                    return 'addvar %d %r: %d' % (j, v['name'], r), messages
                if v['kind'] == 'num' and not v.get('single'):
                    lib.DCV_SetTType(h, j, 5)  # stored as a double (a client's numbers are single by default)
                if v['label']:
                    lib.DCV_SetVarLabel(h, j, v['label'])
                if v['vlabels']:
                    lib.DCV_SetNValueLabels(h, j, len(v['vlabels']))
                    for e, (val, lab) in enumerate(v['vlabels']):
                        if v['kind'] == 'str':
                            lib.DCV_SetValueLabelExt(h, e, val, lab, 0.0)
                        else:
                            lib.DCV_SetValueLabelExt(h, e, None, lab, val)
            if lib.DCV_OpenOutFile(h, code, path.encode()) < 0:
                return 'open: ' + lib.DCV_GetErrorMsg(h).decode('utf-8', 'replace'), messages
            d = ctypes.c_double()
            for row in tab['rows']:
                for j, (v, cell) in enumerate(zip(tab['vars'], row)):
                    if v['kind'] == 'str':
                        lib.DCV_SetVarString(h, j, cell)
                    elif cell is None:
                        lib.DCV_SetVarMissingExt(h, j, 1)
                    else:
                        d.value = cell
                        lib.DCV_SetVarDouble(h, j, ctypes.byref(d))
                if lib.DCV_WriteRecord(h) < 0:
                    error = 'record: ' + lib.DCV_GetErrorMsg(h).decode('utf-8', 'replace')
                    break
        finally:
            if lib.DCV_CloseFiles(h) != 0 and not error:
                error = 'close: ' + lib.DCV_GetErrorMsg(h).decode('utf-8', 'replace')
            lib.DCV_CloseEnvironment(h)
        return error, messages


# --- readers: each answers (names, columns, encoding) with numbers and dates
# as floats (None missing) and strings as bytes (None or b'' missing)

def unescape(s):
    out, k = bytearray(), 0
    while k < len(s):
        c = s[k]
        if c == 0x5c and k + 1 < len(s):
            nxt = s[k + 1]
            out.append({0x6e: 10, 0x74: 9, 0x5c: 0x5c}.get(nxt, nxt))
            k += 2
        else:
            out.append(c)
            k += 1
    return bytes(out)


def read_ours(dcvconv, code, path):
    code = 29 if code == 56 else code  # MAT files of every version are read as one type
    p = subprocess.run([dcvconv, str(code), path], capture_output=True, timeout=120)
    lines = p.stdout.split(b'\n')
    names, types, rows = [], [], []
    for line in lines:
        if line.startswith(b'dict\t'):
            f = line.split(b'\t')
            names.append(unescape(f[2]).decode('utf-8', 'replace'))
            types.append(int(f[3]))
        elif line.startswith(b'rec\t'):
            row = []
            for j, c in enumerate(line.split(b'\t')[1:]):
                m, t = c.split(b':', 1)
                t = unescape(t)
                if types[j] == 2:
                    row.append(None if int(m) else t)
                else:
                    row.append(None if int(m) else float(t))
            rows.append(row)
        elif line.startswith(b'error'):
            raise RuntimeError(line.decode('utf-8', 'replace'))
    cols = [[r[j] for r in rows] for j in range(len(names))]
    return names, cols, None


def enc_of_stata(path):
    head = open(path, 'rb').read(64)
    if head.startswith(b'<stata_dta>'):
        rel = int(head[head.index(b'<release>') + 9:head.index(b'</release>')])
        return 'utf-8' if rel >= 118 else 'latin-1'
    return 'latin-1'


def frame_columns(df, enc):
    """A pandas frame's names and columns: texts as UTF-8 bytes, dates as
    day numbers."""
    names = [str(c) for c in df.columns]
    cols = []
    for c in df.columns:
        out = []
        for x in df[c].tolist():
            if x is None or (isinstance(x, float) and math.isnan(x)):
                out.append(None)
            elif isinstance(x, str):
                out.append(x.encode('utf-8', 'surrogateescape'))
            elif isinstance(x, bytes):
                out.append(x)
            elif type(x).__name__ == 'NaTType':
                out.append(('beyond the tool', None))  # a date pandas cannot hold
            elif isinstance(x, (datetime.datetime, datetime.date)):
                dd = x.date() if isinstance(x, datetime.datetime) else x
                out.append(float((dd - gen.EPOCH).days))
            else:
                out.append(float(x))
        cols.append(out)
    return names, cols, enc


def read_stata(path):
    import pandas as pd
    enc = enc_of_stata(path)
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        df = pd.read_stata(path, convert_dates=False, convert_categoricals=False, preserve_dtypes=True)
    names, cols, _ = frame_columns(df, enc)
    return names, cols, enc, 21916


def read_sas(path, fmt):
    import pandas as pd
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        df = pd.read_sas(path, format=fmt, encoding=None)
    names, cols, enc = frame_columns(df, 'latin-1')
    if fmt == 'sas7bdat':
        return names, cols, enc  # pandas turns the dates into dates
    if fmt == 'xport':
        # pandas reads a transport zero (eight zero bytes) as 16**-65
        cols = [[0.0 if x == 16.0**-65 else x for x in c] for c in cols]
    return names, cols, enc, 21916


def read_pspp(path):
    """pspp-convert to CSV (UTF-8): the names, the record count and the
    strings; numbers as pspp prints them under their formats."""
    import csv
    import io
    out = path + '.pspp.csv'
    p = subprocess.run(['pspp-convert', path, out], capture_output=True, timeout=120)
    if p.returncode != 0:
        raise RuntimeError('pspp-convert: ' + (p.stderr or p.stdout).decode('utf-8', 'replace')[:300])
    data = open(out, 'rb').read()
    os.remove(out)
    rows = list(csv.reader(io.StringIO(data.decode('utf-8', 'surrogateescape'), newline='')))
    names = rows[0] if rows else []
    cols = [[r[j].encode('utf-8', 'surrogateescape') if j < len(r) else None for r in rows[1:]]
            for j in range(len(names))]
    return names, cols, 'text'


def unescape_xml(x):
    """openpyxl leaves the _xHHHH_ escapes of characters XML cannot hold."""
    import re
    return re.sub(r'_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), x)


def read_xlsx(path):
    import openpyxl
    with warnings.catch_warnings():
        warnings.simplefilter('ignore')
        wb = openpyxl.load_workbook(path, read_only=True)
        ws = wb.worksheets[0]
        rows = [list(r) for r in ws.iter_rows(values_only=True)]
    wb.close()
    return sheet(rows)


def sheet(rows):
    if not rows:
        return [], [], 'utf-8'
    names = ['' if x is None else str(x) for x in rows[0]]
    width = len(names)
    cols = [[] for _ in range(width)]
    for r in rows[1:]:
        for j in range(width):
            x = r[j] if j < len(r) else None
            if x is None or x == '':
                cols[j].append(None)
            elif isinstance(x, str):
                cols[j].append(unescape_xml(x).encode('utf-8', 'surrogateescape'))
            elif isinstance(x, datetime.datetime):
                cols[j].append(float((x.date() - gen.EPOCH).days))
            elif isinstance(x, datetime.time):
                cols[j].append(('time', x.isoformat()))  # a serial below 1 that openpyxl shows as a time
            elif isinstance(x, bool):
                cols[j].append(float(x))
            else:
                cols[j].append(float(x))
    return names, cols, 'utf-8'


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, logfile=open(os.devnull, 'w'))
    sh = book.sheet_by_index(0)
    rows = []
    for i in range(sh.nrows):
        row = []
        for j in range(sh.ncols):
            c = sh.cell(i, j)
            if c.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                row.append(None)
            elif c.ctype == xlrd.XL_CELL_TEXT:
                row.append(c.value)
            elif c.ctype == xlrd.XL_CELL_DATE:
                # serials are the library's day numbers from 1 March 1900 (the
                # worksheet counts a 29 February 1900)
                s = c.value
                row.append(('date', s + 1 if s < 61 else s))
            else:
                row.append(float(c.value))
        rows.append(row)
    names, cols, enc = sheet([[x[1] if isinstance(x, tuple) else x for x in r] for r in rows])
    return names, cols, enc


def read_csv(path):
    import csv
    import io
    data = open(path, 'rb').read().decode('latin-1')
    rows = list(csv.reader(io.StringIO(data, newline='')))
    names = rows[0] if rows else []
    cols = [[(r[j].encode('latin-1') if r[j] != '' else None) if j < len(r) else None for r in rows[1:]]
            for j in range(len(names))]
    return names, [[text_date(x) for x in c] for c in cols], 'text'


def text_date(x):
    """A date of the text writer (month/day/year) as a day number; any other
    text as it is."""
    if x and x.count(b'/') == 2:
        try:
            m, d, y = (int(p) for p in x.split(b'/'))
            return float((datetime.date(y, m, d) - gen.EPOCH).days)
        except ValueError:
            pass
    return x


def read_mat5(path):
    """A version 5 file holds a dataset object, which scipy opens but does
    not decode: the file opening is what is checked."""
    import scipy.io
    scipy.io.loadmat(path)
    return None


def read_mat(path):
    """A version 4 file holds one matrix of the numeric variables, a
    column each."""
    import scipy.io
    m = scipy.io.loadmat(path)
    if list(m) == ['data'] or len(m) == 1:
        a = next(iter(m.values()))
        return (['col%d' % (j + 1) for j in range(a.shape[1])],
                [[None if math.isnan(x) else float(x) for x in a[:, j].tolist()] for j in range(a.shape[1])], 'mat')
    names = [k for k in m if not k.startswith('__')]
    cols = []
    for k in names:
        a = m[k]
        if a.dtype.kind in 'fiu':
            cols.append([None if math.isnan(x) else float(x) for x in a.ravel(order='F').tolist()])
        else:
            cols.append([None for _ in range(a.size)])
    return names, cols, 'mat'


def read_dbf(path):
    import dbfread
    t = dbfread.DBF(path, raw=True, load=True)
    names = list(t.field_names)
    cols = [[] for _ in names]
    for rec in t.records:
        for j, n in enumerate(names):
            x = rec[n]
            if isinstance(x, bytes):
                x = x.strip(b' ') if t.fields[j].type in 'NF' else x.rstrip(b' ')
                if t.fields[j].type == 'D' and len(x) == 8 and x.isdigit():
                    try:
                        x = float((datetime.date(int(x[:4]), int(x[4:6]), int(x[6:])) - gen.EPOCH).days)
                    except ValueError:
                        pass
            cols[j].append(x)
    return names, cols, 'text'


def read_sqlite(path):
    db = sqlite3.connect(path)
    db.text_factory = bytes
    tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type='table'")]
    if not tables:
        return [], [], 'utf-8'
    cur = db.execute('SELECT * FROM "%s"' % tables[0].decode().replace('"', '""'))
    names = [d[0] for d in cur.description]
    rows = cur.fetchall()
    db.close()
    # SQLite keeps a real of no fraction as an integer: -0 comes back as 0
    cols = [[r[j] if not isinstance(r[j], (int, float)) else float(r[j]) for r in rows] for j in range(len(names))]
    return names, cols, 'utf-8'


OUTSIDE = {22: read_pspp, 13: read_pspp, 14: read_stata, 12: lambda p: read_sas(p, 'xport'),
           38: lambda p: read_sas(p, 'sas7bdat'), 54: read_xlsx, 48: read_xls, 7: read_xls, 18: read_csv,
           29: read_mat, 56: read_mat5, 2: read_dbf, 44: read_sqlite}
# Files whose reader guesses whether the first row holds names.
GUESSED = {18, 54, 48, 7}
# Files whose values are texts, compared as texts of the number.
TEXTUAL = {13, 18, 2}


# Outside readers that decode the file's text and print numbers under their
# formats: strings are compared as their UTF-8 decoding (a byte that is not
# UTF-8 is shown as '?' or U+FFFD), numbers by being missing or not.
LOOSE = {22, 13}
# Formats whose names are upper case.
UPPER = {12, 13, 2, 38}
# and lower case (the Stata writer's names unless case is kept)
LOWER = {14}
# Formats whose strings are padded with blanks to their width: trailing
# blanks do not come back.
PADDED = {22, 13, 12, 38, 2, 29, 56}


def cp1252_bytes(err):
    """A decoding error handler: bytes that are not UTF-8 as Windows-1252
    (Latin-1 for its five unassigned bytes)."""
    bad = err.object[err.start:err.end]
    return ''.join(chr(c) if c in (0x81, 0x8d, 0x8f, 0x90, 0x9d) else bytes([c]).decode('cp1252') for c in bad), err.end


codecs.register_error('wfuzz-cp1252', cp1252_bytes)


def as_text(b):
    """Bytes as the writers take them: UTF-8 sequences as they are, other
    bytes as Windows-1252."""
    return b.decode('utf-8', 'wfuzz-cp1252')


def norm(b):
    if not isinstance(b, bytes):
        b = repr(b).encode()
    t = b.decode('utf-8', 'replace').replace('\ufffd', '?').replace('\r\n', '\n').replace('\r', '\n')
    return t.rstrip(' ')


def bits(x):
    return struct.unpack('<Q', struct.pack('<d', x))[0]


def same_number(want, got, textual):
    if want is None:
        return got is None or isinstance(got, bytes) and not got.strip()
    if got is None:
        return False
    if isinstance(got, tuple):
        return False
    if isinstance(got, bytes):
        if not got.strip():
            return want is None
        try:
            got = float(got.strip())
        except ValueError:
            return False
    if textual:
        return got == want or (math.isnan(got) and math.isnan(want))
    return bits(got) == bits(want)


def is_rename(m):
    return 'original name' in m or 'name' in m.lower() and ('changed' in m or 'written there as' in m)


def mentions(messages, names, renames=False):
    """True when a warning names one of the names (as the library writes
    them: [name], "name" or the bare word); a warning that a name was
    changed counts only for the name itself."""
    for m in messages:
        if is_rename(m) != renames:
            continue
        if not renames and ('label of variable' in m or 'value label' in m.lower()):
            continue  # a label cut says nothing of the values
        if not renames and 'variable' not in m.lower():
            return True  # a note on the whole file (characters written as '?')
        low = m.lower()
        for n in names:
            if n and n.lower() in low:
                return True
    return False


def compare(tab, code, reader, got, messages, findings):
    names, cols, enc = got[:3]
    shift = got[3] if len(got) > 3 else 0  # a reader that gives the file's own day numbers
    nrows = len(tab['rows'])
    said_all = [m for m in messages if 'warn' in m.lower()]
    # match output columns to the table's variables: a variable a warning
    # says was skipped or dropped has no column
    variables = list(enumerate(tab['vars']))
    if len(names) != len(variables):
        left_out = [m for m in messages if 'skip' in m.lower() or 'drop' in m.lower() or 'left out' in m.lower()]
        kept = [(j, v) for j, v in variables if not any('[%s]' % v['name'] in m for m in left_out)]
        if len(kept) == len(names):
            variables = kept
        else:
            findings.append({'kind': 'columns', 'reader': reader, 'said': bool(said_all),
                             'detail': 'wrote %d variables of %d' % (len(names), len(tab['vars']))})
            return
    for k, (j, v) in enumerate(variables):
        col = cols[k]
        if reader == 'ours' and code in GUESSED and len(col) == nrows + 1:
            # the reader takes the name row for a record when nothing tells
            # the names from the values (no records, or strings only)
            findings.append({'kind': 'header-guess', 'reader': reader, 'said': True})
            cols = [c[1:] for c in cols]
            col = cols[k]
        if len(col) != nrows and not (code in (29, 56) and v['kind'] == 'str'):
            findings.append({'kind': 'rows', 'reader': reader, 'var': v['name'], 'said': bool(said_all),
                             'detail': '%d records of %d' % (len(col), nrows)})
            return
        if code == 29 and reader == 'outside':
            pass  # a matrix has no names of columns
        elif code in (54, 48, 7) and names[k].lower() == v['name'].lower():
            pass  # worksheet headings are in proper case unless case is kept
        elif names[k] != v['name'] and not (code in UPPER and names[k] == v['name'].upper()) and \
                not (code in LOWER and names[k] == v['name'].lower()):
            said = mentions(messages, [v['name'], names[k]], True)
            # characters made legal (a letter put in front) are not said, by design
            repair = len(names[k]) in (len(v['name']), len(v['name']) + 1) and not said
            findings.append({'kind': 'name-repair' if repair else 'name', 'reader': reader, 'var': v['name'],
                             'out': names[k], 'said': said or repair})
        if code in (29, 56) and v['kind'] == 'str':
            continue
        want_col = [row[j] for row in tab['rows']]
        bad = []
        loose = reader == 'outside' and code in LOOSE
        for i, (w, g) in enumerate(zip(want_col, col)):
            if isinstance(g, tuple) and g[0] == 'beyond the tool':
                continue
            if v['kind'] == 'str' and not isinstance(g, (bytes, type(None))):
                g = repr(g).encode()  # a reader that took the text for a number
            if v['kind'] == 'str':
                if g == b'':
                    g = None
                if isinstance(g, bytes) and g != w and (norm(g) == norm(w) or g.decode('utf-8', 'replace') ==
                                                        as_text(w)):
                    ok = True  # bytes that are not UTF-8 came back as '?' or recoded as Windows-1252
                elif loose and g is not None:
                    ok = norm(g) == norm(w)
                elif code in PADDED:
                    # pandas strips every trailing blank of a SAS text
                    strip = b' \t\r\n' if reader == 'outside' and code in (12, 38) else b' '
                    ok = (g or b'').rstrip(strip) == w.rstrip(strip)
                elif reader == 'ours' and code in (18,):
                    # the text reader drops the blanks around a field
                    ok = (g or b'') == w.strip(b' ') or as_text(w).strip(' ').encode() == (g or b'')
                else:
                    ok = (g is None and w == b'') or g == w
            elif loose:
                # pspp prints numbers under their formats: missing or not is checked
                ok = (w is None) == (g is None or g.strip() == b'')
            else:
                if code == 44 and w == 0.0 and g == 0.0:
                    g = w
                if v['kind'] == 'date' and isinstance(g, float) and shift:
                    g = g + shift
                ok = same_number(w, g, code in TEXTUAL or enc == 'text')
            if not ok:
                bad.append(i)
        if bad:
            i = bad[0]
            w, g = want_col[i], col[i]
            findings.append({'kind': v['kind'], 'reader': reader, 'var': v['name'], 'n': len(bad),
                             'said': mentions(messages, [v['name'], names[k]]),
                             'want': shorten(w), 'got': shorten(g), 'row': i})


def shorten(x):
    if isinstance(x, bytes):
        return repr(x[:60]) + ('...(%d)' % len(x) if len(x) > 60 else '')
    if isinstance(x, float):
        return repr(x)
    return repr(x)[:80]


def one(dcvconv, seed, keep_dir=None):
    tab = gen.table(seed)
    lib = Lib(dcvconv)
    work = keep_dir or tempfile.mkdtemp(prefix='wfuzz-')
    os.makedirs(work, exist_ok=True)
    report = {'seed': seed, 'nvars': len(tab['vars']), 'nrows': len(tab['rows']), 'formats': {}}
    try:
        for code, fmt in FORMATS.items():
            path = os.path.join(work, 'out%d%s' % (code, SUFFIX[code]))
            findings = []
            error, messages = lib.write(tab, code, path)
            renames = [m for m in messages if is_rename(m)]
            entry = {'error': error, 'messages': [m for m in messages if not is_rename(m)][:60] + renames[:3],
                     'renames': len(renames), 'findings': findings}
            report['formats'][fmt] = entry
            if error:
                if os.path.exists(path):
                    findings.append({'kind': 'half-written', 'detail': error})
                continue
            readers = [('outside', OUTSIDE[code])]
            if code != 44:  # our reader of a database needs its driver folder: the outside reader is enough
                readers.append(('ours', lambda p: read_ours(dcvconv, code, p)))
            for reader, fn in readers:
                try:
                    got = fn(path)
                except Exception as e:  # noqa: BLE001 - a reader's refusal is a finding
                    findings.append({'kind': 'unreadable', 'reader': reader, 'detail': str(e)[:300]})
                    continue
                if got is None:
                    continue
                try:
                    compare(tab, code, reader, got, messages, findings)
                except Exception as e:  # noqa: BLE001 - a fault of this program, kept apart
                    findings.append({'kind': 'runner', 'reader': reader, 'detail': repr(e)[:300]})
    finally:
        if not keep_dir:
            shutil.rmtree(work, True)
    return report


def main():
    dcvconv = os.path.abspath(sys.argv[1])
    out = os.path.abspath(sys.argv[2])
    if len(sys.argv) > 3 and sys.argv[3] == '--one':
        seed = int(sys.argv[4])
        print(json.dumps(one(dcvconv, seed, os.path.join(out, 'seed-%d' % seed)), indent=1))
        return
    if len(sys.argv) > 3 and sys.argv[3] == '--batch':
        # the files of each table, made and removed under OUT
        tempfile.tempdir = os.path.join(out, 'work')
        os.makedirs(tempfile.tempdir, exist_ok=True)
        for s in sys.argv[4:]:
            print(json.dumps(one(dcvconv, int(s))), flush=True)
        return
    tables = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    first = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    os.makedirs(out, exist_ok=True)
    seeds = list(range(first, first + tables))
    batches = [seeds[k:k + 10] for k in range(0, len(seeds), 10)]
    results = open(os.path.join(out, 'findings.jsonl'), 'w')
    import concurrent.futures

    def run_batch(batch):
        done = []
        todo = list(batch)
        while todo:
            p = subprocess.run([sys.executable, __file__, dcvconv, out, '--batch'] + [str(s) for s in todo],
                               capture_output=True, timeout=3600)
            got = [json.loads(l) for l in p.stdout.decode().splitlines() if l.startswith('{')]
            done += got
            todo = todo[len(got):]
            if todo and p.returncode != 0:
                done.append({'seed': todo[0], 'crash': p.returncode, 'stderr': p.stderr.decode('utf-8', 'replace')[-2000:]})
                todo = todo[1:]
        return done

    # Results are kept as batches end (a slow table holds up no other), so
    # that a run stopped early keeps what it found.
    with concurrent.futures.ThreadPoolExecutor(jobs) as ex:
        for future in concurrent.futures.as_completed([ex.submit(run_batch, b) for b in batches]):
            for r in future.result():
                results.write(json.dumps(r) + '\n')
                results.flush()
    results.close()
    summarize(out)


def summarize(out):
    counts = {}
    crashes = []
    for line in open(os.path.join(out, 'findings.jsonl')):
        r = json.loads(line)
        if 'crash' in r:
            crashes.append(r['seed'])
            continue
        for fmt, e in r['formats'].items():
            key = (fmt, 'error' if e['error'] else 'written', '', '')
            c = counts.setdefault(key, [0, []])
            c[0] += 1
            for f in e['findings']:
                key = (fmt, f['kind'], f.get('reader', ''), 'said' if f.get('said') else 'SILENT')
                c = counts.setdefault(key, [0, []])
                c[0] += 1
                if len(c[1]) < 5:
                    c[1].append(r['seed'])
    with open(os.path.join(out, 'summary'), 'w') as f:
        f.write('crashes: %s\n' % crashes)
        for key in sorted(counts):
            f.write('%-10s %-13s %-8s %-7s %6d  seeds %s\n' % (key + (counts[key][0], counts[key][1])))
    print(open(os.path.join(out, 'summary')).read())


if __name__ == '__main__':
    main()
