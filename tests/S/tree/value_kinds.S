# The tree functions refuse an object that is no tree against the call typed.
prune.tree(factor(c("a", "b")))
shrink.tree(list(1, 2))
post.tree(factor("a"))
predict.tree(factor("a"))
