u <- uniqueFileName("abcdefgh", ".")
substring(u, 1, 7)
