# Objects of each kind the library returns, matrices with names on one side
# only among them, saved here and read back by a second session.
d <- data.frame(x = c(1, 2, 3, 4, 5, 6), y = c(1, 3, 2, 5, 4, 6))
X <- cbind(a = 1:3, b = 4:6)
X2 <- matrix(1:4, 2, dimnames = list(NULL, c("a", "b")))
M <- model.matrix(~ x, d)
H <- contr.helmert(3)
T1 <- t(cbind(a = 1:2))
P <- poly(d$x, 2)
f1 <- lsfit(d$x, d$y)
f2 <- gam(y ~ x, data = d)
f3 <- ace(d$x, d$y)
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
cat(system(paste(vorel, "<", paste(getenv("VOREL_TEST_DIR"), "/read_back_kinds.Sin", sep = ""), "2>&1"), intern = T), sep = "\n")
