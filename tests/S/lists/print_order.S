# A list's printed lines come out in the order a user sees them: with the
# text of cat around them, and before the warnings and errors that follow.
cat("before\n"); print(list(1, "a")); cat("between "); print(list(b = 2)); cat("after\n")
cat("no line end "); list(NULL)
options(warn = 1)
{print(list(1)); warning("told at once"); print(list(c = 2)); cat("end\n")}
options(warn = 0)
{print(list(1)); warning("told at the end"); cat("last\n")}
f <- function() {print(list(a = 1, 2)); stop("after the print")}
f()
# a print's settings are read at each print
x <- list(1:10)
options(width = 20); x; options(width = 80); x
# a long list through a sink to a file: every line, in order
x <- vector("list", 10000)
x[[5000]] <- "middle"
sink("long.txt"); x; sink()
y <- readLines("long.txt")
length(y)
cat(y[c(1:4, 14998:15000, 29998:30000)], sep = "|"); cat("\n")
# a print that cannot be written is an error once; what follows goes on
sink("/dev/full"); x; sink()
cat("going on\n")
