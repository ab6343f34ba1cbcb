package com.dalvarin.krater;

// The native binomial draw of the model library (declaration only).
public class BDLSampleEngineNode {
    static { System.loadLibrary("dqkmisc"); }
    public native double getRBinom(double n, double p, long seed);
}
