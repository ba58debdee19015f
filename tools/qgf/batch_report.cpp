#include "tools/qgf/batch_report.h"

#include "errors/error_box.h"
#include "platform/console/visible_text.h"
#include "port/console_messages.h"
#include "text/bounded_text.h"

bool RunJob(const Job& job, bool (*convert)(const Job& job)) {
    SetMessageSubject(DisplayName(job).c_str());
    if (!job.refusal.empty()) {
        CopyText(MessageText, sizeof MessageText, job.refusal.c_str());
        ErrorBox(nullptr, ErrGeneral, MessageText);
        return false;
    }
    return convert(job);
}

void PassLines(std::string& partialLine, const char* data, size_t size, bool ended,
               ProgressLine& progress) {
    partialLine.append(data, size);
    size_t start = 0;
    for (size_t end; (end = partialLine.find('\n', start)) != std::string::npos; start = end + 1) {
        WriteMessageLine(progress, partialLine.substr(start, end + 1 - start));
    }
    partialLine.erase(0, start);
    if (ended && !partialLine.empty()) {
        WriteMessageLine(progress, partialLine + "\n");
        partialLine.clear();
    }
}

void ReportUnfinished(const std::vector<Job>& jobs, const std::function<uint8_t(size_t)>& state,
                      const std::function<std::string(size_t)>& why, int stopSignal, int quietStop,
                      size_t& failed, ProgressLine& progress) {
    size_t notConverted = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const uint8_t now = state(i);
        if (now == Succeeded) {
            continue;
        }
        ++failed;
        if (now == Failed) {
            continue;
        }
        if (stopSignal != 0) {
            ++notConverted;
        } else {
            // Its worker died before it could say why; nothing else will.
            const std::string reason =
                now == Claimed ? "its worker " + why(i) : "no worker was left to convert it";
            WriteMessageLine(progress, VisibleText(DisplayName(jobs[i])) +
                                           ": qgf: not converted: " + reason + "\n");
        }
    }
    ClearProgress(progress);
    if (notConverted != 0 && stopSignal != quietStop) {
        WriteMessageLine(progress, "qgf: interrupted: " + std::to_string(notConverted) + " of " +
                                       std::to_string(jobs.size()) + " files not converted\n");
    }
}
