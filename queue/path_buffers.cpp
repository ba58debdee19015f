/*
 * Static storage is zeroed, so both paths start as empty strings.
 */
#include "queue/path_buffers.h"

char OpenPath[kPathSize];
char SavePath[kPathSize];
