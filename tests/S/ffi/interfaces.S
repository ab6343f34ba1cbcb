# A declared interface converts each argument to its declared class before
# the call (1:3 reaches the routine as doubles) and fixes the argument count.
z <- dyn.load("../../fixtures/libfixffi.so")
setInterface("fixsum", c("double", "integer", "double"))
.C("fixsum", 1:3, 3:3, 0)[[3]]
setInterface("fixfun", c("double", "double"))
.C("fixfun", c(1, 2, 3))
