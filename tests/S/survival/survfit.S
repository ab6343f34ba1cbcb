# Kaplan-Meier curve through .C: times 1, 2, 2, 3 with status 1, 1, 0, 1
# give points 1, 2, 3 with 4, 3 and 1 at risk, survival 3/4, 1/2, 0 and
# Greenwood variances 1/12, 1/12 + 1/6, then infinite.
r <- .C("S_survfit2", 4L, as.double(c(1, 2, 2, 3, 1, 1, 0, 1)), double(1), rep(1., 4),
        integer(4), 1L, 1L, double(4), double(4), double(4), double(4), 0L)
r[[12]]
r[[6]]
r[[5]][1]
r[[2]][1:3]
r[[11]][1:3]
r[[9]][1:3]
r[[10]][1:2] * 12
r[[10]][3]
