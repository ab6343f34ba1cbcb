# Assignments of a name, of a string, "<<-" and replacements, in a
# function, in a loop and at top level.
f <- function(v) { "w" <- v * 2; u <- w + 1; names(u) <- "u"; c(w, u) }
f(3)
for (i in 1:3) print(f(i))
g <- function() { for (k in 1:3) counter <<- counter + k; counter }
counter <- 10
g()
counter
"top" <- c(a = 1, b = 2)
top[["b"]] <- 20
top
h <- function(x) { x[2] <- 0; "x"[1] <- 5; x }
h(c(7, 8, 9))
