#!/usr/bin/python3
# pandas side of the dataconv-read benchmark (bench/common/peer.py): the
# delimited file named by argument 1 read with read_csv ("read"), and read
# and filtered as the library's WHERE filter does, c0 > 0 and c8 starting
# with "alpha" in any case ("read.where").
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import peer

import pandas as pd

args = peer.argv()
path = args[0]


def where():
    d = pd.read_csv(path)
    return d[(d["c0"] > 0) & d["c8"].str.lower().str.startswith("alpha")]


peer.serve({"read": lambda: pd.read_csv(path), "read.where": where}, 3, args[1:])
