deep <- function(n) { l <- 1; for(i in 1:n) l <- list(l); l }
put <- function(n) { data.put(deep(n), file = "nested.dump"); n }
put(1999)
depth <- function(x) { d <- 0; while(is.list(x)) { x <- x[[1]]; d <- d + 1 }; d }
depth(data.get("nested.dump"))
put(2000)
put(2600)
depth(data.get("nested.dump"))
cat("## Dump S Version 4 Dump ##", "x", rep(c("list", "list", "1"), 2600), "integer", "integer", "1", "1", file = "deep.dump", sep = "\n")
data.restore("deep.dump")
exists("x")
y <- list(a = 1, b = "z")
data.dump("y", file = "y.dump")
rm(y)
data.restore("y.dump")
y
