# Conversions, tests and binding hand an argument of class "bdObject" to the
# large-data library's S function, which here answers with the routine name.
bd.internal.handle.bd.in.dot.internal.arglist <- function(name, args) name
x <- 1:3
class(x) <- "bdObject"
as.vector(x, "numeric")
as.numeric(x)
as.logical(x)
is.vector(x)
is.logical(x)
rbind(x, 1:3)
cbind(1:3, x)
as.vector(1:2, x)
vector("nonsense", 2)
