# The old-style brush, spin, image, printgraph and text-mode calls check their
# arguments before any device request.
m2 <- matrix(c(1, 2, 3, 4, 5, 6, 7, 8, 9, 10), 5, 2)
brush(m2, spin = T)
spin(m2, highlight = 1:3)
image(1:3, 1:2, matrix(1:6, 3, 2), zlim = c(5, 1))
image(1:3, 1:2, matrix(1:6, 3, 2), zlim = 1:3)
image(1:4, 1:2, matrix(1:6, 3, 2), xlim = c(0, 1), add = T, nosuch = 2)
textmode(1)
textmode(what = 1)
printgraph(file = "a\"b")
printgraph(paper = paste(rep("x", 32), collapse = ""))
printgraph(debug = T)
