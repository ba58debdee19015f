// -n (--no-clobber) and -u (--update), as cp means them: an output that exists is left as
// it is (-n), or one that is at least as new as its input (-u), and its file is skipped:
// nothing is read or written for it. A rerun over a collection then costs the look at each
// output, not its conversion.
#pragma once

#include "tools/qgf/job_plan.h"

enum class OutputRule { Replace, NoClobber, Update };

// true when the output of `input` is left as it is under `rule`. It is looked at before the
// input, which is then not read at all, as cp -n reads no source whose target is there.
// Under -n, anything of the output's name counts (a link to nothing too: cp -n replaces no
// name); under -u, the file it names, compared with the input by their modification times
// to the nanosecond. Standard input and output are never left.
bool LeavesOutput(const std::string& input, const std::string& output, OutputRule rule);
