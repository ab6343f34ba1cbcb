# Splitting at a separator written in several bytes of UTF-8 keeps the
# other characters whole; one-byte separators split as before.
cases <- list(list("a\303\251b\303\251c", "\303\251", list("a", "b", "c")),
	list("a\342\202\254b\342\202\254", "\342\202\254", list("a", "b", "")),
	list("x\360\237\230\200y", "\360\237\230\200", list("x", "y")),
	list("a\303\251b", "a", list("", "\303\251b")),
	list("a,b,,c", ",", list("a", "b", "", "c")))
for(k in cases) {
	r <- unpaste(k[[1]], sep = k[[2]])
	print(length(r) == length(k[[3]]) && all(unlist(r) == unlist(k[[3]])))
}
unpaste(c("p\303\251q", "r", "\303\251"), sep = "\303\251")
