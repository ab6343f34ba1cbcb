# Fixture maker for supsmu_auto.S: the automatic super smoother by brute
# force in NumPy (every window's weighted line solved afresh, the three
# spans, their smoothed cross-validated residuals, the bass pull, the
# interpolation and the last smooth as the steps give them).  A window wider
# than the data holds all of it.  Run with /usr/bin/python3; the printed S
# lines are pasted into supsmu_auto.S.
import numpy as np
SP=[0.05000000074505806, 0.20000000298023224, 0.5]
BIG,SML,EPS=1.0000000200408773e20, 1.0000000116860974e-7, 0.0010000000474974513
def line(x,y,w,span,floor,cv):
    n=len(x); ibw=max(2,int(0.5*span*n+0.5))
    m=min(2*ibw+1,n)
    smo=np.zeros(n); acvr=np.zeros(n)
    for j in range(n):
        lo=min(max(j-ibw,0),n-m); idx=slice(lo,lo+m)
        ww=w[idx]; xs=x[idx]; ys=y[idx]; sw=ww.sum()
        xm=(ww*xs).sum()/sw; ym=(ww*ys).sum()/sw
        var=(ww*(xs-xm)**2).sum(); cvar=(ww*(xs-xm)*(ys-ym)).sum()
        a=cvar/var if var>floor else 0
        smo[j]=a*(x[j]-xm)+ym
        if cv:
            h=1/sw if sw>0 else 0
            if var>floor: h+=(x[j]-xm)**2/var
            d=1-w[j]*h
            acvr[j]=abs(y[j]-smo[j])/d if d>0 else (acvr[j-1] if j>0 else 0)
    j=0
    while j<n:
        k=j
        while k+1<n and x[k+1]<=x[k]: k+=1
        if k>j: smo[j:k+1]=(w[j:k+1]*smo[j:k+1]).sum()/w[j:k+1].sum()
        j=k+1
    return smo,acvr
def supsmu(x,y,w,span=0,alpha=0):
    n=len(x); i=n//4; j=3*i; scale=x[j-1]-x[i-1]
    while scale<=0:
        if j<n: j+=1
        if i>1: i-=1
        scale=x[j-1]-x[i-1]
    floor=(EPS*scale)**2
    if span>0: return line(x,y,w,span,floor,True)[0]
    fits=[];res=[]
    for s in SP:
        f,r=line(x,y,w,s,floor,True); fits.append(f)
        res.append(line(x,r,w,SP[1],floor,False)[0])
    sc7=np.zeros(n)
    for jj in range(n):
        rm=BIG
        for k in range(3):
            if res[k][jj]<rm: rm=res[k][jj]; sc7[jj]=SP[k]
        if 0<alpha<=10 and 0<rm<res[2][jj]:
            sc7[jj]+= (SP[2]-sc7[jj])*max(SML,rm/res[2][jj])**(10-alpha)
    sc2=line(x,sc7,w,SP[1],floor,False)[0]
    sc4=np.zeros(n)
    for jj in range(n):
        v=sc2[jj]
        if v<=SP[0]: v=SP[0]
        if v>=SP[2]: v=SP[2]
        f=v-SP[1]
        if f>=0: f=f/(SP[2]-SP[1]); sc4[jj]=(1-f)*fits[1][jj]+f*fits[2][jj]
        else: f=-f/(SP[1]-SP[0]); sc4[jj]=(1-f)*fits[1][jj]+f*fits[0][jj]
    return line(x,sc4,w,SP[0],floor,False)[0]
rng=np.random.default_rng(1616)
n=60
x=np.sort(np.round(rng.uniform(0,3,n),1))
y=np.sin(2*x)+rng.normal(scale=0.3,size=n)*(1+x)
w=rng.uniform(0.5,2,n)
def f(v): return "c(" + ", ".join(repr(float(a)) for a in np.ravel(v)) + ")"
print("x <-",f(x)); print("y <-",f(y)); print("w <-",f(w))
print("cv <-",f(supsmu(x,y,w)))
print("b3 <-",f(supsmu(x,y,w,alpha=3)))
print("b10 <-",f(supsmu(x,y,w,alpha=10)))
print("s4 <-",f(supsmu(x[:4],y[:4],np.ones(4))))
