# An error inside .Last ends the session once: the wrap-up is not started
# over (a .Last that never ends, interrupted or asked to terminate, ran
# again and again).
.Last <- function() { cat("wrapping up\n"); stop("oops") }
x <- 1
q()
