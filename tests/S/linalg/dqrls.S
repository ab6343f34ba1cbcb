x <- cbind(1, 1:5, 2 * (1:5))
y <- c(2, 4, 5, 4, 5)
z <- .Call("s_dqrls", x, y, 1e-7)
z[[8]]
z[[2]]
z[[4]]
z[[5]]
.Call("s_dqrls", "a", y, 1e-7)
