# A list kept in the working data and replaced (or removed) task after task
# gives its headers and blocks back to the permanent storage, and the next
# copies take them again: after the first tasks the permanent frame's
# header buckets and the storage in use stay as they are.
mem <- function() .C("mem_size", as.integer(0))[[1]]
buckets <- function() { s <- storage(F); sum(s$"frame (h)" == -2) }
l <- vector("list", 10000)
l <- vector("list", 10000)
b0 <- buckets()
m0 <- mem()
l <- vector("list", 10000)
l <- vector("list", 10000)
l <- vector("list", 10000)
l <- vector("list", 10000)
l <- vector("list", 10000)
l <- vector("list", 10000)
l <- vector("list", 10000)
l <- vector("list", 10000)
l <- vector("list", 10000)
l <- vector("list", 10000)
# each task before kept about 10000 headers more (some 130 buckets); the
# storage is read before the buckets are counted, whose table the count's
# own task makes
mem() - m0 < 10000
buckets() - b0 < 20
length(l)
is.null(l[[10000]])
# lists of numbers, removed again in the next task
x <- as.list(1:10000)
rm(x)
x <- as.list(1:10000)
rm(x)
b0 <- buckets()
m0 <- mem()
x <- as.list(1:10000)
rm(x)
x <- as.list(1:10000)
rm(x)
x <- as.list(1:10000)
rm(x)
x <- as.list(1:10000)
rm(x)
x <- as.list(1:10000)
rm(x)
mem() - m0 < 10000
buckets() - b0 < 20
exists("x")
# nested lists, named components, and a second name sharing the first's
# list: the shared part stays while either name holds it
y <- list(a = list(1:3, "u"), b = c(p = 2.5))
z <- y
y <- 0
z$a[[1]][3] + z$b[["p"]]
z$a[[2]]
y <- list(a = list(1:3, "u"), b = c(p = 2.5))
b0 <- buckets()
for (i in 1:5) y[[1]] <- list(i, "v")
w <- y$a
y <- list(a = list(10:12, "u"), b = c(p = 2.5))
y <- list(a = list(10:12, "u"), b = c(p = 2.5))
y <- list(a = list(10:12, "u"), b = c(p = 2.5))
w[[1]] + y$a[[1]]
names(y)
rm(w)
y <- vector("list", 3)
length(y)
