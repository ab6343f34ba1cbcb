# Expected values of scales.S: model 4 (Ward's method) on one column at
# unit scale and times 1e15, by the closed form of make_edges.py (SciPy's
# Ward linkage for the merge order, the increments
#   n p (log(W_new + eta) - log(W_old + eta)) - 2 p (log(p n_union) + 1.5)
# in double precision, eta = 1e-6) and SciPy's single and complete linkage
# on the same data for codes 11 and 10.
import contextlib, importlib.util, io, os
import numpy as np
from scipy.cluster.hierarchy import linkage
here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("make_edges", os.path.join(here, "make_edges.py"))
edges = importlib.util.module_from_spec(spec)
with contextlib.redirect_stdout(io.StringIO()):  # (it prints its own values)
    spec.loader.exec_module(edges)
base = [1, 2, 5, 5.1, 9]
for s in (1, 1e15):
    x = [v * s for v in base]
    order, crit = edges.model4(x)
    print("scale", s, "ward pairs", order, "crit", [repr(float(c)) for c in crit])
    for method in ("single", "complete"):
        Z = linkage(np.array(x).reshape(-1, 1), method=method)
        print(method, [sorted((min(edges.members_at(Z, 5, int(a))), min(edges.members_at(Z, 5, int(b)))))
                       for a, b, _, _ in Z])
