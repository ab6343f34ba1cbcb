attach(list(a = 1, b = "two"), name = "lst")
search()
a
get("b", where = "lst")
objects(where = 2)
assign("c3", 3, where = 2)
objects(where = "lst")
attach(NULL, name = "empty", pos = 3)
search()[2:4]
assign("e", 5, where = "empty")
e
find("e", numeric = T)
attach(list(1, 2))
attach(1:3)
attach(list(a = 1), purpose = 5)
detach("empty")
search()[2:3]
attach(list(z = 26), pos = 99, purpose = 4)
search()[2]
exists("z")
# a data frame made with structure() has its components as the database's objects
df <- structure(list(u = 1:2, v = "w"), class = "data.frame")
attach(df, pos = 2, name = "df")
c(u, 9L)
v
detach("df")
