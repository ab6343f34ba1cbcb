x <- 3
x
if (TRUE) 4
y <- "a"
y
f <- function(a) a
f(5)
for (i in 1) 6
repeat break
