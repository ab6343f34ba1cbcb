# Time-series parameters implying more observations than any length are refused
# with the implied count held at the largest integer.
x <- 1:3
tsp(x) <- c(1, 1e300, 1)
tsp(x) <- c(1, Inf, 1)
tsp(x) <- c(1, 3, 1)
tsp(x)
y <- 1:3
tsp(y) <- c(-1e300, 1, 1)
