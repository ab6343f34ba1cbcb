n <- .Call("S_indentSection", "aaa bbb ccc ddd eee fff ggg hhh iii jjj", "##", T, 20, "")
cat("\n")
n
n <- .Call("S_indentSection", c("one", "two", "x\ny", "p\n\nq"), c("A:", "B:"), F, 20, "")
cat("\n")
n
n <- .Call("S_indentSection", "ab\n\b\bcd", "\t", F, 80, "")
cat("\n")
n
n <- .Call("S_indentSections", list("a b", list("c\nd", "e")), "> ", T, 20, "")
cat("\n")
n
.Call("S_indentSection", "x", NULL, T, 20, "")
.Call("s_fill_strings", "abc def ghi", 5)
.Call("s_protect_sgml_symbols", c("<b>", "a < b", "x & y"))
