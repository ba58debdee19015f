// Opening a named input. Only a regular file can hold an image, and only reading one can
// never wait: a FIFO blocks its open until a writer comes and its reads until one writes, a
// device can block or never end, and a folder holds no bytes. qgf reads a pipe only as
// standard input ("-").
#pragma once

// A descriptor open for reading on the regular file at `path`, or -1 (with errno set) for
// anything else. The open itself never waits, and a terminal never becomes the controlling
// one.
int OpenRegularFile(const char* path);
