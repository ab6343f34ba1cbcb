/*
 * availablememory.h — how many bytes of memory the process may still take,
 * for the model code that refuses a request memory cannot hold before it
 * allocates (a block the system lends but cannot give has the process killed
 * as it is written).
 */
#ifndef VOREL_MINING_AVAILABLEMEMORY_H
#define VOREL_MINING_AVAILABLEMEMORY_H

// The system's available memory and, within a control group with a limit,
// what is left of that limit; infinite when neither can be read.
double availableMemory();

#endif
