package com.dalvarin.tovan;

/** A result whose value is a vector of long values. */
public class TovanLongDataResult extends TovanDataResult {
    public final long[] values;

    public TovanLongDataResult(String expression, String output, String[] warnings, String error, long[] values) {
        super(output, error, expression, warnings);
        this.values = values;
    }
}
