#!/usr/bin/python3
"""Reference values for search_edges.S, from SciPy used as a black box.

Prints each value the transcript compares with, to 17 digits:

    /usr/bin/python3 tests/S/optim/search_edges_oracle.py

and shows what SciPy itself says of the inputs the transcript refuses.
"""
import warnings

import numpy as np
from scipy import integrate, optimize

# Roots the searches reach when maxiter does not stop them.
print("cube root of 2:", repr(optimize.brentq(lambda x: x**3 - 2, 0, 3, xtol=1e-15)))
print("root of cos on [0, 2]:", repr(optimize.brentq(np.cos, 0, 2, xtol=1e-15)))
# A minimum found on an interval given with lower above upper by name.
r = optimize.minimize_scalar(lambda x: (x - 2) ** 2, bounds=(0, 5), method="bounded")
print("minimum of (x - 2)^2 on [0, 5]:", repr(r.x))
try:
    optimize.minimize_scalar(lambda x: (x - 2) ** 2, bounds=(5, 0), method="bounded")
except ValueError as e:
    print("bounds (5, 0):", e)
# Integrals that the tolerance checks must still let through.
print("int_0^1 x^-1/2:", repr(integrate.quad(lambda x: x**-0.5, 0, 1)[0]))
print("int_0^inf e^-x x^-1/2:", repr(integrate.quad(lambda x: np.exp(-x) * x**-0.5, 0, np.inf)[0]))
print("int_0^1 x^2 at epsrel 1e-10:", repr(integrate.quad(lambda x: x**2, 0, 1, epsabs=0, epsrel=1e-10)[0]))
# No tolerance that can be met: QUADPACK's own input check refuses it.
for epsabs, epsrel in [(0, 0), (-1, -1), (0, 1e-300)]:
    try:
        integrate.quad(lambda x: x**2, 0, 1, epsabs=epsabs, epsrel=epsrel)
        print(epsabs, epsrel, "accepted")
    except ValueError as e:
        print(epsabs, epsrel, "refused:", e)
# With a positive absolute tolerance the request stands and the roundoff
# test ends it (the transcript's default abs.tol equals rel.tol).
with warnings.catch_warnings(record=True) as w:
    warnings.simplefilter("always")
    integrate.quad(lambda x: x**2, 0, 1, epsabs=1e-300, epsrel=1e-300)
    print("epsabs = epsrel = 1e-300:", [str(x.message).split(".")[0] for x in w])
