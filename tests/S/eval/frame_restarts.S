# Restarts: an error unwinds to the function that set a restart, whose
# body is evaluated again from its start.  The errors come from deep in
# nested evaluations of the frame (a brace, an if, an assignment, a call's
# argument, a loop's body, an argument evaluated in the caller), and the
# frame must catch each one however deep it was raised.
tries <- 0
h <- function(k) { z <- k; stop(paste("fail", z)) }
g <- function() {
  restart(T)
  tries <<- tries + 1
  if (tries < 3) { y <- 1 + h(tries) }
  tries * 10
}
g()
tries
# the same function called from inside another call's arguments
tries <- 0
inner <- function(v) { w <- v; list(a = w, b = g()) }
r <- inner(5)
c(r$a, r$b, tries)
# an error in a loop's body, the third pass of the second run
tries <- 0
passes <- 0
lp <- function() {
  restart(T)
  tries <<- tries + 1
  for (i in 1:4) {
    passes <<- passes + 1
    if (tries == 1 && i == 2) stop("loop")
  }
  c(tries, passes)
}
lp()
# an argument evaluated in the caller's frame fails the first time
tries <- 0
ga <- function(a) { restart(T); tries <<- tries + 1; a * 2 }
ga(if (tries < 2) stop("argument") else 7)
tries
# a frame that has returned no longer catches: the error ends the task
done <- function() { restart(T); 1 }
done()
stop("at top level")
tries
