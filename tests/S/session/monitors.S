tick <- function() cat("tick\n")
first <- set.monitor(0.2, tick)
sleep(1)
5
n <- 0
again <- function() { n <<- n + 1; cat("run", n, "\n"); if (n < 3) reset.monitor(0) }
second <- set.monitor(0, "again")
6
later <- set.monitor(100, tick, drop = quote(cat("dropped\n")))
drop.monitor(later)
drop.monitor(later)
sleep(c(1, 2, 3))
set.monitor(-1, tick)
