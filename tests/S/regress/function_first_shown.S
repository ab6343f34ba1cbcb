g <- function(x) x
g
