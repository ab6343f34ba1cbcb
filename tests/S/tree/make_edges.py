# Closed-form values of edges.S (run with /usr/bin/python3).
import math
# pure leaves of 3; a class proportion of 0 counts as 1/(10*3)
print("prune test deviances", round(-2 * math.log(1 / 30), 6), round(-4 * math.log(0.5), 6))
# shrinking at alpha = 0.5: sigma^2 = root deviance / (n - 1), g = root deviance
droot = -2 * 6 * math.log(0.5)
sigma2 = droot / 5
theta = 1 - sigma2 / droot * (1 / 0.5 - 1)
pl = [theta * 1 + (1 - theta) * 0.5, theta * 0 + (1 - theta) * 0.5]
v = theta / 3 + (1 - theta) / 6
print("theta", theta, "size", round(2 * v * 3, 6),
      "test deviance", round(-2 * math.log(pl[0]) - 2 * math.log(pl[1]), 6))
