# The seeding routines reached through .C at the top level store the seed
# and leave the current frame as it was, with nothing printed on the way.
invisible(.C("setseed", 1:1))
x <- runif(3)
.C("setseed", 1:1)
all(runif(3) == x)
.C("setseed_congrval", 5:5)
info <- .C("S_getRNGinfo", integer(1), integer(1))
length(info)
f <- function() .C("setseed", 1:1)
invisible(f())
all(runif(3) == x)
