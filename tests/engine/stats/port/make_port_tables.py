# Fixtures for the triangle kernels: a random packed lower triangle L (a
# well-conditioned diagonal), a packed symmetric S and a vector y, with
# the results NumPy computes for L^-1 y, L'^-1 y, L'y, L y, L L', L'L,
# L^-1 and S y.  Writes port_tables.h.
import numpy as np

rng = np.random.default_rng(35)
n = 5
L = np.tril(rng.uniform(-1, 1, (n, n)))
L[np.diag_indices(n)] = rng.uniform(1, 2, n)
S = rng.uniform(-1, 1, (n, n))
S = S + S.T
y = rng.uniform(-1, 1, n)


def packed(m):
    return [m[i, j] for i in range(n) for j in range(i + 1)]


out = {
    "L": packed(L), "S": packed(S), "Y": list(y),
    "LINV_Y": list(np.linalg.solve(L, y)), "LTINV_Y": list(np.linalg.solve(L.T, y)),
    "LT_Y": list(L.T @ y), "L_Y": list(L @ y), "LLT": packed(L @ L.T), "LTL": packed(L.T @ L),
    "LINV": packed(np.linalg.inv(L)), "S_Y": list(S @ y),
}
with open("port_tables.h", "w") as f:
    f.write("// Made by make_port_tables.py (NumPy); do not edit.\n#pragma once\nnamespace port_tables {\n")
    f.write("constexpr long kN = %d;\n" % n)
    for k, v in out.items():
        f.write("constexpr double %s[] = {%s};\n" % (k, ", ".join(repr(float(x)) for x in v)))
    f.write("}  // namespace port_tables\n")
