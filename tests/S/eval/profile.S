# The profiler: the call tree of a small recursive program and its
# allocation lines, written to a file; a recursion that keeps the same
# function names on the frames prints nothing new.
fib <- function(n) if (n < 2) n else fib(n - 1) + fib(n - 2)
f <- "profile.out"
profile.start(f)
x <- fib(3)
v <- integer(10)
profile.stop()
x
p <- readLines(f)
p[-grep("allocated", p)]
a <- p[grep("allocated", p)]
length(a) > 0
length(grep("^set of [0-9]+ \\([a-z]*\\) values allocated$", a)) + length(grep("^[0-9]+ bytes allocated[.]$", a)) == length(a)
any(a == "set of 10 (integer) values allocated")
# off: nothing more is written
q <- readLines(f)
y <- fib(4)
v <- integer(3)
identical(readLines(f), q)
# a file that cannot be opened is an error
profile.start("no/such/dir/profile.out")
