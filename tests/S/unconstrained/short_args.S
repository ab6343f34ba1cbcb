# The unconstrained minimiser's entry points with vectors shorter than they
# must be: each is refused before anything is read or written.
.C("dfaltu_", iv = integer(60), v = double(1))
.C("sumsno_c", list(function(x) list(sum((x - 1)^2), 0:0)), 100000:100000, d = rep(1., 100000), x = 0., iv = integer(60), v = double(100))
# right sizes: sum of (x - 1)^2 from 0, quietly, ends at x = 1
df <- .C("dfaltu_", iv = integer(60), v = double(77))
df$iv[21] <- 0:0
r <- .C("sumsno_c", list(function(x) list(sum((x - 1)^2), 0:0)), 1:1, d = 1., x = 0., iv = df$iv, v = df$v)
abs(r$x - 1) < 1e-6
