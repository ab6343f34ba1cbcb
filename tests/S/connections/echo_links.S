# Echoing through a connection: the fifos are made where nobody else can
# put a name, so links planted under their old names in the working data
# are neither followed nor removed, and echoing works.
system("echo precious > victim && ln -s ../victim .Data/__stdout && ln -s ../victim .Data/__stderr")
echoConnection(file("echo.txt"))
cat("hello\n")
echoConnection(NULL)
readLines("victim")
readLines("echo.txt")
system("ls -A .Data | grep __", intern = T)
