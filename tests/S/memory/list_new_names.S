# A list given one new name a pass inside a function, l["name"] <- list(v):
# the subscript's copy of the list's names extended by the new one stayed
# in the function's storage at every pass, so the storage grew with the
# square of the length (4000 names: about 250 MB, 8000 about 900 MB).  Now
# the copy goes back once the components have taken their names.
mem <- function() .C("mem_size", as.integer(0))[[1]]
grow <- function(n) {
    l <- list()
    m0 <- mem()
    for(i in 1:n) l[paste("k", i, sep = "")] <- list(i)
    l[c("k2", "new")] <- list(-2, "x")
    c(mem() - m0 < 2e7, length(l) == n + 1, all(names(l) == c(paste("k", 1:n, sep = ""), "new")),
      l[["k2"]] == -2, l[["k4000"]] == 4000, l[["new"]] == "x")
}
grow(4000)
