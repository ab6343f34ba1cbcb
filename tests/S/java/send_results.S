# sjava.send.results, the evaluation the Java session asks for.
# Printed output is captured in a file of the call's own: a link planted
# under the old fixed name is left alone, and nothing is left behind.
system("mkdir tmpd && echo precious > victim && ln -s ../victim tmpd/sjava.output")
setenv("S_TMPDIR=tmpd")
getenv("S_TMPDIR")
r <- sjava.send.results("print(1:3)", output = T)
r
readLines("victim")
system("ls -A tmpd", intern = T)
# an error while printing leaves no file behind either
sjava.send.results("{print(2); stop(\"bad\")}", output = T)
system("ls -A tmpd", intern = T)
# a NULL value is a result like any other
sjava.send.results("NULL")
sjava.send.results("NULL", output = T, expression = T)
