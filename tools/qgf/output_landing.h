// Where a save to a path puts its bytes. The writer follows the links that end the path (a
// link is replaced by the file it names), so different paths can name one file, and its
// temporary file goes into the folder of that file.
#pragma once

#include <string>

struct OutputLanding {
    std::string folder;  // as a path; "." for a bare name
    std::string name;    // the last part, without any slash
};

// The folder and name that `path` reaches after the links that end it (at most as many as
// the kernel follows); `path` itself split when it is none. Links inside the folder part
// are left to the kernel, which resolves them on every use.
OutputLanding LandingOf(const std::string& path);
