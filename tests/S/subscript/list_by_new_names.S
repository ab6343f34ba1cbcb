l <- list(); for (i in 1:30) l[[paste("n", i, sep = "")]] <- i * 2
z <- paste("junk", 1:300); length(l); names(l)[c(1, 2, 30)]; l[["n17"]]; l$n30
m <- l; l[["extra"]] <- "e"; length(m); length(l); names(l)[31]; l[["extra"]]
f <- function() { a <- list(p = 1); for (k in c("q", "r")) a[[k]] <- nchar(k) + 10; names(a) }
f()
