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
