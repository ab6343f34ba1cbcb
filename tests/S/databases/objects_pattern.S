# objects and ls keep only the names a regular expression matches, in the
# database's sorted order; a bad expression is an error of the matcher.
assign("abc1", 1); assign("abd2", 2); assign("xab", 3)
objects(pattern = "^ab")
objects(pattern = "b")
objects(pattern = "zzz")
objects(2, pattern = "^c$")
ls(pattern = "1$")
objects(pattern = "(")
