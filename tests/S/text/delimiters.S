r <- matchDelimiters(c("x(a\\)b(c))", "(a", "(a # )\n)", "no"), c("(", ")"), "\\", "#")
r[1]
r[2]
r[3]
r[4]
attr(r, "match.length")
r <- matchDelimiters("say 'a' and 'b'", c("'", "'"))
r[1]
attr(r, "match.length")
matchDelimiters("x", "(")
substituteString("a", "-", c("banana", "xyz"))
substituteString("a", "-", "banana", global = F)
substituteString("(a)(n)", "\\2\\1", "banana")
substituteString("a.", "\\", "xa.a.", fixed = T)
