as.numeric(c("1", "a", "b"))
as.integer("x")
as.numeric(c(" 3 ", "Inf", "NA"))
