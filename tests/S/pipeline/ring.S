# Chunks of 130 rows through 300-row rings: the rows wrap around the ring
# mid-chunk and chunks are longer than the block the number columns move
# in; every column comes back as it went in.
z <- dyn.load("../../libdqkeval.so")
newbuf <- function(names, types) {
	b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	dqk.set(b, "num.rows", 300)
	for(i in seq(along = names)) {
		dqk.set(b, "column.name", i - 1, names[i])
		dqk.set(b, "column.type", i - 1, types[i])
	}
	b
}
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
n <- 700
i <- seq(length = n)
f <- as.integer(i %% 4 + 1)
f[i %% 9 == 0] <- NA
attr(f, "levels") <- c("p", "q", "r", "s")
oldClass(f) <- "factor"
s <- paste("t", i, sep = "")
s[i %% 7 == 0] <- NA
a <- i / 8
a[i %% 11 == 0] <- NA
td <- new("timeDate", .Data = list(as.integer(3650 + i %% 5), as.integer(1000 * i)))
d <- data.frame(a = a, s = s, f = f, t = td, b = -i)
types <- c("double", "string", "factor", "timeDate", "double")
b1 <- newbuf(c("a", "s", "f", "t", "b"), types)
b2 <- newbuf(c("a", "s", "f", "t", "b", "z"), c(types, "double"))
w <- node("DQKProcConvertDataFrame")
dqk.set(w, "outbuf", b1)
dqk.set(w, "data.address", dqk.data.address(d))
dqk.set(w, "total.rows", n)
tr <- node("DQKProcTovanTransform")
dqk.set(tr, "inbuf", b1)
dqk.set(tr, "outbuf", b2)
dqk.set(tr, "transform", "function(df) { df$z <- df$a + df$b; df }")
out <- dqk.data.address(list(numeric(n), character(n), character(n), list(integer(n), integer(n)), numeric(n), numeric(n)))
r <- node("DQKProcConvertDataFrame")
dqk.set(r, "do.write", F)
dqk.set(r, "inbuf", b2)
dqk.set(r, "data.address", out)
dqk.set(r, "data.frame.number", 0)
dqk.set(r, "selected.rows", 0, n - 1)
dqk.set(r, "num.selected.columns", 6)
for(k in 1:6) dqk.set(r, "selected.column", k - 1, k - 1)
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
for(b in list(b1, b2)) dqk.set(b, "init")
for(x in list(w, tr, r)) { dqk.set(x, "num.rows", 130); dqk.set(x, "init"); dqk.set(p, "add.proc", x) }
dqk.set(p, "execute", 1000)
for(x in list(w, tr, r)) print(dqk.get(x, "error"))
v <- dqk.data.value(out)
identical(v[[1]], a)
identical(is.na(v[[2]]), is.na(s))
all(v[[2]] == s, na.rm = T)
k <- unclass(f)
k[is.na(k)] <- 5
lev <- c("p", "q", "r", "s", "NA")[k]
identical(v[[3]], lev)
identical(v[[4]][[1]], td@.Data[[1]])
identical(v[[4]][[2]], td@.Data[[2]])
identical(v[[5]], as.double(-i))
identical(v[[6]], a - i)
# The same rows without the time-date column: the frame the function is
# given is the one the S helpers build from its parts, and a returned
# logical column arrives as 1 and 0.
d2 <- data.frame(a = a, s = s, f = f, b = -i)
types2 <- c("double", "string", "factor", "double")
b3 <- newbuf(c("a", "s", "f", "b"), types2)
b4 <- newbuf(c("a", "s", "f", "b", "z", "g"), c(types2, "double", "double"))
w2 <- node("DQKProcConvertDataFrame")
dqk.set(w2, "outbuf", b3)
dqk.set(w2, "data.address", dqk.data.address(d2))
dqk.set(w2, "total.rows", n)
same <- T
check <- function(df)
{
	sp <- .dqk.split(df)
	ref <- .dqk.frame(list(sp[[3]], sp[[2]], sp[[4]], sp[[1]], sp[[5]]))
	same <<- same && identical(df, ref) && identical(names(df), c("a", "s", "f", "b")) &&
		length(levels(df$f)) == 4 && inherits(df$f, "factor") &&
		inherits(df, "data.frame")
	df$z <- df$a + df$b
	df$g <- df$a > 40
	df
}
tr2 <- node("DQKProcTovanTransform")
dqk.set(tr2, "inbuf", b3)
dqk.set(tr2, "outbuf", b4)
dqk.set(tr2, "transform", "check")
out2 <- dqk.data.address(list(numeric(n), character(n), character(n), numeric(n), numeric(n), numeric(n)))
r2 <- node("DQKProcConvertDataFrame")
dqk.set(r2, "do.write", F)
dqk.set(r2, "inbuf", b4)
dqk.set(r2, "data.address", out2)
dqk.set(r2, "data.frame.number", 0)
dqk.set(r2, "selected.rows", 0, n - 1)
dqk.set(r2, "num.selected.columns", 6)
for(k in 1:6) dqk.set(r2, "selected.column", k - 1, k - 1)
p2 <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
for(b in list(b3, b4)) dqk.set(b, "init")
for(x in list(w2, tr2, r2)) { dqk.set(x, "num.rows", 130); dqk.set(x, "init"); dqk.set(p2, "add.proc", x) }
dqk.set(p2, "execute", 1000)
for(x in list(w2, tr2, r2)) print(dqk.get(x, "error"))
same
v2 <- dqk.data.value(out2)
identical(v2[[1]], a)
all(v2[[2]] == s, na.rm = T)
identical(v2[[3]], lev)
identical(v2[[4]], as.double(-i))
identical(v2[[5]], a - i)
g <- as.double(a > 40)
identical(v2[[6]], g)
