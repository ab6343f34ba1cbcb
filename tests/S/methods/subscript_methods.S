# Methods for the subscript operators and their replacement forms.  A
# method's own formals are matched to the call's arguments.
setClass("bag", representation(items = "list"))
setMethod("[[", "bag", function(x, i, ...) x@items[[i]])
b <- new("bag", items = list(4, 5, six = 6))
b[[2]]
b[["six"]]
setMethod("[", "bag", function(x, i, ...) x@items[i])
b[1]
b[c(1, 3)]
setMethod("length", "bag", function(x) length(x@items))
length(b)
# the replacement forms: the method's value is the new object
setMethod("[[<-", "bag", function(x, i, ..., value) {
	x@items[[i]] <- value * 10
	x
})
b[[2]] <- 7
b[[2]]
b@items[[1]]
setMethod("[<-", "bag", function(x, i, ..., value) {
	x@items[i] <- as.list(-value)
	x
})
b[1:2] <- c(1, 2)
unlist(b@items)
setMethod("$<-", "bag", function(x, name, value) {
	x@items[[length(x@items) + 1]] <- value
	x
})
b$extra <- 99
length(b)
# two subscripts, a missing one, drop and names
setClass("grid", representation(m = "matrix"))
setMethod("[", "grid", function(x, i, j, ..., drop = T) {
	if(missing(j)) return(paste("row", i))
	x@m[i, j, drop = drop]
})
g <- new("grid", m = matrix(1:6, 2, dimnames = list(c("a", "b"), c("p", "q", "r"))))
g[2]
g[2, 3]
g[1, 2:3]
g[1, 2:3, drop = F]
g["b", "q"]
setMethod("[[", "grid", function(x, i, j, ...) if(missing(j)) -i else x@m[i, j])
g[[5]]
g[[2, 1]]
# "$" with a method for one class: other objects keep the built-in
# extraction, the name as written and partial matching included, and the
# object is evaluated once
setMethod("$", "bag", function(x, name) paste("dollar", name))
b$anything
l <- list(1, 2, zeta = 3)
l$zeta
l$ze
l$"zeta"
l$nothere
{cat("once\n"); l}$zeta
# a method with the generic's formals is kept as written
setMethod("length", "grid", function(x) { n <- length(x@m); n })
length(g)
getMethod("length", "grid")
# a generic of the user's: arguments the call leaves missing stay missing
setGeneric("at", function(x, i, j, ..., value) standardGeneric("at"))
setMethod("at", "grid", function(x, i, j) if(missing(j)) "no j" else x@m[i, j])
at(g, 1)
at(g, 1, 3)
at(g, j = 2, i = 2)
setMethod("at", "numeric", function(x, ...) nargs())
at(1, 2, 3)
# a method inherited through contains, and one for "ANY"
setClass("bigbag", representation("bag", label = "character"))
bb <- new("bigbag", items = list("a", "b"), label = "L")
bb[[1]]
setGeneric("pick", function(x, i) standardGeneric("pick"))
setMethod("pick", "ANY", function(x, i) "any")
pick(1, 2)
# a class without methods and the plain objects keep the built-in ones
setClass("plain", representation(v = "numeric"))
p <- new("plain", v = 1:3)
p@v[[2]]
l <- list(1, 2, z = 3)
l[[2]]
l$z
l[2:3]
l[[2]] <- "two"
l$z <- NULL
l
v <- 1:5
v[2] <- 0L
v
f <- function() { l <- list(1, 2); l[[2]] <- 0; l[[2]] }
f()
# old-style methods are still found first by class
x <- structure(list(1, 2), class = "myclass")
"[[.myclass" <- function(x, i) paste("old", i)
x[[2]]
unclass(x)[[2]]
# a wrong signature
setMethod("[[", c("bag", "numeric", "numeric"), function(x, i, j, ...) 0)
setMethod("[[", c(y = "bag"), function(x, ...) 0)
setMethod("[[", "bag", 3)
setMethod("nothing<-", "bag", function(x, value) x)
# a user's generic for the list replacement leaves the session's own list
# replacements working, and a method for "list" is called for lists
setGeneric("[[<-", function(x, i, j, ..., value) standardGeneric("[[<-"))
f()
setMethod("[[<-", "list", function(x, i, j, ..., value) "replaced")
h <- function() { l <- list(1, 2); l[[2]] <- 0; l }
h()
b[[1]] <- 3
b[[1]]
