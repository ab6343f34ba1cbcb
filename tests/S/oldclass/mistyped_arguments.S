# A class name that is no text, and a generic called without the argument
# it dispatches on, are reported against the call typed.
inherits(1, sum)
inherits(1, y ~ x)
inherits(1, list(1, "b"))
inherits(1, list(a = NULL, b = 1))
inherits(1, data.frame(a = 1:2))
inherits(1, new("timeDate", .Data = list(as.integer(c(3653, 14000)), as.integer(c(1000, 4)))))
model.frame()
terms()
