// A job that the plan refused (its output would replace an input, its folder was given
// without -r, its name is too long...) fails with one box saying why, and writes nothing.
#pragma once

#include "tools/qgf/job_plan.h"

// true, after the box, when the job is refused; false when it is to be done.
bool ShowRefusal(const Job& job);
