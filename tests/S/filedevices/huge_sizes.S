# Plot sizes whose thousandths of an inch single precision cannot hold as
# whole numbers are refused by the pic and HP-GL devices (an HP-GL file of
# a 1e30-inch plot held coordinates of -9223372036854775808); no device is
# left behind.
hpgl("h.hpgl", width = 1e30)
hpgl("h.hpgl", height = 16777)
pic("p.pic", width = 1e30)
pic("p.pic", height = 16778)
dev.cur()
# the largest sizes still give files their readers take
hpgl("h.hpgl", width = 16776, height = 16776)
.Lines(c(0.1, 0.9), c(0.1, 0.9))
dev.off()
system("grep -c -- '-9223372036854775808' h.hpgl; hp2xx -q -m png -f h.png h.hpgl > /dev/null 2>&1; echo $?", intern = T)
pic("p.pic", width = 16777, height = 16777)
.Lines(c(0.1, 0.9), c(0.1, 0.9))
dev.off()
system("groff -p -Tps p.pic > p.ps 2> /dev/null; echo $?; gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage p.ps 2>&1; echo $?", intern = T)
