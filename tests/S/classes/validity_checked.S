# Validity methods that look into their object, run with the storage
# checks on (they run with the checks off): the calls they make leave the
# storage their frames keep for the next call, which the checks accept
setClass("Pos", representation(x = "numeric"), validity = function(object) if (all(object@x > 0)) TRUE else "x must be positive")
a <- new("Pos", x = c(1, 2))
a@x
setClass("Two", representation(x = "numeric"), validity = function(object) length(object@x) == 2)
new("Two", x = c(3, 4))@x
b <- new("Pos", x = 5)
b@x + a@x
# a validity method whose calls subscript matrices of several kinds
col <- function(m, j) m[, j]
gen <- function(m, j) m[, j, drop = T]
setClass("Cols", representation(m = "list"), validity = function(object) {
	r <- 0
	for (m in object@m) for (j in list(1, 2L, -1, 0, NA)) if (identical(col(m, j), gen(m, j))) r <- r + 1
	r == 5 * length(object@m)
})
lm <- list(1, "a", T, 2)
dim(lm) <- c(2, 2)
cm <- new("Cols", m = list(matrix(1:6, 2), lm, matrix(1:6, 3, dimnames = list(c("r1", "r2", "r3"), c("A", "B")))))
length(cm@m)
