p <- parse(text = paste(c(rep("1+", 100000), "1"), collapse = ""))
p <- parse(text = paste(c("x", rep("[1]", 100000)), collapse = ""))
p <- parse(text = paste(c("a", rep("$b", 100000)), collapse = ""))
p <- parse(text = paste(c(rep("x+", 3), "1"), collapse = ""))
p
x <- 2
eval(p[[1]])
