# Expected values of mahalanobis.S: SciPy's mahalanobis distance (black
# box), squared; rows with a missing value are left out (NA).  The
# singular covariance is measured through NumPy's pseudo-inverse.
import numpy as np
from scipy.spatial.distance import mahalanobis as md

X = np.array([[1.0, 2.0], [2.5, -1.0], [0.0, 0.0], [4.0, 3.0]])
c = np.array([1.0, 0.5])
S = np.array([[2.0, 0.6], [0.6, 1.0]])
print("full:", [repr(md(r, c, np.linalg.inv(S)) ** 2) for r in X])
Ssing = np.array([[1.0, 2.0], [2.0, 4.0]])
P = np.linalg.pinv(Ssing)
print("pinv:", P.tolist())
print("singular via pinv:", [repr(md(r, c, P) ** 2) for r in X])
