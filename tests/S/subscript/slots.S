x <- list(a = 1, b = "z")
x@b
x@c
x@a <- 5
x$a
z <- 1:3
z@a
s <- structure(1:3, foo = "bar")
s@foo
s@foo <- "baz"
attr(s, "foo")
