# A line count larger than the input reads what is there without reserving
# room for every line asked; a count of 0 reads nothing.
tc <- textConnection(c("x", "y"))
readLines(tc, n = 1e10, ok = T)
writeLines(paste("l", 1:1500), "rl_count.txt")
length(readLines("rl_count.txt", 1200))
length(readLines("rl_count.txt", 1e12, ok = T))
k <- 3e9
readLines("rl_count.txt", k, ok = F)
readLines("rl_count.txt", 0)
