/*
 * Decides whether an existing output spares its input the conversion.
 */
#include "tools/qgf/skip_rule.h"

#include <cstdint>

#include "tools/qgf/collection_system.h"

bool LeavesOutput(const std::string& input, const std::string& output, OutputRule rule) {
    if (rule == OutputRule::Replace || output.empty() || output == kStandardStream ||
        input == kStandardStream) {
        return false;
    }
    if (rule == OutputRule::NoClobber) {
        return NameExists(output);
    }
    int64_t made = 0;
    int64_t changed = 0;
    // Equal times count as up to date; if either time cannot be read, the file is not skipped.
    return ModificationTime(output, made) && ModificationTime(input, changed) && made >= changed;
}
