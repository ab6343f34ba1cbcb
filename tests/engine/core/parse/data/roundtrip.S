x
x.y
.hidden
...
..1
`a b`
`if`
`_x`
1
123
-3
1.5
-1.5
1e10
1.5e-10
2.5e+20
0.1
100
1L
2i
1+2i
1-2i
-2i
"a"
"a\"b"
"tab\there"
"nl\nx"
'single'
"\\"
"\001\377"
TRUE
NULL
NA
f()
f(x)
f(x, y)
f(x = 1, y)
f(, a)
f(a, )
f(...)
f(x, ...)
f(a = , b = 2)
"my f"(x)
f(x)(y)
f(g(h(x)))
x[1]
x[1, 2]
x[, 2]
x[1, ]
x[[1]]
x[["a"]]
x[[i]][[j]]
x$y
x$"a b"
x$y$z
x@slot
x@"s"
a::b
a:::b
"a"::b
x$y(1)
x[1](2)
(a)
((a))
(a + b) * c
a + (b * c)
-(a)
x <- 1
x = 1
x <<- 1
1 -> x
x <- y <- z
"x" <- 1
x[1] <- 2
x[[1]] <- 2
x$a <- 2
names(x) <- c("a", "b")
f(x) <- value
x <- if (a) b else c
x <- function(a) a
T = 1
f(T = 1)
-a
+a
!a
~a
?a
?
!a == b
-a^b
-a:b
a^-b
a^b^c
a - b - c
a / b / c
a %in% b
a %*% b %o% c
a:b:c
a ~ b
a ~ b + c
y ~ x | z
a && b || c
a & b | c
a == b
a != b
a < b
a <= b
a > b
a >= b
a ? b
if (a) b
if (a) b else c
if (a) if (b) c else d
if (a) {
 b
} else {
 c
}
if (a) {
 b
} else if (c) {
 d
} else e
for (i in 1:10) x
for (i in 1:10) {
 x <- x + i
}
while (TRUE) break
while (a) {
 next
}
repeat break
repeat {
 x <- x + 1
 if (x > 10) break
}
function() 1
function(x) x
function(x, y = 2) x + y
function(x, ...) f(...)
function("a b", c) 1
function(x) {
 y <- x + 1
 y
}
function(x) function(y) x + y
f <- function(x, y) {
 z <- x
 if (y) z else -z
}
{}
{
 a
}
{
 a
 b
 c
}
{
 if (a) b
 else c
}
{
 if (a) b
 else if (c) d
 else e
}
{
 x <- if (a) b
 else c
}
{
 a; b
}
{
 # a comment
 x
}
{
 a
 # between
 b
}
f(function(x) x, 2)
lapply(x, function(v) {
 v + 1
})
switch(x, a = 1, b = , 2)
.C("name", as.double(x), n = as.integer(n))
.Fortran("dqrdc", x = x, n = n)
.Internal(f(x), "r_f")
.Internal(f(x), "r_f", T, 3)
.Internal(g(x) <- v, "r_g", TRUE, 2)
.Call("rout", a, b)
.Call("rout", a, COPY = TRUE)
.Call("rout", a, CLASSES = "x", PACKAGE = "p")
return(x)
return(a, b)
return()
!ls -l
x[-1]
x[-(1:2)]
a - -b
a - -1
2 - -1
f(-1)
f(- x)
c(1, -2, 3)
x[x > 0 & !is.na(x)]
a <- b <- c <- d
y <- x %% 2 == 0
a * (b + c) / d^2
(a + b)^(c - d)
-(-a)
!(!a)
f(a <- 1)
f((a = 1))
list(a = 1, "b c" = 2, 3)
c(a = 1)
x[["a", exact = TRUE]]
if (is.null(x)) NULL else x[[1]]
function(x = c(1, 2), y = list()) NULL
function(a) if (a) b else c
function(n) {
 if (n <= 1) return(1)
 n * f(n - 1)
}
while ((i <- i + 1) < n) s <- s + x[i]
for (nm in names(x)) cat(nm, "\n")
x[i, j] <- x[j, i]
attr(x, "dim") <- c(2, 3)
a$b$c <- d
x <- y[[1]]$z@w
f(g = function(a) a, h = 1)
aaaaaaaaaaaaaaaaaaaa <- bbbbbbbbbbbbbbbbbbbbbbbb + cccccccccccccccccccccccc + dddddddddddddddddddddd + eeeeeeeeeeeeeeeeeeeeeeee + ffffffffffffffffffff
ffffffffffffffff(aaaaaaaaaaaaaaaaaaaa, bbbbbbbbbbbbbbbbbbbbbbbbbbbb, cccccccccccccccccccccccccc, ddddddddddddddddddddddd, eeeeeeeeeeeeeeee)
x <- c("aaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "cccccccccccccccccccccccccccccc", "ddddddddddddddddddddd")
{
 for (i in seq(along = x)) {
  if (x[i] > 0) {
   y[i] <- log(x[i])
  }
  else y[i] <- NA
 }
}
