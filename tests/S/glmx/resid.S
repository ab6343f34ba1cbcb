z <- dyn.load("../../glmx/libGLMX.so")
est <- function(code, tie, n, coding)
  .C("resid", as.integer(code), as.character(tie), length(code), as.integer(n),
     as.integer(coding), y = double(n + 1))$y
# Coding 1, right-censored (1 event, 2 censored) with ties, an event at the
# first time and a censored value at the last: exp(-y) is statsmodels'
# Kaplan-Meier estimate (SurvfuncRight) at the eight distinct times.
st <- c(1, 1, 2, 1, 2, 1, 1, 2, 1, 2)
tie <- c("F", "F", "T", "F", "F", "T", "F", "F", "F", "F")
y <- est(st, tie, 8, 1)
km <- c(0.9, 0.8, 0.6857142857142857, 0.5714285714285715, 0.42857142857142866,
        0.42857142857142866, 0.2142857142857143, 0.2142857142857143)
y[1]
max(abs(exp(-y[-1]) - km)) < 1e-4
# Coding 2, interval-censored: code 0 left-censored at its point, 13
# (nobs + 1) right-censored, k an interval from point k to its point.  The
# log-likelihood reached equals that of an EM estimate written in numpy.
pt <- c(1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6)
code <- c(0, 1, 13, 0, 1, 2, 13, 3, 0, 4, 13, 2)
tie <- c("F", "F", "T", "F", "T", "F", "T", "F", "T", "F", "T", "T")
y <- est(code, tie, 6, 2)
S <- exp(-y)
ll <- 0
for(j in 1:12) {
  i <- pt[j]; k <- code[j]
  ll <- ll + if(k == 0) log(1 - S[i + 1]) else if(k == 13) -y[i + 1] else log(S[k + 1] - S[i + 1])
}
abs(ll - -12.797541067122308) < 1e-5
# Any other coding leaves y as it was; a first mark that does not start a
# time point is refused.
est(st, c("F", "F", "T", "F", "F", "T", "F", "F", "F", "F"), 8, 3)
est(st, c("T", "F", "T", "F", "F", "T", "F", "F", "F", "F"), 8, 1)
