# Rule sets of the built-in zone table, in chain order (head first).
NZ = """1990 -1 1 3600 10 2 0 1 7200 3 2 0 15 7200
1989 1989 1 3600 10 2 0 8 7200 3 2 0 1 7200
-1 1988 1 3600 10 1 0 0 7200 3 2 0 1 7200"""
NSW = """2007 -1 1 3600 10 1 0 0 7200 3 1 0 0 7200
2006 2006 1 3600 10 1 0 0 7200 4 2 0 1 7200
2001 2005 1 3600 10 1 0 0 7200 3 1 0 0 7200
2000 2000 1 3600 8 1 0 0 7200 3 1 0 0 7200
1996 1999 1 3600 10 1 0 0 7200 3 1 0 0 7200
1990 1995 1 3600 10 1 0 0 7200 3 2 0 1 7200
1987 1989 1 3600 10 1 0 0 7200 3 2 0 15 7200
1986 1986 1 3600 10 0 19 0 7200 3 2 0 15 7200
1983 1985 1 3600 10 1 0 0 7200 3 2 0 1 7200
1982 1982 1 3600 10 1 0 0 7200 4 2 0 1 7200
-1 1981 1 3600 10 1 0 0 7200 3 2 0 1 7200"""
TAS = """2007 -1 1 3600 10 2 0 1 7200 3 1 0 0 7200
2006 2006 1 3600 10 2 0 1 7200 4 2 0 1 7200
2001 2005 1 3600 10 2 0 1 7200 3 1 0 0 7200
2000 2000 1 3600 8 1 0 1 7200 3 1 0 0 7200
1991 1999 1 3600 10 2 0 1 7200 3 1 0 0 7200
1988 1990 1 3600 10 1 0 0 7200 3 2 0 15 7200
1987 1987 1 3600 10 2 0 22 7200 3 2 0 15 7200
1986 1986 1 3600 10 2 0 15 7200 3 2 0 1 7200
1984 1985 1 3600 10 1 0 0 7200 3 2 0 1 7200
1982 1983 1 3600 10 1 0 0 7200 3 1 0 0 7200
SHARED NSW"""
VIC = """2007 -1 1 3600 10 1 0 0 7200 3 1 0 0 7200
2006 2006 1 3600 10 1 0 0 7200 4 2 0 1 7200
2001 2005 1 3600 10 1 0 0 7200 3 1 0 0 7200
2000 2000 1 3600 8 1 0 0 7200 3 1 0 0 7200
1995 1999 1 3600 10 1 0 0 7200 3 1 0 0 7200
1991 1994 1 3600 10 1 0 0 7200 3 2 0 1 7200
1988 1990 1 3600 10 1 0 0 7200 3 2 0 15 7200
1986 1987 1 3600 10 2 0 15 7200 3 2 0 15 7200
SHARED SA"""
SA = """2007 -1 1 3600 10 1 0 0 7200 3 1 0 0 7200
2006 2006 1 3600 10 1 0 0 7200 4 2 0 1 7200
1995 2005 1 3600 10 1 0 0 7200 3 1 0 0 7200
1994 1994 1 3600 10 1 0 0 7200 3 2 0 18 7200
1993 1993 1 3600 10 1 0 0 7200 3 2 0 1 7200
1992 1992 1 3600 10 1 0 0 7200 3 2 0 18 7200
1991 1991 1 3600 10 1 0 0 7200 3 2 0 1 7200
1990 1990 1 3600 10 1 0 0 7200 3 2 0 18 7200
1987 1989 1 3600 10 1 0 0 7200 3 2 0 15 7200
1986 1986 1 3600 10 0 19 0 7200 3 2 0 15 7200
-1 1985 1 3600 10 1 0 0 7200 3 2 0 1 7200"""
WA = """1993 -1 0 0 0 0 0 0 0 0 0 0 0 0
1992 1992 1 3600 1 0 1 0 0 3 2 0 1 7200
1991 1991 1 3600 11 0 17 0 7200 1 0 1 0 0
1985 1990 0 0 0 0 0 0 0 0 0 0 0 0
1984 1984 1 3600 1 0 1 0 0 3 2 0 1 7200
1983 1983 1 3600 10 1 0 0 7200 1 0 1 0 0
1976 1982 0 0 0 0 0 0 0 0 0 0 0 0
1975 1975 1 3600 1 0 1 0 0 3 2 0 1 7200
1974 1974 1 3600 10 1 0 0 7200 1 0 1 0 0
-1 1973 0 0 0 0 0 0 0 0 0 0 0 0"""
HK = """1981 -1 0 0 0 0 0 0 0 0 0 0 0 0
1979 1980 1 3600 5 2 0 8 12600 9 2 0 16 9000
1978 1978 0 0 0 0 0 0 0 0 0 0 0 0
-1 1977 1 3600 4 2 0 16 12600 9 2 0 16 9000"""
SG = """1982 -1 0 0 0 0 0 0 0 0 0 0 0 0
-1 1981 1 -1800 1 0 1 0 0 12 0 31 0 86400"""
EE = """1996 -1 1 3600 3 1 0 0 10800 10 1 0 0 10800
1981 1995 1 3600 3 1 0 0 10800 9 1 0 0 10800
1979 1980 1 3600 4 2 0 1 10800 9 1 0 0 10800
1978 1978 1 3600 4 2 0 1 10800 10 0 1 0 10800
-1 1977 1 3600 4 2 0 1 10800 9 1 0 0 10800"""
EC = EE.replace(" 10800", " 7200")
EW = EE.replace(" 10800", " 3600")
GB = """1996 -1 1 3600 3 1 0 0 3600 10 1 0 0 3600
1990 1995 1 3600 3 1 0 0 3600 10 2 0 22 3600
1981 1989 1 3600 3 1 0 0 3600 10 2 0 23 3600
-1 1980 1 3600 3 2 0 16 7200 10 2 0 23 7200"""
NF = """2007 -1 1 3600 3 2 0 8 60 11 2 0 1 3600
1989 2006 1 3600 4 2 0 1 60 10 1 0 0 3600
1988 1988 1 7200 4 2 0 1 7200 10 1 0 0 0
1987 1987 1 3600 4 2 0 1 7200 10 1 0 0 3600
-1 1986 1 3600 4 1 0 0 7200 10 1 0 0 3600"""
CA = """2007 -1 1 3600 3 2 0 8 7200 11 2 0 1 3600
1987 2006 1 3600 4 2 0 1 7200 10 1 0 0 3600
SHARED NF"""
US = """2007 -1 1 3600 3 2 0 8 7200 11 2 0 1 3600
1987 2006 1 3600 4 2 0 1 7200 10 1 0 0 3600
1976 1986 1 3600 4 1 0 0 7200 10 1 0 0 3600
1975 1975 1 3600 2 0 23 0 7200 10 1 0 0 3600
1974 1974 1 3600 1 0 6 0 7200 10 1 0 0 3600
-1 1973 1 3600 4 1 0 0 7200 10 1 0 0 3600"""
SETS = dict(NZ=NZ, NSW=NSW, TAS=TAS, VIC=VIC, SA=SA, WA=WA, HK=HK, SG=SG, EE=EE, EC=EC, EW=EW, GB=GB, NF=NF, CA=CA, US=US)
ZONES = """newzealand 43200 NZ
st/newzealand 43200 -
st/caroline 39600 -
st/eaustralia 36000 -
aust/nsw 36000 NSW
aust/tasmania 36000 TAS
aust/victoria 36000 VIC
st/caustralia 34200 -
aust/south 34200 SA
st/japan 32400 -
st/china 28800 -
aust/western 28800 WA
hongkong 28800 HK
singapore 28800 SG
st/saigon 25200 -
st/kazakh 21600 -
st/pakistan 18000 -
st/caspian 14400 -
st/moscow 10800 -
st/eeurope 7200 -
europe/east 7200 EE
st/ceurope 3600 -
europe/central 3600 EC
utc 0 -
britain 0 GB
europe/west 0 EW
st/azores -3600 -
st/oscar -7200 -
st/wgreenland -10800 -
can/newfoundland -12600 NF
can/atlantic -14400 CA
st/atlantic -14400 -
us/eastern -18000 US
can/eastern -18000 CA
st/eastern -18000 -
us/central -21600 US
can/central -21600 CA
st/central -21600 -
us/mountain -25200 US
can/mountain -25200 CA
st/mountain -25200 -
us/pacific -28800 US
can/pacific -28800 CA
st/pacific -28800 -
us/alaska -32400 US
can/yukon -32400 CA
st/alaska -32400 -
us/hawaii -36000 US
st/hawaii -36000 -
st/samoa -39600 -"""

def rules(name):
    """Chain of the set as lists of 14 ints (shared tails expanded)."""
    out = []
    for line in SETS[name].splitlines():
        if line.startswith("SHARED"):
            out.append(rules(line.split()[1])[-1])
        else:
            out.append([int(v) for v in line.split()])
    return out

def zones():
    res = []
    for line in ZONES.splitlines():
        n, off, r = line.split()
        res.append((n, int(off), None if r == "-" else r))
    return res

if __name__ == "__main__":
    import sys
    # Emit C++.
    order = ["NSW", "SA", "NF", "NZ", "TAS", "VIC", "WA", "HK", "SG", "EE", "EC", "EW", "GB", "CA", "US"]
    o = []
    for s in order:
        lines = SETS[s].splitlines()
        rows = []
        shared = None
        for l in lines:
            if l.startswith("SHARED"):
                shared = l.split()[1]
            else:
                rows.append([int(v) for v in l.split()])
        n = len(rows)
        # emit tail first
        for i in range(n - 1, -1, -1):
            if i == n - 1:
                nxt = "&%s_%d" % (shared, len([x for x in SETS[shared].splitlines() if not x.startswith("SHARED")]) - 1) if shared else "nullptr"
            else:
                nxt = "&%s_%d" % (s, i + 1)
            r = rows[i]
            o.append("const daylight_rule %s_%d = {%s, %s};" % (s, i, nxt, ", ".join(str(v) for v in r)))
    print("\n".join(o))
    print("const zone_entry zones[50] = {")
    for n, off, r in zones():
        print('    {"%s", {%d, %s}},' % (n, off, "&%s_0" % r if r else "nullptr"))
    print("};")
