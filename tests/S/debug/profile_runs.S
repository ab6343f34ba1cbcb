# The profiler started and stopped as users do: stopped without a start,
# started again while on (a second file takes over; the first is complete
# and closed), around an error, and many runs to files, which leave no
# descriptor open behind them.
profile.stop()
fds <- function() as.integer(system("ls /proc/$PPID/fd | wc -l", intern = T))
f <- function(n) if(n <= 1) 1 else n * f(n - 1)
profile.start("first.out")
f(3)
profile.start("second.out")
f(2)
profile.stop()
a <- readLines("first.out")
b <- readLines("second.out")
# the lines of the call tree for the program's own functions
mine <- function(p) p[grep("^\t*(f|g|stop)$", p)]
mine(a)
mine(b)
profile.start("third.out")
g <- function(x) { y <- f(x); stop("bad") }
g(2)
profile.stop()
p <- readLines("third.out")
mine(p)
n0 <- fds()
for(i in 1:50) {
	profile.start("many.out")
	f(2)
	profile.stop()
}
# (a descriptor of the shell's own may come or go between the counts)
abs(fds() - n0) <= 2
