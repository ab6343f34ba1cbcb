# Calls typed with the wrong arguments end in an error and the session
# goes on: a call for a new frame that is no call, and a huge count of
# digits for the clustering resolution (which once counted to it), and
# a tiny degrees of freedom (the t and beta integrals once cancelled the
# shape to 0/0 and ran on for seconds before giving NaN; the t values tend
# to one half as the degrees of freedom go to 0), and colour components
# of no values beside others (once read past their end), and stars of a
# factor (whose missing dimensions were once the shared NULL, coerced in
# place, so that NULL itself was broken for the rest of the session), and
# a split into more groups than a vector can hold (once an abort).
new.frame(call = NA)
new.frame(list(a = 1), call = "sum")
new.frame(list(a = 1), call = list(1))
x <- matrix(c(1, 2, 4, 8, 9, 3, 1, 7, 2, 5), 5)
identical(mhclust(x, digits = 1e10), mhclust(x, digits = 100))
set.seed(3); a <- mhreloc(x, 1:5 %% 2 + 1, digits = 1e10)
set.seed(3); identical(a, mhreloc(x, 1:5 %% 2 + 1, digits = 100))
d <- -1e10
mhclust(x, digits = d)
pt(c(1.5, 2, 3, -1.5), 1e-300)
pbeta(0.3, 1e-300, 0.5)
hsl(1:2, h = NULL)
hsv(alpha = numeric(0))
hsl(NULL, NULL, NULL, NULL, NULL)
hsl(0, 1, 0.5, alpha = c(1, 0.5))
stars(factor(c("u", "v")))
NULL
is.null(NULL)
split.codes(1:4, 1:2, Inf)
split.codes(1:4, 1:2, 2^62)
split.codes(1:4, 1:2, -1)
cat("still here\n")
