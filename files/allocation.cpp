/*
 * Holds the one shared hook pointer, null until something sets it.
 */
#include "files/allocation.h"

const AllocationHooks* allocationHooks = nullptr;
