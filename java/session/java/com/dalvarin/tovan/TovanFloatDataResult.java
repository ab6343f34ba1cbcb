package com.dalvarin.tovan;

/** A result whose value is a vector of float values. */
public class TovanFloatDataResult extends TovanDataResult {
    public final float[] values;

    public TovanFloatDataResult(String expression, String output, String[] warnings, String error, float[] values) {
        super(output, error, expression, warnings);
        this.values = values;
    }
}
