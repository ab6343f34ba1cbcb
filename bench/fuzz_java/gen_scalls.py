#!/usr/bin/python3
"""Writes S code that calls Java from the engine at random with hostile values.

    gen_scalls.py SEED N CLASSES > calls.S

CLASSES is the folder of the test classes (build/fixtures/java).  The code
is piped into one session, where an S error ends only its own line; a crash
or a hang ends the session before its last line, "calls done", which run.sh
looks for.  Values that must come back unchanged (UTF-8 texts byte for byte,
doubles bit for bit, 64-bit integers, with NA as its bits: no NA is
translated either way) are compared in S, and a difference prints a line
starting "FLAG".  (A byte that begins no UTF-8 sequence comes back as the
UTF-8 of its Latin-1 character, so those texts are not compared.)
"""
import random
import sys

seed, n, classes = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
g = random.Random(seed)

TEXTS = ['""', '"a"', '"\\001\\002"', '"\\360\\237\\230\\200"', '"\\355\\240\\200"',
         '"\\300\\200"', '"\\303\\251t\\303\\251"', 'paste(rep("\\344\\270\\255", 1e5), collapse = "")',
         'paste(rep("x", 1e6), collapse = "")', '"\\\\"', '"\\""', '"\\377\\376x"', 'NA', 'character(0)',
         'c("a", NA, "b")']
NUMS = ['NA', 'NaN', 'Inf', '-Inf', '-0.0', '0', '2^31', '-2^31', '2^31 - 1', '2^63', '-2^63', '1e308', '5e-324',
        '1.5', '-1.5', '2^53 + 1', 'numeric(0)', 'c(1, NA, NaN)', 'rep(0.5, 1e6)', '9223372036854775807',
        '-9223372036854775807', '2147483647', '-2147483648', 'NA_integer_', '1:1e6', 'integer(0)', 'T', 'F',
        'c(T, NA)', 'logical(0)', 'rawFromHex("00ff80")', 'as(1.5, "single")', '1i', 'NULL', 'list()',
        'list(1, "a", NULL)', 'sin', 'quote(x)', 'matrix(1:4, 2)', 'c(a = 1)', 'factor("a")']
VALUES = TEXTS + NUMS

# (method, descriptor, how many arguments)
METHODS = [
    ('z', '(Z)Z'), ('b', '(B)B'), ('c', '(C)C'), ('s', '(S)S'), ('i', '(I)I'), ('j', '(J)J'), ('f', '(F)F'),
    ('d', '(D)D'), ('t', '(Ljava/lang/String;)Ljava/lang/String;'), ('za', '([Z)[Z'), ('ba', '([B)[B'),
    ('ca', '([C)[C'), ('sa', '([S)[S'), ('ia', '([I)[I'), ('ja', '([J)[J'), ('fa', '([F)[F'), ('da', '([D)[D'),
    ('ta', '([Ljava/lang/String;)[Ljava/lang/String;'), ('oa', '([Ljava/lang/Object;)[Ljava/lang/Object;'),
    ('showObjects', '([Ljava/lang/Object;)Ljava/lang/String;'), ('boxed', '(I)Ljava/lang/Object;'),
    ('boom', '(Ljava/lang/String;)V'), ('exceptionText', '(Ljava/lang/String;)Ljava/lang/String;'),
    ('repeated', '(Ljava/lang/String;I)Ljava/lang/String;'), ('length', '(Ljava/lang/String;)I'),
    ('codePoints', '(Ljava/lang/String;)[I'), ('fromCodePoints', '([I)Ljava/lang/String;'),
    ('fromCodePointsArray', '([I)[Ljava/lang/String;'), ('fromCodePointsObject', '([I)Ljava/lang/Object;'),
    ('bits', '([D)[J'), ('withNull', '()[Ljava/lang/String;'), ('nullString', '()Ljava/lang/String;'),
    ('nullObject', '()Ljava/lang/Object;'), ('nullDoubles', '()[D'), ('chars', '(I)[C'),
    ('show', '(ZBCSIJFDLjava/lang/String;)Ljava/lang/String;'),
]
BAD_DESCRIPTORS = ['', '(', ')', '(I', '()', '()V()', '(Lnope;)V', '(L;)V', '([[[[[[[[[[I)V', '(Q)V',
                   '(' + 'I' * 300 + ')V', '(I)I extra', '(Ljava/lang/String)V', 'NA']
BAD_CLASSES = ['""', '"java/lang/Nope"', '"java.lang.String"', '"../JFix"', '"[I"', 'NA', 'character(0)',
               'c("JFix", "JFix")', '1', 'paste(rep("a", 1e5), collapse = "")', '"JFix\\001"']

def args_for(desc):
    inner = desc[1:desc.index(')')] if ')' in desc else ''
    k, count = 0, 0
    while k < len(inner):
        while k < len(inner) and inner[k] == '[':
            k += 1
        if k < len(inner) and inner[k] == 'L':
            k = inner.index(';', k) + 1 if ';' in inner[k:] else len(inner)
        else:
            k += 1
        count += 1
    return count

out = ['java.attach.class.path("%s")' % classes,
       'chk <- function(what, got, want) if (!identical(got, want)) cat("FLAG", what, "\\n")',
       'bits <- function(x) java.call("JFix", "bits", "([D)[J", list(x))']
for k in range(n):
    r = g.random()
    if r < 0.55:
        m, desc = g.choice(METHODS)
        a = [g.choice(VALUES) for _ in range(args_for(desc))]
        if g.random() < 0.1:  # one argument too many or too few
            a = a[:-1] if a and g.random() < 0.5 else a + [g.choice(VALUES)]
        out.append('java.call("JFix", "%s", "%s", list(%s))' % (m, desc, ', '.join(a)))
    elif r < 0.65:
        out.append('java.call(%s, "t", "(Ljava/lang/String;)Ljava/lang/String;", list("a"))'
                   % g.choice(BAD_CLASSES))
    elif r < 0.75:
        out.append('java.call("JFix", "t", "%s", list(%s))' % (g.choice(BAD_DESCRIPTORS), g.choice(VALUES)))
    elif r < 0.9:
        # round trips that must hold
        t = g.choice(TEXTS[:11])
        out.append('x <- %s; chk("text %d", java.call("JFix", "t", "(Ljava/lang/String;)Ljava/lang/String;", list(x)), x)'
                   % (t, k))
        out.append('x <- %s; chk("texts %d", java.call("JFix", "ta", "([Ljava/lang/String;)[Ljava/lang/String;", list(x)), x)'
                   % (g.choice(TEXTS[:11] + ['c("a", "", "\\302\\200")']), k))
    else:
        d = g.choice(['c(NA, NaN, Inf, -Inf, -0.0, 5e-324, 1e308)', 'rep(-0.0, 3)', 'c(1.5, NA)'])
        out.append('x <- %s; chk("doubles %d", bits(java.call("JFix", "da", "([D)[D", list(x))), bits(x))' % (d, k))
        i = g.choice(['c(9223372036854775807L, -9223372036854775807L, NA)', 'c(-9007199254740993L, 2L)'])
        out.append('x <- %s; chk("longs %d", java.call("JFix", "ja", "([J)[J", list(x)), x)' % (i, k))
out.append('cat("calls done\\n")')
print('\n'.join(out))
