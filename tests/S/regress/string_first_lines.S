"abc
def"
'x
y'; 1
2; "p
q"
3
