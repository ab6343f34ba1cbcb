# The working database cannot be moved behind a read-only one, nor a
# read-only one moved to the front: assignments would then fail.
search()
database.status(2)
database.move(1, 3)
database.move(3, 1)
search()
x <- 1
find("x")
attach(NULL, name = "scratch", pos = 2)
database.move(1, 3)
search()
y <- 2
find("y")
database.move(3, 1)
search()[1:3]
