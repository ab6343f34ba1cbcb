# A factor whose data are not level numbers (a logical result that kept the
# class, codes turned into texts) prints and formats its data as they are.
x <- is.nan(factor(c(1, 3)))
x
print(x)
format(x)
names(x) <- c("p", "q")
x
f <- factor(c("a", "b", "a"))
storage.mode(f) <- "character"
f
format(f)
print(f, quote = F)
