# Join positions over key codes with gaps, and with codes far apart (the
# codes between are passed over in one step).
join.index(c(1, 3, 3), c(3, 4))
join.index(c(1, 3, 3), c(3, 4), all.x = T)
join.index(c(1, 3, 3), c(3, 4), all.y = T)
join.index(c(1, 4), c(2, 4), all.x = T, all.y = T)
join.index(9007199254740993, c(1, 9007199254740993))
join.index(c(2, NA), integer(0), all.x = T)
join.index(2147483648, 1, all.x = T, all.y = T)
