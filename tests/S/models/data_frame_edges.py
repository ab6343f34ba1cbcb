#!/usr/bin/python3
# The matrices and the complete rows of data_frame_edges.S, with pandas as
# an independent reader of the same tables.
import numpy as np
import pandas as pd

mixed = pd.DataFrame({"a": [1, 2, 3], "f": pd.Categorical(["u", "v", "u"]), "s": ["p", "q", "r"]},
                     index=["1", "2", "3"])
print(mixed.astype(str).to_numpy())            # factor as its level texts, all character
print(pd.DataFrame({"a": [1.5, 2], "b": [True, False]}).astype(float).to_numpy())
na = pd.DataFrame({"a": [1, np.nan, 3], "b": [4, 5, np.nan], "f": ["u", "v", "w"]},
                  index=["1", "2", "3"]).dropna()
print(list(na.index), list(na["a"]), list(na["f"]))
m = pd.DataFrame([[1, 4], [np.nan, 5], [3, 6]]).dropna()
print(m.to_numpy())
print(list(pd.DataFrame({"y": [1, 2, np.nan, 4], "x": [1, 2, 3, 4]}, index=["1", "2", "3", "4"]).dropna().index))
print(np.resize([1, 2], 6))                     # recycling of a length that divides
d = pd.DataFrame({"a": [1, 2, 3], "b": ["x", "y", "z"]})
print(d.shape, d[["a"]].shape, pd.DataFrame().shape,
      pd.DataFrame({"a": [1, np.nan, 3], "b": [4, 5, 6]}).dropna().shape)
