# Oracle for fftchk_far.S.  The allowed transform lengths, by the factoring rules written out directly
# (squares of 4, then odd squares, the square-free rest with its product at
# most 209, primes at most 23, at most 11 factors), and the nearest allowed
# lengths below and above a length.
import sympy

def ok(n):
    # a prime factor above 23 is refused whichever rule meets it first
    # (sympy's factorisation finds it without walking the literal loops)
    if max(sympy.factorint(n), default=1) > 23: return False
    k, m = n, 0
    while k % 16 == 0:
        k //= 16; m += 1
    j = 3
    while j * j <= k:
        while k % (j * j) == 0:
            if j > 23: return False
            k //= j * j; m += 1
        j += 2
    kt = m
    if k <= 4:
        m += (k != 1)
    else:
        if k % 4 == 0:
            k //= 4; m += 1
        kt = m
        prod, j = 1, 2
        while j <= k:
            if k % j == 0:
                if j > 23: return False
                k //= j; prod *= j; m += 1
            j = 3 if j == 2 else j + 2
        if prod > 209: return False
    return m + kt <= 11

def fac(n):
    """The factoring rules step by step: (code, number of factors, number of
    square factors) at the point where the factoring ends."""
    k, m, kt = n, 0, 0
    def put():
        nonlocal m
        if m + 1 > 11: return False
        m += 1
        return True
    while k % 16 == 0:
        if not put(): return 1, m, kt
        k //= 16
    j = 3
    while j * j <= k:
        while k % (j * j) == 0:
            if j > 23: return 2, m, kt
            if not put(): return 1, m, kt
            k //= j * j
        j += 2
    if k <= 4:
        kt = m
        if k != 1 and not put(): return 1, m, kt
    else:
        if k % 4 == 0:
            if not put(): return 1, m, kt
            k //= 4
        kt = m
        prod, j = 1, 2
        while j <= k:
            if k % j == 0:
                if j > 23: return 2, m, kt
                if not put(): return 1, m, kt
                k //= j; prod *= j
            j = 3 if j == 2 else j + 2
        if prod > 209: return 3, m, kt
    for _ in range(kt):
        if not put(): return 1, m, kt
    return 0, m, kt

def chk(n):
    if ok(n): return n, n
    lo = n - 1
    while lo > 1 and not ok(lo): lo -= 1
    hi = n + 1
    while not ok(hi): hi += 1
    return lo, hi

if __name__ == "__main__":
    # fftfac where a factor above 23 ends the factoring (code, M, KT)
    for n in [29 * 29, 4 * 3 * 29, 16 * 5 * 7 * 31, 3 * 5 * 7 * 11 * 13 * 23 * 47, 2 * 10007]:
        print(n, *fac(n))
    # fftchk far from any allowed length (takes a couple of minutes)
    for n in [999983, 1000003, 1000000007, 2**30 + 1]:
        print(n, *chk(n))
