x <- scan(n = 2)
1 2 3 + 4
x
y <- scan(what = "", n = 1)
first y
z <- scan(n = 1)
7
z
