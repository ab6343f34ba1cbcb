f <- file("fd.txt", "w")
writeLines("x", f)
flushOnNewline(f)
flushOnNewline(f) <- F
flushOnNewline(f)
flushOnNewline(f) <- T
flushOnNewline(f)
close(f)
g <- file("fd.txt", "r")
flushOnNewline(g)
close(g)
flushOnNewline("fd.txt")
fdConnection(-1)
fdConnection(0, 1)
