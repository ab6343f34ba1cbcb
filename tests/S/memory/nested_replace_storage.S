# A loop of nested replacements (l$x[i] <- v, l[["x"]][i] <- v,
# l$a$x[i] <- v) gives back, pass by pass, what each replacement made for
# itself: the unfolded steps, the holders' headers and, when only the list
# holds the vector, no copy of it is made at all.  The data blocks in use
# after 100000 passes are those after 10000 (a copy of the 20 numbers kept
# a pass would add 90000 blocks of 160 bytes); the blocks and headers
# counted by the tally grow by less than a header a pass (each pass kept
# nine blocks and headers, about 900 bytes).
mem <- function() .C("mem_size", as.integer(0))[[1]]
tally <- function() .C("S_tle_mem_tally_report", integer(2), integer(2), as.integer(2))[[1]][1]
n1 <- function(n, size) { l <- list(x = double(20), y = 1); s <- size(); for (i in 1:n) l$x[3] <- i; size() - s }
n2 <- function(n, size) { l <- list(x = double(20), y = 1); s <- size(); for (i in 1:n) l[["x"]][3] <- i; size() - s }
n3 <- function(n, size) { l <- list(a = list(x = double(20)), y = 1); s <- size(); for (i in 1:n) l$a$x[2] <- i; size() - s }
c(abs(n1(100000, mem) - n1(10000, mem)) < 1000, abs(n2(100000, mem) - n2(10000, mem)) < 1000)
invisible(.C("S_tle_mem_tally_reset"))
grown <- function(f) (f(100000, tally) - f(10000, tally)) / 90000
c(grown(n1) < 250, grown(n2) < 100, grown(n3) < 800)
# the values written
f <- function() { l <- list(a = list(x = double(3)), y = 1); for (i in 1:3) { l$a$x[i] <- i; l[["y"]][1] <- -i }; l }
f()
