x <- 3
x
if (TRUE) 4
y <- "a"
y
f <- function(a) a
f(5)
for (i in 1) 6
repeat break

z <- 8; z
1; 2
g <- function(a)
{
  a
}
g(9)
