# Subscripts and attributes.

"[" <- function(x, ..., drop = T) .Internal(x[..., drop], "S_extract", T, 1)
"[[" <- function(x, ...) .Internal(x[[...]], "S_extract", T, 3)
"$" <- function(x, name) .Internal(x$name, "S_extract", T, 7)
names <- function(x) .Internal(names(x), "S_extract", T, 8)
dim <- function(x) .Internal(dim(x), "S_extract", T, 10)
tsp <- function(x) .Internal(tsp(x), "S_extract", T, 12)
mode <- function(x) .Internal(mode(x), "S_extract", T, 5)
length <- function(x) .Internal(length(x), "S_extract", T, 6)
