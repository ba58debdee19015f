// The worker processes of qgf on Windows: qgf starts its own program file again for each,
// with this argument first, so that a worker converts the files of its parent's run that
// the shared job board hands it (tools/qgf/windows/worker_pool_windows.cpp).
#pragma once

inline constexpr char kWorkerArgument[] = "--qgf-worker-of";

// A worker's exit status when nobody reads standard output any more: the run then ends
// quietly, as a program whose reader went away.
inline constexpr int kExitReaderGone = 141;

// The stop that a reader gone away gives the run: a status of failure, and no message.
inline constexpr int kStopReaderGone = 13;

// The worker's whole life: takes files from the board until none is left or the parent asks
// it to stop. Its exit status.
int RunWorkerProcess(int argc, char** argv);
