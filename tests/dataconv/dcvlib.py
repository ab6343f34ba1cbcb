"""Conversions run in-process through libdataconv.so (found beside the
dcvconv driver), with the message callback installed, so that a test sees
the warnings a conversion gives as well as its result."""
import ctypes
import os

INFO_FN = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_int64)


def load(dcvconv):
    lib = ctypes.CDLL(os.path.join(os.path.dirname(os.path.abspath(dcvconv)), 'libdataconv.so'))
    lib.DCV_GetErrorMsg.restype = ctypes.c_char_p
    lib.DCV_OpenInputFile.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
    lib.DCV_OpenOutFile.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_char_p]
    lib.DCV_SetInfoCallback.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_uint64), ctypes.c_int,
                                        ctypes.c_int64, INFO_FN]
    return lib


def convert(lib, in_code, in_path, out_code, out_path):
    """Moves every record; answers (records moved or -1, messages, error text)."""
    messages = []
    keep = INFO_FN(lambda level, text, _n, _user: messages.append(text.decode('utf-8', 'replace')))
    h = lib.DCV_OpenEnvironment()
    words = (ctypes.c_uint64 * 2)(0, 0xFFFFFFFF)
    lib.DCV_SetInfoCallback(h, 1, words, 0, 0, keep)
    error = ''
    moved = -1
    if lib.DCV_OpenInputFile(h, in_code, in_path.encode()) < 0 or lib.DCV_ReadDict(h) < 0 \
            or lib.DCV_OpenOutFile(h, out_code, out_path.encode()) < 0:
        error = lib.DCV_GetErrorMsg(h).decode('utf-8', 'replace')
    else:
        moved = lib.DCV_TransferAllRecords(h)
        if moved < 0:
            error = lib.DCV_GetErrorMsg(h).decode('utf-8', 'replace')
    if lib.DCV_CloseFiles(h) != 0 and not error:
        error = lib.DCV_GetErrorMsg(h).decode('utf-8', 'replace')
        moved = -1
    lib.DCV_CloseEnvironment(h)
    return moved, messages, error


def records(dcvconv, code, path, *options):
    """dcvconv's dictionary names and records of a file: (names, rows of
    (missing, text))."""
    import subprocess
    out = subprocess.run([dcvconv, *options, str(code), path], capture_output=True).stdout.decode('utf-8', 'replace')
    lines = out.split('\n')[:-1] if out.endswith('\n') else out.split('\n')
    names = [l.split('\t')[2] for l in lines if l.startswith('dict')]
    rows = []
    for l in lines:
        if l.startswith('rec'):
            row = []
            for c in l.split('\t')[1:]:
                m, text = c.split(':', 1)
                row.append((int(m), text.replace('\\n', '\n').replace('\\t', '\t').replace('\\\\', '\\')))
            rows.append(row)
    return names, rows, lines
