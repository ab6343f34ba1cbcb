# Character vectors and replaced attributes of the working data, replaced
# task after task, give their storage back: the texts a kept character
# vector's copy made go with it, and what a replacement at the top level
# made in the permanent storage for the value (which the task's end then
# copies) goes once the task is over.  Before, each task below kept the
# texts (some 150 KB for 20000 short strings) or the replaced attribute's
# data (160 KB for 20000 numbers) for the rest of the session.
mem <- function() .C("mem_size", as.integer(0))[[1]]
s <- paste("a", 1:20000)
s <- paste("a", 1:20000)
m0 <- mem()
s <- paste("a", 1:20000)
s <- paste("a", 1:20000)
s <- paste("a", 1:20000)
s <- paste("a", 1:20000)
s <- paste("a", 1:20000)
mem() - m0 < 10000
s[c(1, 20000)]
# an empty first string, and a second name holding the same vector
s <- c("", paste("b", 1:20000))
t <- s
s <- c("", paste("b", 1:20000))
m0 <- mem()
s <- c("", paste("b", 1:20000))
s <- c("", paste("b", 1:20000))
s <- c("", paste("b", 1:20000))
mem() - m0 < 10000
t[1:3]
t[20001] == s[20001]
rm(t)
# an attribute replaced at the top level
x <- 1:5 + 0.5
attr(x, "k") <- 1:20000 + 0
attr(x, "k") <- 1:20000 + 0
m0 <- mem()
attr(x, "k") <- 1:20000 + 0
attr(x, "k") <- 1:20000 + 0
attr(x, "k") <- 1:20000 + 0
attr(x, "k") <- 1:20000 + 0
attr(x, "k") <- 1:20000 + 0
mem() - m0 < 10000
sum(attr(x, "k")) == 200010000
x[5]
# a component replaced with $
l <- list(a = 1, b = "u")
l$a <- 20000:1 + 0
l$a <- 20000:1 + 0
m0 <- mem()
l$a <- 20000:1 + 0
l$a <- 20000:1 + 0
l$a <- 20000:1 + 0
mem() - m0 < 10000
l$a[1] == 20000 && l$b == "u"
# names that share what the replacement made, in the same task and later;
# an error after the replacement leaves the object as it was
{ attr(x, "k") <- 11:30 + 0; w <- x; v <- attr(x, "k") }
attr(x, "k") <- 1:3
attr(x, "k") <- 4:6
attr(w, "k")[c(1, 20)]
v[20]
attr(x, "k")
{ attr(x, "k") <- 1:20000 + 0; stop("not kept") }
attr(x, "k")
w[1] + v[1]
# a structure (a list with attributes) replaced task after task gives its
# headers back too: before, each task kept its 2000 components' headers
buckets <- function() { s <- storage(F); sum(s$"frame (h)" == -2) }
z <- structure(as.list(1:2000), k = "u")
z <- structure(as.list(1:2000), k = "u")
b0 <- buckets()
z <- structure(as.list(1:2000), k = "u")
z <- structure(as.list(1:2000), k = "u")
z <- structure(as.list(1:2000), k = "u")
z <- structure(as.list(1:2000), k = "u")
z <- structure(as.list(1:2000), k = "u")
buckets() - b0 < 20
z[[2000]] + length(z)
attr(z, "k")
