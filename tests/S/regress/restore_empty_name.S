cat("## Dump S Version 4 Dump ##\ny\ninteger\ninteger\n1\n5\n\ninteger\ninteger\n1\n2\n", file = "empty_name.dump")
data.restore("empty_name.dump")
exists("y")
