# Text connections and writeLines take named vectors and matrices: the data's
# strings, with the argument left as it was.
tc <- textConnection(c(a = "x", b = "y"))
readLines(tc)
close(tc)
tc <- textConnection(c(a = 1))
readLines(tc)
close(tc)
writeLines(c(a = 1, b = 2))
m <- matrix(1:4, 2)
tc <- textConnection(m)
readLines(tc)
close(tc)
