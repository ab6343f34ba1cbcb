# The prototype of every routine of the engine and of its shipped libraries
# is known: a call with the wrong number of arguments, or through the wrong
# interface, is refused with the routine's name, the count it takes and the
# count given (before, these calls ended the session).
.Call("s_c_find_fun", "no.such.fun")
cat("after\n")
.Call("time_to_month_day_year", .Call("time_easter", 2026L))
cat("after\n")
{ .Call("s_c_find_fun", "no.such.fun"); cat("not reached\n") }
cat("after\n")
# a .C routine through .Call, and a .Call routine through .C
.Call("S_rgb2hsv", 1, 1, 1, 1L, double(1), double(1), double(1))
.C("time_easter", 2026L)
.Call("S_cov_inner_prod", 1, 2, 3, 4)
# the same count checks hold with the mode check turned off
old <- options(check.arg.modes = F)
.Call("s_c_find_fun", "no.such.fun", F)
.Call("time_easter", 2026L, 1)
options(old)
# the routines of the shipped libraries loaded with dyn.load: libGLMX
z <- dyn.load("../../glmx/libGLMX.so")
x <- c(-1.2, -0.4, 0.1, 0.5, 1.3)
.C("five", x, double(5), 5L, rep(1, 5), 0L)
.C("five", x, double(5), 5L)
.Call("hareFit", NULL)
.Call("nlsd1", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)
# a routine of the library that S code cannot call (its arguments are not data)
.C("printIntVector", "a", 1L, 1L)
# hareFit reads the modes of what it is handed before it reads them: the
# covariates as a list (a character vector was read as list components and
# ended the session), basis specifications for terms of their own kind,
# settings in their ranges (a linear level of 2 made stepping go on for ever)
y <- structure(c(0.5, 1.2, 2.0, 0.3, 3.1, 1.7, 1, 1, 0, 1, 0, 1), .Dim = c(6, 2))
args <- list(list(1), y, NULL, NULL, NULL, list(stepping = 3L), NULL, NULL, 6L, NULL, 0, NULL, 0, 0,
	NULL, 0, 1, 0, NULL)
{ a <- args; a[[1]] <- "a"; .Call("hareFit", NULL, a); cat("not reached\n") }
{ a <- args; a[[1]] <- NA; .Call("hareFit", NULL, a); cat("not reached\n") }
x1 <- c(0.2, 0.9, 0.1, 1.4, -0.3, 0.5)
a <- args
a[[1]] <- list(x1 = structure(x1, linearLevel = 2L))
.Call("hareFit", NULL, a)
a[[1]] <- list(x1 = structure(x1, interpOrder = 3L))
.Call("hareFit", NULL, a)
a[[1]] <- list(x1 = x1)
a[[10]] <- list(list(1L, 0L, 1L, 0L, 0L, double(0), 1L, 0L, 2L, 0L, integer(0)))
a[[11]] <- 1
a[[8]] <- 1
.Call("hareFit", NULL, a)
# the pipeline bridge
z <- dyn.load("../../libdqkeval.so")
.Call("dqk_s_is_obj_valid")
.Call("dqk_s_destroy_pipeline", 1)
.C("dqk_s_make_new_obj_tag", 1, "a")
# a factory stores the new object's address in its argument: one number
.C("dqk_s_create_DQKMemoryBuf", double(0))
.C("dqk_s_create_DQKMemoryBuf", NULL)
.C("dqk_s_create_DQKMemoryBuf", "a")
length(.C("dqk_s_create_DQKMemoryBuf", double(1))[[1]])
# a user's own routine, which the table does not hold: its first call fixes
# its count, and a call with another count is refused, .Call as .C
z <- dyn.load("../../fixtures/libfixffi.so")
y <- .Call("fixpoke", c(1.5, 2))
y
.Call("fixpoke", c(1.5, 2), 3)
.Call("fixpoke")
# loading a library frees the count again
z <- dyn.load("../../fixtures/libfixhelp.so")
y <- .Call("fixpoke", c(1.5, 2), 3)
y
