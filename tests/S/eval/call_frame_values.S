# Values leaving a function's frame: built-in constants come back as they
# are and stay constants when the caller changes its copy; an argument's
# value stays shared with the caller until either side changes it.
yes <- function() TRUE
no <- function() FALSE
nothing <- function() NULL
big <- function() Inf
a <- yes()
a[2] <- FALSE
a
yes()
TRUE
b <- no()
b[1] <- TRUE
b
no()
z <- nothing()
z$k <- 1
z
nothing()
is.null(nothing())
m <- big()
m <- -m
m
big()
for (i in 1:200) v <- yes()
v
same <- function(x) x
x <- c(1, 2, 3)
for (i in 1:200) y <- same(x)
y[2] <- 20
x
y
w <- same(x)
x[3] <- 30
w
x
k <- 0
for (i in 1:300) k <- k + same(i)
k
mk <- function(v) { w <- v * 2; w }
r <- mk(c(1, 2))
s <- r
s[1] <- 0
r
s
for (i in 1:5) r <- mk(r)
r
keep <- function(v) { w <- v; u <- w; u[2] <- 7; list(w, u) }
keep(r)
r
one <- function() 1
dflt <- function(x, n = 2) n
a <- one()
a[1] <- 5
a
one()
b <- dflt(1)
b[2] <- 3
b
dflt(1)
t <- 0
for (i in 1:100) t <- t + one() + dflt(i)
t
grow <- function(n = 5) { n[2] <- 1; n }
grow()
grow()
asked <- function(x, n = 2) c(missing(n), n)
asked(1)
asked(1, 7)
word <- function() "abc"
w <- word()
w[2] <- "def"
w
word()
for (i in 1:100) w <- word()
w
