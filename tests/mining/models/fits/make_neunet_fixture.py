# Writes neunet_forward.txt: outputs of a NumPy forward pass of two layered
# networks with fixed weights (weight k = 0.1 * ((7k) mod 11 - 5), in the
# order: each hidden neuron, then each output neuron, its inputs in id
# order and the bias last).  Inputs are scaled from their data range onto
# (-1, 1); hidden units are logistic; a continuous output maps (0, 1) back
# onto the response's data range; a classification network's outputs are a
# softmax with the implied last class (1 added to the denominator).
import numpy as np

def weights(n):
    return np.array([0.1 * ((7 * k) % 11 - 5) for k in range(n)])

def layer(x, W):  # W: one row per unit, inputs then bias
    return W[:, :-1] @ x + W[:, -1]

out = []
# Regression: inputs x1 in (0, 10), x2 in (-3, 1); 3 hidden; y in (-2, 6).
w = weights(3 * 3 + 4)
W1, W2 = w[:9].reshape(3, 3), w[9:].reshape(1, 4)
rows = [(2.5, -1.0), (9.0, 0.5), (0.0, -3.0), (5.5, 0.9)]
out.append("regression %d" % len(rows))
for x1, x2 in rows:
    s = np.array([-1 + 2 * (x1 - 0) / 10, -1 + 2 * (x2 + 3) / 4])
    h = 1 / (1 + np.exp(-layer(s, W1)))
    o = 1 / (1 + np.exp(-layer(h, W2)))
    out.append("%.17g %.17g %.17g" % (x1, x2, -2 + 8 * o[0]))
# Classification: x in (-1, 3) and a factor of 3 levels (indicators); 3
# hidden; 4 response levels (3 outputs).
w = weights(3 * 5 + 3 * 4)
W1, W2 = w[:15].reshape(3, 5), w[15:].reshape(3, 4)
rows = [(0.5, 0), (2.0, 1), (-1.0, 2), (3.0, 0)]
out.append("classification %d" % len(rows))
for x, lev in rows:
    ind = np.zeros(3)
    ind[lev] = 1
    s = np.concatenate([[-1 + 2 * (x + 1) / 4], ind])
    h = 1 / (1 + np.exp(-layer(s, W1)))
    z = np.exp(np.clip(layer(h, W2), -15, 15))
    o = z / (1 + z.sum())
    out.append(" ".join("%.17g" % v for v in [x, lev] + list(o)))
open("neunet_forward.txt", "w").write("\n".join(out) + "\n")
