# The inspect debugger as users meet it: an error or a warning of the
# inspected code names its call as it would without the debugger; tracking
# a function the debugger itself uses (cat) reports the user's calls and
# does not recurse into the debugger's own; a copy removed at the prompt
# is not missed at the clean-up; calls that cannot be inspected, fundef of
# a name with no function, a recursion 1000 deep under inspect; a value
# returned invisibly is not shown, as without the debugger, while a
# visible one, or one assigned, is; objects of the local frame, and up and
# down, which pass by the debugger's own frames; a mistake in a track's
# with expressions is reported and the evaluation goes on; inspect typed
# within a session is refused, the session going on as it was.
f <- function(x) {
	y <- x + 1
	stop("boom")
}
inspect(f(1))
resume
w <- function(x) {
	warning("careful")
	x * 2
}
inspect(w(2))
resume
g <- function(a) a + 1
h <- function(x) {
	y <- g(x)
	cat("y is", y, "\n")
	y * 2
}
inspect(h(1))
track cat
track g
where
resume
inspect(h(2))
mark g
eval remove("g", frame = 1)
fundef nosuch
fundef g
resume
inspect(nosuch(1))
inspect(sum(1, 2))
inspect(call("g"))
z <- 3
inspect(z(1))
options(expressions = 5000)
r <- function(n) if(n <= 0) 0 else 1 + r(n - 1)
inspect(r(1000))
resume
iv <- function(x) {
	y <- x * 2
	if(x > 1) invisible(y) else y
}
inspect(iv(2))
resume
inspect(iv(1))
resume
v <- inspect(iv(3))
resume
v
p <- function() print("shown once")
inspect(p())
resume
k <- function(a) {
	b <- a + 1
	m(b)
}
m <- function(x) {
	y <- x * 2
	y
}
inspect(k(1))
objects
step
objects
up
eval exists("a")
up
up
down
down
down 3
objects
enter
objects
up
objects
resume
inspect(k(2))
track m with cat("x is", x, "\n"
track k with nosuch + 1
resume
inspect(k(3))
track m
eval inspect(m(5))
show
resume
cat("the prompt is back\n")
