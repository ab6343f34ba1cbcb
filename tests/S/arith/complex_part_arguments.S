# Re, Im, Mod and Arg of what is no number: the error names the call typed.
Re(quote(z))
Im(list(1i))
Mod(data.frame(a = 1))
Arg(function(x) x)
Mod(3+4i)
