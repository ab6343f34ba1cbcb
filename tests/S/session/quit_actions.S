# What the end of a session runs by name before it saves the working data:
# the closing of database connections, of data conversions, then .Last.
.Last <- function() cat("last\n")
closeDataConv <- function() cat("conversions closed\n")
closeDBConnection <- function() cat("database connections closed\n")
q()
