# Maxima and minima of empty data of a mode the routine does not sum give
# each group the start value NA in that mode.
igroupMaxs(list())
igroupMins(character(0), ngroups = 2)
igroupMaxs(list(), integer(0), ngroups = 0)
igroupMaxs(numeric(0), ngroups = 2)
