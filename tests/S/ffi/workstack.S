# A negative extent asked of the work stack from S ends the call with the abort line.
z <- .Fortran("getvec", 2:2, -1:-1)
cat("after\n")
