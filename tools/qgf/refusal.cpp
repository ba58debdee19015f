/*
 * Passes a job's refusal text to an error box through the shared MessageText buffer; an empty text
 * means the job may run.
 */
#include "tools/qgf/refusal.h"

#include "errors/error_box.h"
#include "text/bounded_text.h"

bool ShowRefusal(const Job& job) {
    if (job.refusal.empty()) {
        return false;
    }
    CopyText(MessageText, sizeof MessageText, job.refusal.c_str());
    ErrorBox(nullptr, ErrGeneral, MessageText);
    return true;
}
