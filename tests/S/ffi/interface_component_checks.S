# .C(...)[[k]] checks every argument's values in order, whether component k
# is taken alone (the other arguments copied for the call only) or the
# whole list is made (an argument of another mode, or copies too large for
# the space kept for them); errors name the first argument at fault.
k3 <- function(n, a, x, inc) .C("dscal_", n, a, x, inc)[[3]]
k2 <- function(n, a, x, inc) .C("dscal_", n, a, x, inc)[[2]]
k3(as.integer(2), 1.5, c(1.25, 2.5), as.integer(1))
k3(as.integer(2), NA, c(1, 2), as.integer(1))
k3(as.integer(2), 1.5, c(1, NA), as.integer(1))
k3(as.integer(2), 1.5, c(1, 2), NA)
k3(as.integer(2), NaN, c(1, 2), as.integer(1))
k3(as.integer(2), 1.5, c(Inf, 1, -Inf), as.integer(1))
k3(as.integer(0), 1.5, c(1, 2), "text")
k3(as.integer(0), NA, c(1, 2), "text")
k3(as.integer(0), 1.5, c(NaN, 2), "text")
x300 <- as.double(1:300)
k2(as.integer(2), 5.5, x300, as.integer(1))
x300[1:3]
k3(as.integer(2), 0.5, x300, as.integer(1))[1:3]
k2(as.integer(2), NA, x300, as.integer(1))
x300[1:3]
