# The status q() hands the shell must be one it can carry (0 to 255):
# anything else is refused and the session goes on, nothing run at exit.
.Last <- function() cat("wrapping up\n")
x <- 5
q(256)
q(-1)
q(999)
q(3.5)
q(Inf)
q(NA)
q("a")
# q("yes") of other systems: a text is no status, and nothing waits to be saved.
q("yes")
x
# A status it can carry ends the session with it, .Last run once.
q(7)
cat("not reached\n")
