# Following the assign list when columns are dropped.
assign.sub(list(1, 2:3, 4), c(T, F, T, T))
assign.sub(list(a = 1, b = 2:3, c = 4:5), c(T, F, F, T, T))
assign.sub(list(a = 1, b = 2:3), c(T, T, T))
assign.sub(list(a = 1, b = c(2, 3)), c(T, F, T))
assign.sub(list(1, 2), c(1, 0))
assign.sub(list(1, "a"), c(T, T))
assign.sub(list(1, 5), c(T, T))
