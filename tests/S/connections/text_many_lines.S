# Lines read from a text connection move its read position on; text pushed
# back after a partial read follows what is left.
tc <- textConnection(1:100000)
x <- readLines(tc, -1)
length(x)
x[c(1, 50000, 100000)]
close(tc)
tc <- textConnection(c("a", "b", "c"))
readLines(tc, 1)
pushBack(c("x", "y"), tc)
readLines(tc)
close(tc)
