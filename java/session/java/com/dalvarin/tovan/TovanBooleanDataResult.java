package com.dalvarin.tovan;

/** A result whose value is a vector of boolean values. */
public class TovanBooleanDataResult extends TovanDataResult {
    public final boolean[] values;

    public TovanBooleanDataResult(String expression, String output, String[] warnings, String error, boolean[] values) {
        super(output, error, expression, warnings);
        this.values = values;
    }
}
