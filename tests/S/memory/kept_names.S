# Names replaced at the top level task after task: the names vector the
# replacement made in the permanent storage (and its texts) goes back once
# the task's end has copied the object into the working data.  Before,
# each task kept some 470 KB for 20000 names.
mem <- function() .C("mem_size", as.integer(0))[[1]]
y <- 1:20000
names(y) <- paste("n", 1:20000)
names(y) <- paste("n", 1:20000)
m0 <- mem()
names(y) <- paste("n", 1:20000)
names(y) <- paste("n", 1:20000)
names(y) <- paste("n", 1:20000)
names(y) <- paste("n", 1:20000)
names(y) <- paste("n", 1:20000)
mem() - m0 < 10000
names(y)[c(1, 20000)]
y[["n 7"]]
