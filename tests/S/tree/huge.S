# Huge values: predictors all equal give a single leaf; a cut between
# values whose sum overflows is their midpoint; a response whose deviance
# overflows is an error of tree.
t1 <- tree(matrix(1e308, 10, 2), 1:10)
t1$frame$n
t1$frame$var
t2 <- tree(cbind(c(rep(1e308, 5), rep(1.6e308, 5))), rep(0:1, c(5, 5)), minsize = 2, mincut = 1)
t2$frame$var
t2$frame$left
t2$frame$n
t2$frame$dev
t2$frame$yval
tree(cbind(1:10), c(1.7e308, -1.7e308, 1:8))
tree(cbind(x = 1:8, f = rep(1:4, 2)), c(1.7e308, -1.7e308, 1:6), nlevels = c(0, 4))
