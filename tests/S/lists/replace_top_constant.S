# A constant number written at the top level into the components of a list
# an earlier task made (l[[i]] <- 1): each component the session keeps
# takes a copy of its own; the names stay, copies of the list and of a
# component taken before keep their values, and a second session reads
# back what the task wrote.
l <- list(a = 1, b = "x", 3L, d = list(1))
k <- l
kb <- l[[2]]
{ for (i in 1:4) l[[i]] <- 5; l[[2]] <- TRUE; l[[3]] <- 7L; 0 }
l
c(k$a, kb, k[[3]], length(k$d))
# a second pass in the same task over the components it wrote, and one of
# a later task with a copy taken part way
{ for (r in 1:2) for (i in 1:4) l[[i]] <- r * 10; 0 }
unlist(l)
m <- as.list(1:6)
{ for (i in 1:6) { m[[i]] <- -1; if (i == 3) p <- m }; 0 }
c(unlist(m), unlist(p))
for (i in 1:6) m[[i]] <- NA
unlist(m)
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
cat(system(paste(vorel, "<", paste(getenv("VOREL_TEST_DIR"), "/replace_top_constant.Sin", sep = ""), "2>&1"), intern = T), sep = "\n")
