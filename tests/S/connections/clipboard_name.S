# The word "clipboard", in any case, given to cat as its file names the
# clipboard connection: the text goes to the clipboard's cache, no file of
# that name is made.
cat("hello", "there\n", file = "clipboard")
readLines("clipboard")
{cat("one\n", file = "CLIPBOARD"); cat("two\n", file = "Clipboard", append = T)}
readLines(clipboard())
system("test -e clipboard || test -e CLIPBOARD || test -e Clipboard && echo file || echo none", intern = T)
