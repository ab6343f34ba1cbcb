# The error package called from S: its control flag follows the warn option.
xerr <- function(m, n, e, l) { n <- as.integer(n); e <- as.integer(e); l <- as.integer(l); invisible(.Fortran("xerror", m, n, e, l)) }
options(warn = -1)
xerr("quiet message", 13, 1, 1)
cat("nothing above\n")
options(warn = 1)
xerr("recoverable one", 15, 3, 1)
options(warn = 2)
# the fatal cases through the internal call itself, so that the report names no call
.Internal(.Fortran("xerror", "now it is fatal", 15:15, 4:4, 1:1, F, F, NULL, NULL), "S_interface", T, 1)
cat("after\n")
.Internal(.Fortran("d1mach", 6:6, F, F, NULL, NULL), "S_interface", T, 1)
