# Times Python's own parser (ast.parse) on generated code of a similar shape,
# for scale next to the engine's parser (bench/parse).  Argument: functions.
import ast,time
s=''.join('def f%d(x, y=%d, *a):\n    z = x * y + abs(x - %d.5) ** 0.5 / 2\n    if z > 10 and z == z:\n        z = z - 1\n    else:\n        z = z + 1e-3\n    for j in range(len(x)):\n        x[j] = x[j] ** 2 %% 7\n    out = dict(a=x, b="text %d", c=[1, 2, 3])\n    out["d"] = [v[1:] for v in out]\n    while z < 100:\n        z = z * 2\n    return g(out, *a)\nresult%d = f%d(range(10), y=-2)\n' % (k,k,k,k,k,k) for k in range(int(__import__("sys").argv[1])))
n=len(s)/1048576; t=time.time(); ast.parse(s); d=time.time()-t
print('python ast.parse: %.1f MB in %.3f s: %.1f MB/s' % (n, d, n/d))
