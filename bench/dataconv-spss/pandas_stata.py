#!/usr/bin/python3
# pandas side of the dataconv-spss benchmark (bench/common/peer.py): the
# Stata file named by argument 1 read with read_stata ("read.dta"), and
# what it read written with to_stata (format 114) to the path of argument 2
# ("write.dta"; the frame read once, at the first job that needs it).
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

import pandas as pd

args = peer.argv()
src, dst = args[0], args[1]
frame = []


def write():
    if not frame:
        frame.append(pd.read_stata(src))
    frame[0].to_stata(dst, write_index=False, version=114)


peer.serve({"read.dta": lambda: pd.read_stata(src), "write.dta": write}, 3, args[2:])
