package com.dalvarin.tovan;

/** A result whose value is a vector of byte values. */
public class TovanByteDataResult extends TovanDataResult {
    public final byte[] values;

    public TovanByteDataResult(String expression, String output, String[] warnings, String error, byte[] values) {
        super(output, error, expression, warnings);
        this.values = values;
    }
}
