# A dump's object with internal names is the pair (object, names) as a
# list; a dump that gives that class to a vector of another mode is
# refused, also inside a list and through data.get, and nothing is made.
h <- "## Dump S Version 4 Dump ##"
cat(h, "a", ".named_I", "integer", "2", "1", "2", sep = "\n", file = "int.dump")
cat(h, "a", ".named_I", "character", "2", "x", "y", sep = "\n", file = "chr.dump")
cat(h, "a", ".named_I", "numeric", "2", "1.5", "2", sep = "\n", file = "num.dump")
cat(h, "a", "list", "list", "1", ".named_I", "integer", "2", "1", "2", sep = "\n", file = "inner.dump")
data.restore("int.dump")
exists("a")
data.restore("chr.dump")
exists("a")
data.restore("num.dump")
exists("a")
data.restore("inner.dump")
exists("a")
cat(".named_I", "integer", "2", "1", "2", sep = "\n", file = "int.put")
data.get("int.put")
# the well-formed pair: a list and its names
cat(h, "a", ".named_I", "list", "2", "list", "list", "1", "integer", "integer", "1", "7",
    "character", "character", "1", "n", sep = "\n", file = "ok.dump")
data.restore("ok.dump")
a
