# An interrupt (Ctrl-C) during a long fit ends the call with "Interrupt" and
# the session goes on.  The exact partial likelihood of 30 tied events among
# 60 at risk sums over C(60, 30) = 1.2e17 subsets, and the counting-process
# fit scans every later row at each of 40000 event times: before, neither
# looked for an interrupt, and the first never returned.
sh <- function(cmd) system(cmd, intern = T)
n <- 60L
tm <- rep(1., n); st <- rep(c(1L, 0L), 30)
invisible(sh("(sleep 1; kill -INT $PPID) > /dev/null 2>&1 &"))
.C("S_agexact", 5L, n, 1L, double(n), tm, st, as.double(1:n), double(n), integer(n),
   double(1), 0., double(1), double(1), double(2), 0L, double(1 + 3 + n), integer(n), 1e-9,
   1e-9, 0.)[[1]]
cat("after the exact fit\n")
m <- 40000L
tm <- as.double(1:m); st <- rep(1L, m)
invisible(sh("(sleep 1; kill -INT $PPID) > /dev/null 2>&1 &"))
.C("S_agfit2", 20L, m, 1L, double(m), tm, st, sin(tm), double(m), rep(1., m), integer(m),
   double(1), 0., double(1), double(1), double(2), 0L, double(2 + 3 + m), integer(m), 1e-9,
   1e-9, 1.)[[1]]
cat("after the counting-process fit\n")
