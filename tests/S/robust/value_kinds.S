# The robust fits check their data and settings at entry and name the call
# typed; the genetic searches read four birth probabilities, and fewer are
# refused (one value was read past its end).
x <- c(4.2, 1.5, 3.3, 8.1, 2.7, 6.4, 5.0, 9.9, 7.3, 0.6)
y <- c(2.1, 0.4, 1.9, 5.2, 1.3, 3.9, 3.1, 6.5, 4.4, 0.2)
m <- cbind(x, y)
ltsreg(x, y, mutate = 0.5)
ltsreg(x, y, mutate = c(0.1, 0.2, NA, 0.1))
ltsreg(x, y, quan = sum)
ltsreg(x, y, maxsub = 1e300)
ltsreg(quote(g(x)), y)
lmsreg(x, list(1, list(2)))
lmRob.mm(x, y, intercept = "a")
cov.mve(m, pbirth = 0.5)
cov.mve(m, quan = list(1))
cov.mve(m, maxsub = "a")
cov.mcd(m, quan = sum)
cov.mcd(m, ntrial = NA)
cov.mcd(list(x, list(1)))
