# Quick-call wrappers held in frames, called many times from one place:
# each call finds what the frame holds at that moment.
# Frame 1 (one task): reassigned to another routine, to a closure, then
# removed (the library's nchar again).
{
  nchar <- function(x) .Internal(length(x), "S_extract", T, 6)
  for (i in 1:6) {
    if (i == 3) nchar <- function(x) .Internal(mode(x), "S_extract", T, 5)
    if (i == 4) nchar <- function(x) "a closure"
    if (i == 6) rm(nchar)
    print(nchar("abc"))
  }
}
# a function's own wrapper, then a local of the same name that is no
# function (passed over), then a wrapper of another routine
h <- function(v) {
  g <- function(x) .Internal(length(x), "S_extract", T, 6)
  for (i in 1:4) {
    if (i == 2) g <- 10
    if (i == 3) g <- function(x) .Internal(dim(x), "S_extract", T, 10)
    print(g(v))
  }
  0
}
g <- function(x) "the database's g"
h(matrix(1:6, 2))
# once h's frame is gone, the database's, also from a frame of the same
# depth whose slots hold other functions
h2 <- function() g(1)
h2()
h3 <- function(v) { z <- function(x) "h3's z"; g(v) }
h3(1)
# frame 1's wrapper called from functions' frames, reassigned in frame 1,
# then masked by a local
{
  w <- function(x) .Internal(length(x), "S_extract", T, 6)
  k0 <- function() w(1:3)
  k <- function(mask) { if (mask) w <- function(x) "local w"; w(1:3) }
  for (i in 1:4) {
    if (i == 3) w <- function(x) .Internal(mode(x), "S_extract", T, 5)
    print(k0())
  }
  print(k(TRUE))
  print(k(FALSE))
}
