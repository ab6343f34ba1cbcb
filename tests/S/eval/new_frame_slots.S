# Values assigned into a frame made by new.frame from a call deeper than the
# one that made it stay where they were put after those calls end.
k <- function() {
  fr <- new.frame(list(a = 1), T)
  assign("a", c(2, 3), frame = fr)
  assign("q", "new", frame = fr)
  list(get("a", frame = fr), get("q", frame = fr))
}
k()
fill <- function(fr) for (i in 1:40) assign(paste("v", i, sep = ""), c(i, i * 10), frame = fr)
junk <- function() { z <- list(); for (i in 1:50) z[[i]] <- paste("junk", i); length(z) }
look <- function(fr) { r <- NULL; for (i in c(1, 7, 33, 40)) r <- c(r, get(paste("v", i, sep = ""), frame = fr)); r }
k2 <- function() {
  fr <- new.frame(list(a = 1), T)
  fill(fr)
  junk()
  list(look(fr), get("a", frame = fr))
}
k2()
