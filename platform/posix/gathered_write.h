// The one loop that hands bytes to a descriptor, for the output file's gathered writes and
// for WriteAll's single buffer.
#pragma once

#include <sys/uio.h>

// Writes every byte of the parts, going on after interruptions and short writes; `parts`
// is used up on the way. false on an error, with errno set.
bool WriteGathered(int fd, iovec* parts, int count);
