# A new component added by name to a list that was given names, and to a
# data frame, keeps the name it was asked for (it was added unnamed).
l <- list(a = 1, b = 2)
names(l) <- c("z", "y")
l[["w"]] <- 3
l$v <- 4
names(l)
l[["z"]] <- 0
l[["w"]]
d <- data.frame(a = c(1, 2))
d[["c"]] <- c(5, 6)
d$e <- c(7, 8)
names(d)
d[["c"]]
f <- function(d) { d[["n"]] <- d$a * 10; d[["n"]][2] <- 0; d }
names(f(d))
f(d)$n
names(d)
