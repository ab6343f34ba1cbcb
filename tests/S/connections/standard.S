x <- readline("? ")
typed text
x
y <- readLines(stdin(), 2)
line one
line two
y
z <- readLines(n = 1)
third
z
writeLines(c("to", "stdout"))
writeLines("err", stderr())
