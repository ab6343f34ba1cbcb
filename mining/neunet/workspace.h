/*
 * workspace.h — the process-wide minimiser workspace of the training
 * methods: it records which network allocated it and for what dimension,
 * so that only that network frees it, always with the dimension it was
 * allocated for.
 */
#pragma once

class NeuNet;

// Free the workspace when `owner` allocated it (any owner when null).
void NeuNetReleaseWorkspace(const NeuNet* owner);
