x <- scan(n = 3)
1 2
3
x
y <- scan(what = list("", 0), n = 4)
a 1
b 2
y
