# A loop held as data (quote, parse) and run by eval, whose body hands a
# constant of the expression to a closure, to list() or to an operator: every
# pass sees the constant as written (the first pass once gave its data back
# or changed it in place, and later passes read freed storage).
eval(quote(for(j in 1:3) print("a")))
eval(quote(for(j in 1:3) print(5)))
eval(quote(for(j in 1:3) print(-4)))
g <- function(x) { cat("g", x, "\n"); invisible(x) }
eval(quote(for(j in 1:3) g(5)))
v <- c(a = 1, b = 2); eval(quote(for(i in 1:2) v[[i]] <- list(1))); unlist(v)
x <- 10
eval(quote(for(j in 1:2) print(c(a = x) + 2.25)))
eval(quote(for(j in 1:3) print(!TRUE)))
k <- 0; eval(quote(while((k <- k + 1) < 4) print("c")))
e <- quote(for(j in 1:2) print(j * 1.5)); eval(e); eval(e); e
f <- function() { w <- 0; eval(quote(for(j in 1:3) w <- w + -2)); w }
f()
h <- function() eval(parse(text = "for(j in 1:3) cat(j + 0.5, \"\")"))
h(); cat("\n")
