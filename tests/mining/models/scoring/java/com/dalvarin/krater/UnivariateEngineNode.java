package com.dalvarin.krater;

// The native test probabilities of the model library (declarations only).
public class UnivariateEngineNode {
    static { System.loadLibrary("dqkmisc"); }
    public native double getPrStudentT(double t, double df);
    public native double getPrSignStat(double k1, double k2);
    public native double getPrSignedRank(double a, double w, double n, double v, long f, long m);
    public native double getPrNormality(double x);
}
