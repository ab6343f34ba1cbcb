s <- paste(rep("(", 80), collapse = "")
p <- parse(text = paste(s, "1", paste(rep(")", 80), collapse = "")))
length(p)
eval(p[[1]])
q <- parse(text = paste(paste(rep("-(", 80), collapse = ""), "2", paste(rep(")", 80), collapse = "")))
eval(q[[1]])
x <- 1:3
x[2] <- 9L
x
