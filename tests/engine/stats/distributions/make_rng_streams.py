#!/usr/bin/python3
# Writes rng_streams.txt: the uniform streams of the two generators from a
# model written from their description alone (32-bit word arithmetic), and
# the Mersenne Twister words cross-checked against NumPy's RandomState
# (an independent MT19937 seeded the same way).
#   /usr/bin/python3 make_rng_streams.py > rng_streams.txt
# Lines: "sd SEED u1 ... u20" (Super-Duper after setseed(SEED)),
#        "sdseed SEED w1 ... w12" (the stored seed after those 20 draws),
#        "mt SEED w1 ... w20" (first words), "mtu SEED u1 ... u20",
#        "rnorm SEED z1 ... z10" (Super-Duper, ratio of uniforms).
import math
import numpy as np

M32 = 0xffffffff

def pow32(b, e):
    r = 1
    while e:
        if e & 1:
            r = (r * b) & M32
        b = (b * b) & M32
        e >>= 1
    return r

class SuperDuper:
    def __init__(self, s):
        self.c = (pow32(69069, (s * (1 << 20)) & M32) * 1803752341) & M32
        self.t = 0xdc5e45a0
    def unif(self):
        while True:
            self.c = (self.c * 69069) & M32
            self.t ^= self.t >> 15
            self.t ^= (self.t << 17) & M32
            u = (self.c ^ self.t) >> 1
            if u:
                return u / 2.0 ** 31
    def seed_words(self):
        c, t, out = self.c, self.t, []
        for _ in range(6):
            out.append(c & 63); c >>= 6
        for _ in range(6):
            out.append(t & 63); t >>= 6
        return out

class MT:
    def __init__(self, s):
        self.mt = [s & M32]
        for i in range(1, 624):
            p = self.mt[-1]
            self.mt.append((1812433253 * (p ^ (p >> 30)) + i) & M32)
        self.i = 624
    def word(self):
        mt = self.mt
        if self.i >= 624:
            for k in range(624):
                y = (mt[k] & 0x80000000) | (mt[(k + 1) % 624] & 0x7fffffff)
                mt[k] = mt[(k + 397) % 624] ^ (y >> 1) ^ (0x9908b0df if y & 1 else 0)
            self.i = 0
        y = mt[self.i]; self.i += 1
        y ^= y >> 11
        y ^= (y << 7) & 0x9d2c5680
        y ^= (y << 15) & 0xefc60000
        y ^= y >> 18
        return y & M32
    def unif(self):
        while True:
            w = self.word()
            if w:
                return w / 2.0 ** 32

def rnorm(g):
    while True:
        U = g.unif(); V = g.unif()
        x = 1.7155277699214135 * (V - 0.5) / U
        z = x * x / 4
        if z <= 1 - U or z <= -math.log(U):
            return x

for s in [0, 1, 12345, 4096, 2**31 + 7]:
    g = SuperDuper(s)
    print("sd", s, " ".join(repr(g.unif()) for _ in range(20)))
    print("sdseed", s, " ".join(str(w) for w in g.seed_words()))
    g = SuperDuper(s)
    print("rnorm", s, " ".join(repr(rnorm(g)) for _ in range(10)))
for s in [5489, 1, 20261216]:
    m = MT(s)
    words = [m.word() for _ in range(20)]
    ref = np.random.RandomState(s).randint(0, 2**32, size=20, dtype=np.uint32)
    assert words == [int(w) for w in ref]
    print("mt", s, " ".join(str(w) for w in words))
    m = MT(s)
    print("mtu", s, " ".join(repr(m.unif()) for _ in range(20)))
m = MT(5489)
for _ in range(9999):
    m.word()
print("mt10000", 5489, m.word())

# tausval after t shift-register steps from 0xdc5e45a0: a plain loop for
# small t; for t = 2^32 - 1 the step as a bit matrix over GF(2) raised to
# the t-th power (checked against the loop on the small counts).
def taus_step(x):
    x ^= x >> 15
    x ^= (x << 17) & M32
    return x

def taus_loop(t):
    x = 0xdc5e45a0
    for _ in range(t):
        x = taus_step(x)
    return x

def taus_power(t):
    cols = [taus_step(1 << j) for j in range(32)]   # the step
    acc = [1 << j for j in range(32)]                # identity
    def apply(m, x):
        r = 0
        for j in range(32):
            if x >> j & 1:
                r ^= m[j]
        return r
    while t:
        if t & 1:
            acc = [apply(cols, c) for c in acc]
        cols = [apply(cols, c) for c in cols]
        t >>= 1
    return apply(acc, 0xdc5e45a0)

for t in [0, 1, 2, 1000, 199999]:
    assert taus_loop(t) == taus_power(t)
    print("taus", t, taus_loop(t))
print("taus", 2**32 - 1, taus_power(2**32 - 1))
