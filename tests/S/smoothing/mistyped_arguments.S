# approx given arguments of the wrong kind: the error names the call typed.
approx(list(1, 2), 1:2)
approx(1:3, quote(y))
approx(1:3, 1:3, method = list("linear"))
approx(1:3, 1:3, rule = 1:3)
approx(1:3, 1:3, f = NA)
approx(1:3, c(10, 20, 30), xout = 2.5)
