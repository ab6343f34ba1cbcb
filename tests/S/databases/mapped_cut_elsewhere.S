old <- .C("S_mmap_ctl", threshold = 1000000L, apply = 1L)$threshold
big <- as.numeric(1:200000)
length(big)
invisible(system("kill -BUS $PPID"))
"not reached"
