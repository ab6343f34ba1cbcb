# print() takes the significant digits for that print alone; option
# "digits" is back as it was after it.
print(pi, digits = 3)
pi
print(c(a = 1/3, b = 2), digits = 2)
print(matrix(c(pi, exp(1)), 1), digits = 12)
x <- print(1/7, digits = 17)
x
options("digits")
