package com.dalvarin.tovan;

/** A result whose value is a vector of double values. */
public class TovanDoubleDataResult extends TovanDataResult {
    public final double[] values;

    public TovanDoubleDataResult(String expression, String output, String[] warnings, String error, double[] values) {
        super(output, error, expression, warnings);
        this.values = values;
    }
}
