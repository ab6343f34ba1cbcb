# An existing FIFO opened for one direction is opened non-blocking; a
# second connection object asking the same shares the open FIFO (it was
# refused as "blocking" against the first, which is the same).
f <- fifo("ff", "r+")
writeLines("made", f)
readLines(f, 1)
close(f)
r1 <- fifo("ff", "r")
r2 <- fifo("ff", "r")
isOpen(r2, "r")
readLines(r2)
close(r1)
isOpen(r2)
# (blocking = T is the same for an existing FIFO read only); writing is
# still refused while it is open for reading only
r3 <- fifo("ff", "r")
r4 <- fifo("ff", "r", blocking = T)
isOpen(r4)
fifo("ff", "w")
close(r3)
