package com.dalvarin.dqkjava;

/**
 * The Java side of a DQKProcJavaTransform node: processChunk is called once
 * per chunk and works on the chunk through property calls on the node.
 */
public abstract class DQKProcJavaTransform {
    public abstract void processChunk();
}
