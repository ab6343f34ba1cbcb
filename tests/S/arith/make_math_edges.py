#!/usr/bin/python3
"""Expected values of math_edges.S: mpmath at 40 digits, rounded to the nearest
double.  Run it to print the table the transcript compares against."""
import mpmath as m

m.mp.dps = 40
cases = [
    ("acosh", 1 + 2.0**-40, m.acosh), ("acosh", 1.0000001, m.acosh), ("acosh", 2.0, m.acosh),
    ("acosh", 1e300, m.acosh), ("asinh", 0.25080550252461437, m.asinh),
    ("asinh", 0.24572647236146092, m.asinh), ("asinh", -1e-300, m.asinh),
    ("atanh", 0.24352304914593698, m.atanh), ("atanh", 0.4110024408072233, m.atanh),
    ("atanh", -0.9999999999, m.atanh), ("sinh", 710.0, m.sinh), ("sinh", -710.4, m.sinh),
    ("cosh", 710.4, m.cosh), ("cosh", -709.9, m.cosh),
] + [("gamma", x, m.gamma) for x in (171.5, -170.5, 1e-300, 1e-10, -0.5, 3.7)]
for name, x, f in cases:
    print(f"{name}({x!r}) = {float(f(m.mpf(x)))!r}")
print("log2(3) =", repr(float(m.log(3, 2))), "; pi/log(2) =", repr(float(m.pi / m.log(2))))
