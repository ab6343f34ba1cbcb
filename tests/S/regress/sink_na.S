sink(NA)
sink(c("a", "b"))
sink(character(0))
