# The retired setting of .Program: a warning, and nothing else happens.
.Internal(Default.pgm(), "Default_pgm", T, 0)
# At a console no GUI client is asked whether a request must be queued.
.C("S_gui_must_queue", 1L, 2L, r = 5L)$r
# The task clock: CPU and elapsed seconds since the previous reading; the
# first reading gives the totals, the elapsed time counted from the start of
# the session (seconds, not the machine's time since it was started).
t1 <- .C("S_eval_time", cpu = 0.5, elapsed = 0.5)
t2 <- .C("S_eval_time", cpu = 0.5, elapsed = 0.5)
c(t2$cpu >= 0, t2$elapsed >= 0, t1$elapsed >= 0 && t1$elapsed < 600 && t2$elapsed < 600, t1$cpu != 0.5)
# With the option check on, the table of names is checked after each task.
options(check = T)
x <- 1
options(check = F)
x
