attach(list(sv = c(1, 2, 3)))
sv[2] <- 0
sv
sv[3] <- 7
sv
