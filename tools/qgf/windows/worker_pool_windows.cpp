// The worker processes of a run on Windows. The core keeps one global surface, so each
// process holds one image at a time: qgf starts its own program file again for each worker,
// hands out the files through a job board in shared memory, and passes on the workers'
// messages, whole lines only, from a pipe on each one's standard error.
//
// The workers are in a job object that ends them when its last handle closes, and qgf
// holds the only one: however qgf ends, killed included, no worker outlives it. Their
// unfinished files do not outlive them either: the writer's temporary file and qgf's copies
// of the standard streams go with their handles (platform/windows_files, and
// standard_streams_windows.cpp); what a worker that died part way had named is removed by qgf.
//
// Interruptions are qgf's to answer: the workers ignore the console's. The first asks each
// worker, through the board, to end after its file; a second ends them all at once.
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "surface/surface.h"
#include "tools/qgf/batch_report.h"
#include "tools/qgf/decode_commands.h"
#include "tools/qgf/header_swap.h"
#include "tools/qgf/leftovers.h"
#include "tools/qgf/system.h"
#include "tools/qgf/windows/console_stop.h"
#include "tools/qgf/windows/workers_windows.h"
#include "tools/qgf/worker_pool.h"

namespace {

// The conversions a worker may be asked for, by their place here: the parent and the worker
// are the same program, but not at the same addresses.
constexpr Conversion kConversions[] = {ConvertToBmp, RestorePng, MakeQgf, ShowInfo, ShowInfoAsJson};

// The board's head, at the start of the shared memory; the jobs' states, their claimers and
// the jobs themselves (input, output and refusal, each zero-terminated) follow it.
struct Board {
    volatile LONG next;
    volatile LONG finished;
    volatile LONG failed;
    volatile LONG stop;  // the parent asks every worker to end after its file
    uint32_t jobCount;
    uint32_t conversion;
    uint32_t claimersAt;
    uint32_t jobsAt;
    uint32_t size;
};

volatile uint8_t* StatesOf(Board* board) {
    return reinterpret_cast<volatile uint8_t*>(board) + sizeof(Board);
}

volatile uint16_t* ClaimersOf(Board* board) {
    return reinterpret_cast<volatile uint16_t*>(reinterpret_cast<char*>(board) + board->claimersAt);
}

// Exit status of the workers that the second interruption ends.
constexpr UINT kExitEndedAtOnce = 0xC000013A;
constexpr int kExitUsage = 2;

std::string Serialise(const std::vector<Job>& jobs) {
    std::string text;
    for (const Job& job : jobs) {
        for (const std::string* field : {&job.input, &job.output, &job.refusal}) {
            text += *field;
            text += '\0';
        }
    }
    return text;
}

// The jobs back from the board, or none when it holds fewer than it claims.
std::vector<Job> Deserialise(const char* at, const char* end, uint32_t count) {
    std::vector<Job> jobs;
    for (uint32_t i = 0; i < count; ++i) {
        std::string fields[3];
        for (std::string& field : fields) {
            const char* zero = static_cast<const char*>(std::memchr(at, '\0', end - at));
            if (zero == nullptr) {
                return {};
            }
            field.assign(at, zero);
            at = zero + 1;
        }
        jobs.push_back({fields[0], fields[1], fields[2]});
    }
    return jobs;
}

BOOL WINAPI IgnoreConsoleEvent(DWORD /*event*/) {
    return TRUE;
}

struct Worker {
    HANDLE process = nullptr;
    DWORD pid = 0;
    HANDLE messages = nullptr;  // the read end of the worker's standard error
    HANDLE reader = nullptr;    // the thread that passes its lines on
    std::string partialLine;
    HANDLE records = nullptr;       // the read end of its records for the log, if any
    HANDLE recordReader = nullptr;  // the thread that writes them to the log
    std::string partialRecord;
    bool ended = false;
    DWORD status = 0;
};

// What the reader threads and the supervising thread share.
struct Run {
    CRITICAL_SECTION lock;
    ProgressLine* progress;
    RunLog* log;
};

struct ReaderStart {
    Worker* worker;
    Run* run;
};

DWORD WINAPI ReadMessages(void* start) {
    const ReaderStart reader = *static_cast<ReaderStart*>(start);
    delete static_cast<ReaderStart*>(start);
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD got = 0;
        const bool ok = ReadFile(reader.worker->messages, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), &got, nullptr) != 0;
        EnterCriticalSection(&reader.run->lock);
        PassLines(reader.worker->partialLine, buffer.data(), ok ? got : 0, !ok || got == 0,
                  *reader.run->progress);
        LeaveCriticalSection(&reader.run->lock);
        if (!ok || got == 0) {
            return 0;
        }
    }
}

// Writes the worker's records to the log, whole records only, as they come.
DWORD WINAPI ReadRecords(void* start) {
    const ReaderStart reader = *static_cast<ReaderStart*>(start);
    delete static_cast<ReaderStart*>(start);
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD got = 0;
        const bool ok = ReadFile(reader.worker->records, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), &got, nullptr) != 0;
        EnterCriticalSection(&reader.run->lock);
        PassRecords(reader.worker->partialRecord, buffer.data(), ok ? got : 0,
                    [&reader](const std::string& lines) { WriteRecord(*reader.run->log, lines); });
        LeaveCriticalSection(&reader.run->lock);
        if (!ok || got == 0) {
            return 0;
        }
    }
}

HANDLE InheritableCopy(DWORD standard) {
    HANDLE handle = GetStdHandle(standard);
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return nullptr;
    }
    return copy;
}

std::string OwnProgram() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::string();
        }
        if (length < path.size()) {
            return std::string(path.data(), length);
        }
        path.resize(path.size() * 2);
    }
}

// Starts a worker in the job object, its standard error a pipe to this process. false when
// no process could be had. Of this process's handles the worker inherits only the board,
// the standard streams and its own pipe's end: every other pipe is not inheritable while it
// starts, so that each pipe ends when its worker does.
bool StartWorker(Worker& worker, size_t index, HANDLE jobObject, HANDLE board, HANDLE input,
                 HANDLE output, const std::string& program, bool logged) {
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, FALSE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&worker.messages, &writeEnd, &attributes, 0)) {
        return false;
    }
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    HANDLE recordsEnd = nullptr;
    if (logged && !CreatePipe(&worker.records, &recordsEnd, &attributes, 0)) {
        CloseHandle(worker.messages);
        CloseHandle(writeEnd);
        worker.messages = nullptr;
        return false;
    }
    if (recordsEnd != nullptr) {
        SetHandleInformation(recordsEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    std::string line = "\"" + program + "\" " + kWorkerArgument + " " +
                       std::to_string(reinterpret_cast<uintptr_t>(board)) + " " +
                       std::to_string(index) + " " +
                       std::to_string(reinterpret_cast<uintptr_t>(recordsEnd));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION started = {};
    const bool made = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                     CREATE_SUSPENDED, nullptr, nullptr, &startup, &started) != 0;
    CloseHandle(writeEnd);
    if (recordsEnd != nullptr) {
        CloseHandle(recordsEnd);
    }
    if (!made) {
        CloseHandle(worker.messages);
        worker.messages = nullptr;
        if (worker.records != nullptr) {
            CloseHandle(worker.records);
            worker.records = nullptr;
        }
        return false;
    }
    if (!AssignProcessToJobObject(jobObject, started.hProcess)) {
        // Not in the job, it could outlive qgf: it never runs.
        TerminateProcess(started.hProcess, kExitEndedAtOnce);
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
        CloseHandle(worker.messages);
        worker.messages = nullptr;
        return false;
    }
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    worker.process = started.hProcess;
    worker.pid = started.dwProcessId;
    return true;
}

std::string Abnormal(DWORD status) {
    if (status >= 0xC0000000) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
        return std::string("ended with status ") + text;
    }
    return "ended with status " + std::to_string(status);
}

}  // namespace

int AvailableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        for (; process != 0; process &= process - 1) {
            ++count;
        }
        return count;
    }
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? static_cast<int>(info.dwNumberOfProcessors) : 1;
}

namespace {

// The board of the run this worker works for, which says when the run is asked to stop.
Board* workerBoard = nullptr;

bool StopAsked() {
    return workerBoard != nullptr && workerBoard->stop != 0;
}

// Writes every byte to the pipe of the worker's records.
void WriteRecordTo(HANDLE records, const std::string& record) {
    for (size_t done = 0; done < record.size();) {
        DWORD written = 0;
        if (!WriteFile(records, record.data() + done, static_cast<DWORD>(record.size() - done),
                       &written, nullptr) ||
            written == 0) {
            return;
        }
        done += written;
    }
}

}  // namespace

int RunWorkerProcess(int argc, char** argv) {
    if (argc != 5) {
        return kExitUsage;
    }
    // Ctrl-C and Ctrl-Break reach every process of the console: the parent answers them.
    SetConsoleCtrlHandler(nullptr, TRUE);
    SetConsoleCtrlHandler(IgnoreConsoleEvent, TRUE);
    HANDLE mapping = reinterpret_cast<HANDLE>(std::strtoull(argv[2], nullptr, 10));
    const auto self = static_cast<uint16_t>(std::strtoul(argv[3], nullptr, 10));
    auto* board = static_cast<Board*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0));
    if (board == nullptr || board->conversion >= std::size(kConversions)) {
        return kExitUsage;
    }
    workerBoard = board;
    HANDLE records = reinterpret_cast<HANDLE>(std::strtoull(argv[4], nullptr, 10));
    const char* bytes = reinterpret_cast<const char*>(board);
    const std::vector<Job> jobs =
        Deserialise(bytes + board->jobsAt, bytes + board->size, board->jobCount);
    const Conversion convert = kConversions[board->conversion];
    volatile uint8_t* states = StatesOf(board);
    volatile uint16_t* claimers = ClaimersOf(board);
    while (board->stop == 0) {
        const LONG index = InterlockedIncrement(&board->next) - 1;
        if (index < 0 || static_cast<size_t>(index) >= jobs.size()) {
            break;
        }
        claimers[index] = self;
        states[index] = Claimed;
        // With a log, the job's record goes to the parent, which writes it.
        std::string record;
        const bool ok =
            RunAndRecord(jobs[index], convert, StopAsked, records != nullptr ? &record : nullptr);
        if (records != nullptr) {
            WriteRecordTo(records, record);
        }
        states[index] = ok ? Succeeded : Failed;
        if (!ok) {
            InterlockedIncrement(&board->failed);
        }
        InterlockedIncrement(&board->finished);
    }
    if (Surface.bitsPerPixel != 0) {
        ZBfree(nullptr, &Surface);
    }
    UnmapViewOfFile(board);
    return 0;
}

BatchOutcome RunBatch(const std::vector<Job>& jobs, Conversion convert, int workerCount,
                      ProgressLine& progress, RunLog& log) {
    BatchOutcome outcome;
    if (jobs.empty()) {
        return outcome;
    }
    InstallConsoleStop();
    const std::string serialised = Serialise(jobs);
    const size_t claimersAt = (sizeof(Board) + jobs.size() + 1) & ~size_t{1};
    const size_t jobsAt = claimersAt + jobs.size() * sizeof(uint16_t);
    const size_t size = jobsAt + serialised.size();
    const auto conversion =
        static_cast<uint32_t>(std::find(std::begin(kConversions), std::end(kConversions), convert) -
                              std::begin(kConversions));
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE mapping = size <= UINT32_MAX
                         ? CreateFileMappingA(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                              static_cast<DWORD>(size), nullptr)
                         : nullptr;
    auto* board = mapping != nullptr
                      ? static_cast<Board*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0))
                      : nullptr;
    HANDLE jobObject = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    const bool bounded = jobObject != nullptr &&
                         SetInformationJobObject(jobObject, JobObjectExtendedLimitInformation,
                                                 &limits, sizeof limits);
    if (board == nullptr || !bounded) {
        WriteMessageLine(progress, "qgf: no memory for the run\n");
        outcome.failed = jobs.size();
        if (board != nullptr) {
            UnmapViewOfFile(board);
        }
        for (HANDLE handle : {mapping, jobObject}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
        return outcome;
    }
    *board = Board{0,
                   0,
                   0,
                   0,
                   static_cast<uint32_t>(jobs.size()),
                   conversion,
                   static_cast<uint32_t>(claimersAt),
                   static_cast<uint32_t>(jobsAt),
                   static_cast<uint32_t>(size)};
    std::memcpy(reinterpret_cast<char*>(board) + jobsAt, serialised.data(), serialised.size());
    volatile uint8_t* states = StatesOf(board);
    volatile uint16_t* claimers = ClaimersOf(board);

    const std::string program = OwnProgram();
    HANDLE input = InheritableCopy(STD_INPUT_HANDLE);
    HANDLE output = InheritableCopy(STD_OUTPUT_HANDLE);
    const size_t wanted =
        std::min(workerCount < 1 ? size_t{1} : static_cast<size_t>(workerCount), jobs.size());
    std::vector<Worker> workers(wanted);
    size_t startedCount = 0;
    while (startedCount < wanted && StartWorker(workers[startedCount], startedCount, jobObject,
                                                mapping, input, output, program, log.fd >= 0)) {
        ++startedCount;
    }
    const DWORD startError = GetLastError();
    workers.resize(startedCount);
    for (HANDLE handle : {input, output}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
    Run run;
    InitializeCriticalSection(&run.lock);
    run.progress = &progress;
    run.log = &log;
    if (startedCount < wanted) {
        WriteMessageLine(progress, "qgf: could start only " + std::to_string(startedCount) +
                                       " of " + std::to_string(wanted) +
                                       " worker processes: error " + std::to_string(startError) +
                                       "\n");
    }
    for (Worker& worker : workers) {
        worker.reader =
            CreateThread(nullptr, 0, ReadMessages, new ReaderStart{&worker, &run}, 0, nullptr);
        if (worker.records != nullptr) {
            worker.recordReader =
                CreateThread(nullptr, 0, ReadRecords, new ReaderStart{&worker, &run}, 0, nullptr);
        }
    }
    progress.startedAt = MonotonicSeconds();
    DrawProgress(progress, 0, 0);

    int requestsPassedOn = 0;
    for (;;) {
        const int requests = StopRequests();
        if (requests >= 1 && requestsPassedOn < 1) {
            InterlockedExchange(&board->stop, 1);
        }
        if (requests >= 2 && requestsPassedOn < 2) {
            TerminateJobObject(jobObject, kExitEndedAtOnce);
        }
        requestsPassedOn = requests;
        std::vector<HANDLE> waited;
        for (Worker& worker : workers) {
            if (!worker.ended && waited.size() < MAXIMUM_WAIT_OBJECTS - 1) {
                waited.push_back(worker.process);
            }
        }
        if (waited.empty()) {
            break;
        }
        waited.push_back(static_cast<HANDLE>(StopEvent()));
        WaitForMultipleObjects(static_cast<DWORD>(waited.size()), waited.data(), FALSE,
                               progress.enabled ? 100 : 1000);
        for (size_t k = 0; k < workers.size(); ++k) {
            Worker& worker = workers[k];
            if (worker.ended || WaitForSingleObject(worker.process, 0) != WAIT_OBJECT_0) {
                continue;
            }
            // Every line and record it wrote is passed on before anything is said about it.
            WaitForSingleObject(worker.reader, INFINITE);
            if (worker.recordReader != nullptr) {
                WaitForSingleObject(worker.recordReader, INFINITE);
            }
            GetExitCodeProcess(worker.process, &worker.status);
            worker.ended = true;
            if (worker.status != 0 && worker.status != kExitReaderGone) {
                // Its pid stays its own while this process holds its handle.
                for (size_t i = 0; i < jobs.size(); ++i) {
                    if (states[i] == Claimed && claimers[i] == k) {
                        RemoveLeftoversOf(static_cast<long>(worker.pid), jobs[i]);
                    }
                }
            }
        }
        EnterCriticalSection(&run.lock);
        DrawProgress(progress, static_cast<size_t>(board->finished),
                     static_cast<size_t>(board->failed));
        LeaveCriticalSection(&run.lock);
    }

    outcome.stopSignal = StopRequests() > 0 ? SIGINT : 0;
    const bool readerGone = std::any_of(workers.begin(), workers.end(), [](const Worker& worker) {
        return worker.status == kExitReaderGone;
    });
    if (readerGone && outcome.stopSignal == 0) {
        outcome.stopSignal = kStopReaderGone;
    }
    outcome.quiet = outcome.stopSignal == kStopReaderGone;
    outcome.succeeded.assign(jobs.size(), false);
    for (size_t i = 0; i < jobs.size(); ++i) {
        outcome.succeeded[i] = states[i] == Succeeded;
    }
    ReportUnfinished(
        jobs, [states](size_t i) { return states[i]; },
        [&](size_t i) { return Abnormal(workers[claimers[i]].status); }, outcome.stopSignal,
        outcome.failed, outcome.unfinished, progress);
    for (Worker& worker : workers) {
        CloseHandle(worker.reader);
        CloseHandle(worker.messages);
        if (worker.recordReader != nullptr) {
            CloseHandle(worker.recordReader);
        }
        if (worker.records != nullptr) {
            CloseHandle(worker.records);
        }
        CloseHandle(worker.process);
    }
    DeleteCriticalSection(&run.lock);
    UnmapViewOfFile(board);
    CloseHandle(mapping);
    CloseHandle(jobObject);
    return outcome;
}
