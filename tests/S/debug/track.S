# The inspect debugger's enter, track and untrack: entering a called
# function, tracking messages and expressions, marks by function name on a
# function other than the inspected one, and no instrumented copy left
# behind after a session.
g <- function(a) {
	b <- a + 1
	b * 10
}
h <- function(z) z - 1
f <- function(x) {
	y <- g(x)
	w <- (h(y))
	y + w
}
inspect(f(2))
enter
step
fundef g
step
track h print = F with cat("z is", z, "\n")
show tracks
resume
g(1)
inspect(f(1))
enter
track g
show
step
step
enter
untrack g
show tracks
resume
inspect(f(3))
track g
mark h at entry
show
resume
enter
resume
