# Model frames: variables evaluated in the data, extra arguments, subset
# and row names, the missing-value action only when something is missing.
d <- data.frame(y = c(1.5, 2, 3, 4, 5), x = c(1, 2, 3, 4, 5), w = c(1, 1, 2, 2, 3),
	row.names = c("r1", "r2", "r3", "r4", "r5"))
mf <- model.frame(y ~ log(x), d, subset = x > 2, weights = w)
oldClass(mf)
names(mf)
attr(mf, "row.names")
mf[["(weights)"]]
round(mf[["log(x)"]], 4)
attr(mf, "terms")
noisy <- function(frame) { cat("action called\n"); frame }
mf <- model.frame(y ~ x, d, na.action = noisy)
d$x[2] <- NA
mf <- model.frame(y ~ x, d, na.action = noisy)
mf <- model.frame(y ~ x, d, na.action = na.omit)
attr(mf, "row.names")
mf$x
model.frame(y ~ x, d, subset = c("r4", "r5"))$y
.Internal(model.frame(1, 2, 3), "model_frame", T, 0)
model.frame(y ~ x, d, subset = y > 10)
u <- 1:3
v <- c(2, 4, 6)
model.frame(v ~ u, 1)$u
model.frame(v ~ u, 0)
z <- 1:4
model.frame(v ~ z)
model.frame(v ~ z, subset = c(T, T))
model.frame(v ~ u, NULL, na.fail, weights = 1:3, 4)
model.frame(v ~ u + paste("%s%n%d"))
