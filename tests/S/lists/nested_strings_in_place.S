# Strings written element by element into a character vector inside a
# list (l$s[i] <- "a", l[["s"]][i] <- v): the elements are written into the
# component's own data when only the list holds it, and the strings live
# as long as the list.  Copies of the list or of the vector taken before
# or during the loop keep their values.
l <- list(s = c("a", "b", "c", "d"), y = 1)
k <- l
ks <- l$s
for (i in 1:4) l$s[i] <- paste("v", i, sep = "")
for (i in 1:2) l[["s"]][i] <- "w"
l$s
c(k$s, ks)
# in a function: copies taken part way, of the list and of the vector
f <- function(l) {
    for (i in 1:4) {
        l$s[i] <- paste(l$s[i], i, sep = "")
        if (i == 2) { mid <- l; mids <- l[["s"]] }
    }
    list(l$s, mid$s, mids)
}
f(l)
l$s
# a list made by the caller: the strings written in the function outlive it
g <- function(l) { for (i in 1:3) l$s[i] <- paste("g", i, sep = ""); l[["s"]][4] <- NA; l }
r <- g(list(s = c("a", "b", "c", "d")))
r$s
h <- function() g(list(s = character(3), t = "u"))
r2 <- h()
c(r2$s, r2$t)
# the strings of a pass dropped as soon as written, and a long value
p <- function(l) { for (i in 1:3) l$s[i] <- substring("abcdef", i, i + 2); l$s }
p(l)
long <- paste(rep("z", 100000), collapse = "")
q <- function(l) { l$s[2] <- long; l }
nchar(q(l)$s)
# at the top level, then read back by a second session
top <- list(s = character(3), n = 0)
for (i in 1:3) top$s[i] <- paste("t", i, sep = "")
top[["s"]][2] <- "u"
top$s
vorel <- paste(getenv("SHOME"), "/../Vorel", sep = "")
cat(system(paste(vorel, "<", paste(getenv("VOREL_TEST_DIR"), "/nested_strings_in_place.Sin", sep = ""), "2>&1"), intern = T), sep = "\n")
