// Where the program's own file lies: the seed of the first save when nothing was opened.
#pragma once

// Writes the drive and directory of the program's own file into dest (kPathSize bytes),
// separator included.
void ProgramDirectory(char* dest);
