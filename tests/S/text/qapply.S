.Call("S_qapply", list(1, 2, 3), quote(y * 2), "y", 1)
y
.Call("S_qapply", list(a = "x", b = "y"), quote(paste(v, "!")), "v", 1)
x <- list(1, 2)
r <- .Call("S_qapply", x, quote(y + 1), "y", 1)
x[[1]]
r[[1]]
