x
print(x)
length(x)
mode(x)
class(x)
names(x)
dim(x)
dimnames(x)
attributes(x)
x[[1]]
x[1]
x[-1]
x$a
unlist(x)
c(x, 1)
list(x)
as.character(x)
as.numeric(x)
as.list(x)
deparse(x)
is.na(x)
rev(x)
sort(x)
order(x)
match(x, x)
paste(x)
x + 1
-x
x == x
sum(x)
max(x)
identical(x, x)
y <- x
y[1] <- 1
y[[1]] <- 1
attr(y, "new") <- 1
names(y) <- "a"
data.dump("x", file = "dumped")
x(1)
x()
t(x)
nchar(x)
unique(x)
duplicated(x)
rep(x, 2)
is.function(x)
is.list(x)
cat(x, "\n")
