# Subscripting and attributes: the extraction operators and attribute
# readers over S_extract (their replacement forms reach S_replace through
# the evaluator's replacement path), el and elNamed, and the class routine.

"[" <- function(x, ..., drop = T) .Internal(x[..., drop], "S_extract", T, 1)
"[[" <- function(x, ...) .Internal(x[[...]], "S_extract", T, 3)
"$" <- function(x, name) .Internal(x$name, "S_extract", T, 7)
attr <- function(x, which) .Internal(attr(x, which), "S_extract", T, 4)
mode <- function(x) .Internal(mode(x), "S_extract", T, 5)
length <- function(x) .Internal(length(x), "S_extract", T, 6)
names <- function(x) .Internal(names(x), "S_extract", T, 8)
dim <- function(x) .Internal(dim(x), "S_extract", T, 10)
dimnames <- function(x) .Internal(dimnames(x), "S_extract", T, 11)
tsp <- function(x) .Internal(tsp(x), "S_extract", T, 12)
levels <- function(x) .Internal(levels(x), "S_extract", T, 13)
attributes <- function(x) .Internal(attributes(x), "S_extract", T, 14)
storage.mode <- function(x) .Internal(storage.mode(x), "S_extract", T, 15)
class <- function(x) .Internal(class(x), "S_class", T, 0)
el <- function(object, where) .Internal(el(object, where), "S_element", T, 0)
elNamed <- function(x, name, mustFind = F) .Internal(elNamed(x, name, mustFind), "S_el_named", T, 0)
all.names <- function(expr) .Internal(all.names(expr), "s_c_names", T, 0)
