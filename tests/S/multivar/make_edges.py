# Expected values for edges.S: convex hull vertices from SciPy's ConvexHull
# (used as a black box), in the S test's 1-based numbering.
import numpy as np
from scipy.spatial import ConvexHull

def hull(x, y):
    v = ConvexHull(np.column_stack([x, y])).vertices
    return sorted(int(i) + 1 for i in v)

k = np.arange(1, 10**6 + 1, dtype=np.float64)
x = np.mod(k * 7919, 1000003)
y = np.mod(k * k, 999983)
print("grid of 10^6:", hull(x, y))
# 10^5 points on y = 2x + 1 and one point off the line at the end
n = 10**5
xs = np.arange(1, n + 1, dtype=np.float64)
print("line and one:", hull(np.append(xs, 5.0), np.append(2 * xs + 1, 0.0)))
# The smallest ellipse around 7 points by Khachiyan's algorithm (an
# independent method), as its centre and the matrix E of (x - c)' E^-1 (x - c) <= 1.
P = np.array([[0, 0], [3, 0.5], [1, 2], [2.5, 2.5], [0.5, 1.2], [1.5, 1], [-0.5, 1.5]])
Q = np.column_stack([P, np.ones(len(P))]).T
u = np.ones(len(P)) / len(P)
for it in range(200000):
    M = np.einsum('ij,ji->i', Q.T @ np.linalg.inv(Q @ np.diag(u) @ Q.T), Q)
    j = np.argmax(M)
    step = (M[j] - 3) / (3 * (M[j] - 1))
    nu = (1 - step) * u
    nu[j] += step
    if np.linalg.norm(nu - u) < 1e-14:
        u = nu
        break
    u = nu
c = P.T @ u
print("ellipse centre:", c.tolist())
print("ellipse matrix:", (2 * (P.T @ np.diag(u) @ P - np.outer(c, c))).ravel().tolist())
# 1000 points on y = 3x + 2 (x from 0 to 1) with point 500 raised by 3t
x = np.linspace(0, 1, 1000)
for t in [1e-3, 1e-6]:
    y = 3 * x + 2
    y[499] += 3 * t
    print("raised by", t, ":", hull(x, y))
