con <- file("d.txt", "w")
writeLines(c("alpha", "beta"), con)
d <- describeConnection(con)
cat(names(d), "\n")
cat(d$Description, sep = "\n")
cat(names(d$Write), "\n")
d$Write[["pos"]]
d$Write[["tag"]] > 0
close(con)
con <- file("d.txt", "r")
readLines(con, 1)
d <- describeConnection(con)
cat(names(d), "\n")
cat(d$Description[c(3, 4, 5, 9)], sep = "\n")
d$Read[["pos"]]
close(con)
tc <- textConnection(c("a", "b"))
d <- describeConnection(tc)
cat(d$Description[c(2, 5, 6, 7)], sep = "\n")
d$Read[["fd"]]
close(tc)
cat(describeConnection(stdout())$Description[c(2, 5, 7, 9)], sep = "\n")
