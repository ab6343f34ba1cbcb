# A loop held as data (quote, parse) and run by eval, whose body replaces
# a component or an attribute with a constant: the constant stays the
# expression's, every pass sees it, and the expression can run again.
v <- c(1, 2); eval(quote(for(i in 2:1) v[[i]] <- 0)); v
v <- c(1, 2); eval(quote(for(i in 1:3) v[[1]] <- 5)); v
v <- list(1, "a"); eval(quote(for(i in c(2, 1)) v[[i]] <- 7L)); v
v <- c(1, 2); j <- 2; eval(quote(for(i in list(2, 1)) v[[j]] <- TRUE)); v
v <- c(a = 1, b = 2); eval(quote(for(i in 1:2) v[[i]] <- "s")); v
v <- c(1, 2); eval(quote(for(i in 1:2) attr(v, "u") <- 3)); attributes(v)
v <- c(1, 2); n5 <- 5; one <- 1; eval(quote(while(length(v) < n5) v[[length(v) + one]] <- 9)); v
v <- c(1, 2); eval(quote(repeat { v[[3]] <- 4; break })); v
e <- parse(text = "for(i in 1:2) w[[i]] <- 6")
w <- c(0, 0, 0); eval(e); w
w <- list(0, 0); eval(e); eval(e); w
e
f <- function() { l <- c(1, 2, 3); eval(quote(for(i in 3:1) l[[i]] <- 8)); l }
f()
g <- function() { l <- list(1, 2, 3); eval(quote(for(i in 1:3) l[[i]] <- 2.5)); l[[2]] <- 4; l }
unlist(g())
# the value the replacement gave is the constant's
x <- eval(quote(for(i in 1:2) y <- (v[[1]] <- 11))); y; v
