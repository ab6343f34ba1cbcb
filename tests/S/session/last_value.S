3 + 4
y <- 2
y
.Last.value
z <- function() { .Auto.print <- F; 5 }
