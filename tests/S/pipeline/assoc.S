# The association-rules node: its library, input formats and the
# item-extraction mode.
z <- dyn.load("../../libdqkeval.so")
newbuf <- function(names, types) {
	b <- dqk.create("DQKMemoryBuf", c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", length(names))
	for(i in seq(along = names)) {
		dqk.set(b, "column.name", i - 1, names[i])
		dqk.set(b, "column.type", i - 1, types[i])
	}
	b
}
node <- function(class) dqk.create(class, c("DQKProc", "DQKObj"))
ar <- node("DQKProcAssocRules")
dqk.set(ar, "inbuf", newbuf("item", "string"))
dqk.set(ar, "outbuf", newbuf(c("item", "transaction"), c("string", "double")))
dqk.set(ar, "add.item.column", 1)
# without the library loaded
dqk.set(ar, "init")
dqk.get(ar, "error")
z <- dyn.load("../../libapriori.so")
# with it, mining rules over a buffer in memory is refused: the rules take
# several passes over the transactions
dqk.set(ar, "clear.messages")
dqk.set(ar, "init")
dqk.get(ar, "error")
# format names
for(f in c("item.list", "column.value", "column.flag", "transaction.id", "Item.List"))
	{ dqk.set(ar, "input.format", f); print(dqk.get(ar, "input.format")) }
dqk.set(ar, "input.format", "transaction.id")
dqk.set(ar, "init")
dqk.get(ar, "error")
dqk.set(ar, "clear.columns")
dqk.set(ar, "clear.messages")
dqk.set(ar, "init")
dqk.get(ar, "error")
# IDs 1, 1, 2, 1 make three transactions; items one per row
d <- data.frame(id = c(1, 1, 2, 1), item = c("a", "b", "c", "d"))
b1 <- newbuf(c("id", "item"), c("double", "string"))
b2 <- newbuf(c("item", "transaction"), c("string", "double"))
w <- node("DQKProcConvertDataFrame")
dqk.set(w, "outbuf", b1)
dqk.set(w, "data.address", dqk.data.address(d))
dqk.set(w, "total.rows", 4)
ar <- node("DQKProcAssocRules")
dqk.set(ar, "inbuf", b1)
dqk.set(ar, "outbuf", b2)
dqk.set(ar, "input.format", "transaction.id")
dqk.set(ar, "add.id.column", 0)
dqk.set(ar, "add.item.column", 1)
dqk.set(ar, "add.item.column", 7)
dqk.set(ar, "extract.items", T)
a <- dqk.data.address(list(character(4), numeric(4)))
r <- node("DQKProcConvertDataFrame")
dqk.set(r, "do.write", F)
dqk.set(r, "inbuf", b2)
dqk.set(r, "data.address", a)
dqk.set(r, "data.frame.number", 0)
dqk.set(r, "selected.rows", 0, 3)
dqk.set(r, "num.selected.columns", 2)
dqk.set(r, "selected.column", 0, 0)
dqk.set(r, "selected.column", 1, 1)
p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
for(b in list(b1, b2)) dqk.set(b, "init")
for(n in list(w, ar, r)) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
dqk.set(p, "execute", 100)
for(n in list(w, ar, r)) print(dqk.get(n, "error"))
dqk.data.value(a)
# a node run again with items given beforehand counts the new input from
# scratch: a in 5 of 5 transactions, b in 1 (the second run showed the
# first run's counts, a and b in 3 of 5)
stored <- function(d) {
	b <- dqk.create("DQKBackingFileBuf", c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", 2)
	for(i in 1:2) { dqk.set(b, "column.name", i - 1, names(d)[i]); dqk.set(b, "column.type", i - 1, "string") }
	dqk.set(b, "backing.file.name", "tx.rows")
	w <- node("DQKProcConvertDataFrame")
	dqk.set(w, "outbuf", b)
	dqk.set(w, "data.address", dqk.data.address(d))
	dqk.set(w, "total.rows", length(d[[1]]))
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	dqk.set(b, "init"); dqk.set(w, "init"); dqk.set(p, "add.proc", w)
	dqk.set(p, "execute", 100)
	dqk.set(b, "close.backing.file")
	b <- dqk.create("DQKBackingFileBuf", c("DQKBuf", "DQKObj"))
	dqk.set(b, "num.columns", 2)
	for(i in 1:2) { dqk.set(b, "column.name", i - 1, names(d)[i]); dqk.set(b, "column.type", i - 1, "string") }
	dqk.set(b, "backing.file.name", "tx.rows")
	dqk.set(b, "backing.file.total.rows", length(d[[1]]))
	b
}
ar <- node("DQKProcAssocRules")
dqk.set(ar, "clear.init.items")
dqk.set(ar, "add.init.item", "a")
dqk.set(ar, "add.init.item", "b")
dqk.set(ar, "use.init.items", T)
dqk.set(ar, "add.item.column", 0)
dqk.set(ar, "add.item.column", 1)
dqk.set(ar, "min.support", 0.2)
dqk.set(ar, "min.confidence", 0)
for(d in list(data.frame(i1 = c("a", "a", "b", "c", "a"), i2 = c("b", "c", "c", "d", "b")),
	data.frame(i1 = c("a", "a", "a", "a", "a"), i2 = c("b", "c", "c", "d", "c")))) {
	b2 <- stored(d)
	b3 <- newbuf(c("rule", "support", "confidence", "lift"), c("string", "double", "double", "double"))
	dqk.set(ar, "inbuf", b2)
	dqk.set(ar, "outbuf", b3)
	pr <- node("DQKProcPrintf")
	dqk.set(pr, "inbuf", b3)
	dqk.set(pr, "num.to.print", 10)
	p <- dqk.create("DQKPipeline", c("DQKPipeline", "DQKObj"))
	for(b in list(b2, b3)) dqk.set(b, "init")
	for(n in list(ar, pr)) { dqk.set(n, "init"); dqk.set(p, "add.proc", n) }
	dqk.set(p, "execute", 100)
	print(dqk.get(ar, "error"))
}
