/*
 * Holds the one shared path buffer, zero-initialised and therefore empty at start.
 */
#include "queue/open_path.h"

char OpenPath[kPathSize];
