# Values of the wrong kind given to the model functions are refused against
# the call typed: a text or vector held in a variable is no formula (it
# stopped terms.formula's routine with an internal error), a "." with no
# variables to stand for names the fitting call, as.matrix refuses what
# holds no values, and t of a data frame transposes its variables.
v <- "abc"
terms.formula(v)
w <- c(1.5, 2)
terms.formula(w)
terms.formula(list(1, 2))
one <- 1
attr(terms.formula(one), "intercept")
attr(terms.formula(1), "intercept")
gam(~ ., data = list())
terms(y ~ ., data = list(y = 1))
as.matrix(quote(g(x)))
as.matrix(sum)
f <- function(x) as.matrix(x)
f(parse(text = "a + 1"))
t(data.frame(a = c(1, 2, 3), b = c(4, 5, 6)))
as.character.factor(list(1, 2))
format.factor(list(1, 2))
column.prods(c(1, 2), matrix(1:4, 2), flags = sum)
match.factor(quote(g(x)), c("a", "b"))
match.factor(factor(c("b", "a")), c("a", "b"), nomatch = list(0))
match.factor(factor(c("b", "z")), c("a", "b"), nomatch = 0)
