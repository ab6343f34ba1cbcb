set.seed(3)
x <- runif(2)
set.seed(3)
runif(2) == x
set.seed(4)
runif(2) == x
