# Fixture maker for contr_poly.S: the orthonormal polynomial contrasts over
# the scores 1..k, worked out in 60-digit arithmetic with mpmath (centred
# powers orthogonalised twice by Gram-Schmidt, unit length, last entry
# positive), printed to 17 digits.  Run with /usr/bin/python3 > contr_poly.S.
import mpmath as mp
mp.mp.dps = 60

def contrasts(k):
    x = [mp.mpf(i + 1) for i in range(k)]
    m = sum(x) / k
    cols = []
    for j in range(k):
        v = [(xi - m) ** j for xi in x]
        for _ in range(2):
            for c in cols:
                d = sum(a * b for a, b in zip(v, c))
                v = [a - d * b for a, b in zip(v, c)]
        n = mp.sqrt(sum(a * a for a in v))
        v = [a / n for a in v]
        if v[-1] < 0:
            v = [-a for a in v]
        cols.append(v)
    return cols[1:]

print("# Orthogonal polynomial contrasts against values worked out in 60-digit")
print("# arithmetic (make_contr_poly.py, mpmath): every entry within a few units")
print("# in the last place, for 2 to 20 levels; names and shapes at the edges.")
for k in (2, 3, 4, 5, 11, 20):
    vals = [mp.nstr(a, 17, min_fixed=-30, max_fixed=30) for c in contrasts(k) for a in c]
    print("ref <- matrix(c(%s), %d, %d)" % (", ".join(vals), k, k - 1))
    print("m <- contr.poly(%d)" % k)
    print("c(dim(m), max(abs(m - ref)) < 1e-15)")
print("dimnames(contr.poly(5))")
print("dim(contr.poly(1))")
print("dimnames(contr.poly(c(\"lo\", \"mid\", \"hi\")))")
print("p <- contr.poly(20)")
print("max(abs(t(p) %*% p - contr.helmert(19, F))) < 1e-15")
print("# odd degrees are exactly 0 at the middle level")
print("sum(abs(c(contr.poly(3)[2, 1], contr.poly(7)[4, c(1, 3, 5)])))")
