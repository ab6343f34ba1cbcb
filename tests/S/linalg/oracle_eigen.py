#!/usr/bin/python3
"""Independent values behind eigen.S, solve.S, det.S, norm.S and schur.S
(NumPy as a black box; printed to 15 significant digits and typed into the
transcripts, which compare with a tolerance and print TRUE; the small exact
values there are worked by hand).

    /usr/bin/python3 oracle_eigen.py"""
import numpy as np

np.set_printoptions(precision=15)


def show(label, v):
    print(label, np.array2string(np.asarray(v), precision=15, separator=", "))


# eigen.S -----------------------------------------------------------------
a = np.array([[4, 1, 2], [1, 3, 0], [2, 0, 5]], float)
w, z = np.linalg.eigh(a)
show("eigen a values (decreasing)", w[::-1])
show("eigen a |vectors| (columns, decreasing values)", np.abs(z[:, ::-1]).T)
g = np.array([[1, -2, 0], [2, 1, 0], [0, 0, 3]], float)       # g[i, j], rows
show("eigen g values", np.linalg.eigvals(g))
h = np.array([[2, -1j, 0], [1j, 3, 1 + 1j], [0, 1 - 1j, 1]])  # Hermitian
show("eigen h values (decreasing)", np.linalg.eigvalsh(h)[::-1])
c = np.array([[1, 2j], [1 + 1j, 3]])
wc = np.linalg.eigvals(c)
show("eigen c values (by decreasing modulus)", wc[np.argsort(-np.abs(wc), kind="stable")])

# solve.S -----------------------------------------------------------------
s = np.array([[4, 3, 1], [2, 5, 1], [1, 2, 6]], float)
show("solve s b", np.linalg.solve(s, [1, 2, 3]))
show("solve s inverse (columns)", np.linalg.inv(s).T)
x = np.array([[1, 1], [1, 2], [1, 3]], float)
show("lstsq x y", np.linalg.lstsq(x, [1, 2, 2], rcond=None)[0])
show("pinv x (columns)", np.linalg.pinv(x).T)
xc = np.array([[1, 1j], [0, 1], [1, 0]])
show("pinv xc (columns)", np.linalg.pinv(xc).T)

# det.S -------------------------------------------------------------------
d = np.array([[2, 1, 3], [0, -1, 4], [5, 2, 1]], float)
print("det d", repr(np.linalg.det(d)))
print("det 2x2 block", np.linalg.det(np.array([[0, 3], [3, 0.0]])))
print("det h", np.linalg.det(h).real)
print("log det 2*I(200)", repr(200 * np.log(2)))

# norm.S ------------------------------------------------------------------
y = np.array([[1, 3, 5], [-2, -4, -6]], float)
print("norm 2 y", repr(np.linalg.norm(y, 2)))
print("norm F y", repr(np.linalg.norm(y, "fro")))
sy = np.array([[4, 1, 2], [1, 3, 0], [2, 0, 5]], float)
print("rcond sym 1-norm", repr(1 / (np.linalg.norm(sy, 1) * np.linalg.norm(np.linalg.inv(sy), 1))))
import scipy.linalg as sl
q, r, p = sl.qr(s, pivoting=True)
print("rcond qr R 1-norm", repr(1 / (np.linalg.norm(r, 1) * np.linalg.norm(np.linalg.inv(r), 1))))
print("rcond qr R inf-norm", repr(1 / (np.linalg.norm(r, np.inf) * np.linalg.norm(np.linalg.inv(r), np.inf))))

# schur.S -----------------------------------------------------------------
t = np.array([[1, 3, 2], [2, -1, 0], [0, 1, 4]], float)
show("schur t values (sorted)", np.sort(np.linalg.eigvals(t).real))

# solve.S: the basic solution of a 2-by-3 system puts 0 at the column that
# comes last in the pivot order of QR with column pivoting.
q, r, p = sl.qr(np.array([[1, 3, 5], [2, 4, 6.0]]), pivoting=True)
print("pivot order of the 2-by-3 system", p + 1)

# solve.S: triangular and symmetric systems.
u = np.array([[2, 1, 3], [0, 4, 1], [0, 0, 5]], float)
show("solve u b", np.linalg.solve(u, [1, 2, 3]))
show("inverse u (rows)", np.linalg.inv(u))
show("solve a b (a of eigen.S)", np.linalg.solve(a, [1, 2, 3]))
