#!/usr/bin/python3
"""Writes xy.txt, km.txt and fa.txt (the data of S/sf2_lowess_kmeans.S and
the factor-analysis check) into the current folder."""
import numpy as np
rng = np.random.default_rng(7)
x = np.round(np.sort(rng.uniform(0, 10, 40)), 3)
y = np.round(np.sin(x) + rng.normal(0, 0.3, 40), 3)
np.savetxt('xy.txt', np.c_[x, y], fmt='%.3f')
X = np.round(rng.normal(0, 1, (30, 3)) @ np.array([[1, 0.5, 0.2], [0, 1, 0.3], [0, 0, 1]])
             + np.repeat([[0, 0, 0], [4, 4, 4], [0, 6, -3]], 10, axis=0), 3)
np.savetxt('km.txt', X, fmt='%.3f')
L = np.array([[0.9, 0], [0.8, 0.2], [0.7, 0.3], [0.1, 0.8], [0.2, 0.7], [0, 0.9]])
F = rng.normal(0, 1, (300, 2))
E = rng.normal(0, 1, (300, 6)) * np.sqrt(1 - (L**2).sum(1))
np.savetxt('fa.txt', np.round(F @ L.T + E, 4), fmt='%.4f')
