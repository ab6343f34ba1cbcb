z <- dyn.load("../../fixtures/libfixffi.so")
# every argument is protected without COPY=: the caller's x stays
x <- c(1.5, 2, 3)
y <- .Call("fixpoke", x)
y
x
# COPY= and CLASSES= are taken off; the second argument goes through as is
y <- .Call("fixpoke2", x, 5, COPY = c(TRUE, FALSE), CLASSES = c("numeric", "ANY"))
y
x
# an integer argument is converted to numeric before the routine sees it
x <- 1:3
y <- .Call("fixpoke2", x, 5, COPY = c(TRUE, FALSE), CLASSES = c("numeric", "ANY"))
x
# the scalar readers
.Call("fixread", 5:5, 1, "", T, T, F)
.Call("fixread", -2.7, 2, "", T, T, F)
.Call("fixread", 2.7, 2, "", T, T, F)
.Call("fixread", T, 3, "", T, T, F)
.Call("fixread", c(1.5, 2, 3), 3, "tol", T, T, F)
.Call("fixread", c(1.5, 2, 3), 3, "", T, T, F)
.Call("fixread", c(1, 2), 1, "", T, T, F)
.Call("fixread", c(1, 2), 2, "", T, T, F)
.Call("fixread", c("a", "b"), 4, "", T, T, F)
.Call("fixread", 12, 4, "", T, T, F)
.Call("fixread", character(0), 4, "", F, T, F)
.Call("fixread", character(0), 4, "s", T, T, F)
.Call("fixread", "x", 1, "na.rm", T, T, F)
.Call("fixread", "x", 2, "", F, T, F)
.Call("fixread", numeric(0), 1, "", T, T, F)
.Call("fixread", numeric(0), 3, "tol", T, T, F)
.Call("fixread", numeric(0), 2, "", F, T, F)
.Call("fixread", NA, 1, "", T, T, F)
.Call("fixread", NA, 1, "", T, T, T)
.Call("fixread", 0/0, 1, "", F, T, F)
.Call("fixread", 0/0, 3, "x", T, T, F)
.Call("fixread", list(1), 4, "", T, T, F)
# tracing every .Call
old <- .C("s_trace_dot_call", 1:1)[[1]]
x <- c(1.5, 2, 3)
y <- .Call("fixpoke", x)
y <- .Call("fixpoke2", x, 5, COPY = c(TRUE, FALSE), CLASSES = c("numeric", "ANY"))
old <- .C("s_trace_dot_call", 0:0)[[1]]
old
z <- dyn.unload("../../fixtures/libfixffi.so")
