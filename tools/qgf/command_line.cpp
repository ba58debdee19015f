#include "tools/qgf/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/qgf/system.h"

#ifndef AQ_VERSION
#define AQ_VERSION "0.0.0"
#endif

namespace {

struct CommandInfo {
    const char* name;
    Command command;
    bool takesOutput;
    bool takesWorkers;
};

constexpr CommandInfo kCommands[] = {
    {"bmp", Command::Bmp, true, true},
    {"png", Command::Png, true, false},
    {"make", Command::Make, true, false},
    {"info", Command::Info, false, false},
};

bool ParseWorkers(const char* text, int& workers) {
    if (text[0] < '0' || text[0] > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > 1024) {
        return false;
    }
    workers = static_cast<int>(value);
    return true;
}

}  // namespace

const char* CommandName(Command command) {
    for (const CommandInfo& info : kCommands) {
        if (info.command == command) {
            return info.name;
        }
    }
    return "?";
}

ParseOutcome ParseCommandLine(int argc, const char* const* argv, int defaultWorkers,
                              CommandLine& line, std::string& error) {
    line = CommandLine{};
    line.workers = defaultWorkers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return ParseOutcome::Help;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return ParseOutcome::Version;
        }
        if (std::strcmp(argv[i], "--") == 0) {
            break;
        }
    }
    if (argc < 2) {
        error = "no command given";
        return ParseOutcome::UsageError;
    }
    const CommandInfo* chosen = nullptr;
    for (const CommandInfo& info : kCommands) {
        if (std::strcmp(argv[1], info.name) == 0) {
            chosen = &info;
        }
    }
    if (chosen == nullptr) {
        error = std::string("unknown command '") + argv[1] + "'";
        return ParseOutcome::UsageError;
    }
    line.command = chosen->command;
    // Only bmp decodes and writes in many processes; info keeps its lines in order.
    line.workers = chosen->takesWorkers ? defaultWorkers : 1;

    bool optionsEnded = false;
    bool outputGiven = false;
    int standardStreams = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            standardStreams += argument == "-" ? 1 : 0;
            line.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const char letter = argument[1];
        if ((letter != 'o' && letter != 'j') || (letter == 'o' && !chosen->takesOutput) ||
            (letter == 'j' && !chosen->takesWorkers)) {
            error = std::string("qgf ") + chosen->name + " has no option '" + argument + "'";
            return ParseOutcome::UsageError;
        }
        std::string value = argument.substr(2);
        if (value.empty()) {
            if (i + 1 >= argc) {
                error = std::string("option -") + letter + " needs a value";
                return ParseOutcome::UsageError;
            }
            value = argv[++i];
        }
        if (letter == 'j' && !ParseWorkers(value.c_str(), line.workers)) {
            error = "-j needs a number of processes from 1 to 1024, not '" + value + "'";
            return ParseOutcome::UsageError;
        }
        if (letter == 'o') {
            if (outputGiven) {
                error = "-o is given twice";
                return ParseOutcome::UsageError;
            }
            // A folder that is not there yet is made before the run; a file is no folder.
            if (!IsFolder(value) && PathExists(value)) {
                error = "-o " + value + ": not a directory";
                return ParseOutcome::UsageError;
            }
            outputGiven = true;
            line.outputDirectory = value;
        }
    }
    if (line.files.empty()) {
        error = std::string("qgf ") + chosen->name + " needs at least one file";
        return ParseOutcome::UsageError;
    }
    if (standardStreams > 1) {
        error = "'-' (standard input) can be given only once";
        return ParseOutcome::UsageError;
    }
    return ParseOutcome::Run;
}

std::string UsageText(int defaultWorkers) {
    std::string text =
        "Usage: qgf COMMAND [OPTIONS] FILE...\n"
        "Converts QGF images (a PNG stream behind a \"QueltGF\" header) with the viewer's\n"
        "own loader and writer, without a display.\n"
        "\n"
        "Commands:\n"
        "  bmp  [-o DIR] [-j N] FILE...  decode each QGF file and write DIR/BASE.BMP, the\n"
        "                                very bytes the viewer's save writes\n"
        "  png  [-o DIR] FILE...         restore each PNG stream without decoding it:\n"
        "                                DIR/BASE.png\n"
        "  make [-o DIR] FILE...         turn PNG files into QGF files (\"QueltGF\", nine\n"
        "                                zero bytes, then the PNG from its byte 16 on):\n"
        "                                DIR/BASE.QGF\n"
        "  info FILE...                  one line a file on standard output, fields\n"
        "                                separated by tabs: path, width, height, bit depth,\n"
        "                                colour type, interlace, and \"ok\" or the error\n"
        "\n"
        "Options:\n"
        "  -o DIR       write the outputs into DIR, made when it is not there (default:\n"
        "               each input's own directory)\n"
        "  -j N         convert in N worker processes (default: the number of processors,\n"
        "               here ";
    text += std::to_string(defaultWorkers);
    text +=
        ")\n"
        "  -h, --help   show this help and exit\n"
        "  --version    show the version and exit\n"
        "  --           end of options: every argument after it is a file\n"
        "\n"
        "BASE is the input's name without its directory and its last extension. An\n"
        "output never replaces its own input (nor another input, nor an output made\n"
        "earlier in the same run, also one reached through a link or under another\n"
        "name of its folder), and is written to a temporary file that takes the\n"
        "output's name only once every byte is written: a failed conversion leaves any\n"
        "earlier file of that name as it was.";
    text += PathLimitsText();
    text +=
        "\n"
        "Each FILE must be a regular file: a FIFO, a device or a directory fails as a\n"
        "file that cannot be opened. A FILE of \"-\" reads standard input and writes\n"
        "standard output, which must not be a terminal. The bmp and info commands copy\n"
        "standard input into a temporary file first, and bmp writes its output into a\n"
        "temporary file that it then copies to standard output.\n"
        "\n"
        "Each failed file gives one line on standard error that begins with its name,\n"
        "and the other files are still converted. With several files and a terminal on\n"
        "standard error, a counter shows the progress.";
    text += ShownNamesText();
    text +=
        "\n"
        "Ctrl-C ends the run once the files being converted are done; a second Ctrl-C\n"
        "ends it at once. Either way no temporary file is left, and no worker outlives\n"
        "qgf, however it ends.\n"
        "\n"
        "Exit status: 0 when every file succeeded, 1 when any failed, 2 on a usage error;\n"
        "1 also when the text of --help or --version cannot be written.\n";
    return text;
}

std::string VersionText() {
    return std::string("qgf (Amber Quill View) ") + AQ_VERSION + "\n";
}
