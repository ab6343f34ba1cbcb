# A list with attributes inside a list, its elements replaced in a loop at
# the top level: every pass writes, and the other name keeps its own.
v <- list(a = list(b = structure(list(1, 2), u = "z")))
for (i in 1:3) v$a$b[1] <- i
v$a$b[[1]]
attributes(v$a$b)
v <- list(b = structure(list(1, 2), u = "z")); w <- v
for (i in 1:3) v$b[1:2] <- list(i, -i)
v$b[[2]]
w$b[[2]]
v <- list(a = list(b = structure(list(1, 2), u = "z")))
for (i in c(1, NA)) v$a$b[1] <- 1L
v$a$b[[1]]
i <- 0
while (i < 3) { i <- i + 1; v$a$b[2] <- list(c(i, i)) }
v$a$b[[2]]
