# Codes at the top of the integer range end the join (the pass over the
# codes once ran past the largest code and never stopped); an infinite
# code has no integer and is refused.
join.index(c(1, 9223372036854775807), 9223372036854775807)
join.index(9223372036854775807, c(5, 9223372036854775807), all.x = T)
join.index(Inf, 1:2)
join.index(1, -Inf)
