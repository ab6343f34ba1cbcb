# More digits than a double holds print as 22 significant digits, however
# large the count (a count beyond an int printed 1 digit).
options(digits = 1e30)
pi
options(digits = 7)
print(pi, digits = 1e30)
format(pi, digits = 1e30)
print(pi, digits = 40)
pi
