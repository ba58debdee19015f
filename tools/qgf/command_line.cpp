/*
 * Turns the arguments into a CommandLine by way of two tables, one of the commands and one of the
 * options, and writes the help and version texts. ParseCommandLine looks for a request for help or
 * the version first, then finds the command, then walks the other arguments: each option is looked
 * up by letter or long name, checked against the command, and handed with its value to TakeOption,
 * which stores it. Rules that concern several arguments are checked last, once all are known. The
 * first mistake ends the parse with one message in `error`.
 */
#include "tools/qgf/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tools/qgf/collection_system.h"
#include "tools/qgf/system.h"

#ifndef AQ_VERSION
// Stands in when the build defines no version of its own.
#define AQ_VERSION "0.0.0"
#endif

namespace {

// One bit a command, so that an option can name the set of commands that take it: kWriters is 1 +
// 2 + 4 = 7 and kAll is 7 + 8 = 15. A new command needs a free bit here, a row in kCommands, and
// its place in these sets.
constexpr unsigned kBmp = 1;
constexpr unsigned kPng = 2;
constexpr unsigned kMake = 4;
constexpr unsigned kInfo = 8;
constexpr unsigned kWriters = kBmp | kPng | kMake;
constexpr unsigned kAll = kWriters | kInfo;

struct CommandInfo {
    const char* name;
    Command command;
    unsigned bit;
};

// Read in both directions: ParseCommandLine finds the command by its name, and CommandName the
// name by its command.
constexpr CommandInfo kCommands[] = {
    {"bmp", Command::Bmp, kBmp},
    {"png", Command::Png, kPng},
    {"make", Command::Make, kMake},
    {"info", Command::Info, kInfo},
};

enum class Option {
    Output,
    Workers,
    FilesFrom,
    Null,
    Recursive,
    FollowLinks,
    NoClobber,
    Update,
    Log,
    Shard,
    Json
};

struct OptionInfo {
    Option option;
    char letter;           // '\0': none
    const char* longName;  // nullptr: none
    bool takesValue;
    // The bits of the commands that take the option. -j has kBmp alone, so for png the test is 1 &
    // 2 = 0, and the option is refused as one that does not exist.
    unsigned commands;
};

// A row holds one letter, so -R has a row of its own with the same Option as -r. Its long name is
// left out, since --recursive already finds the first row.
constexpr OptionInfo kOptions[] = {
    {Option::Output, 'o', nullptr, true, kWriters},
    {Option::Workers, 'j', nullptr, true, kBmp},
    {Option::FilesFrom, '\0', "files-from", true, kAll},
    {Option::Null, '0', "null", false, kAll},
    {Option::Recursive, 'r', "recursive", false, kAll},
    {Option::Recursive, 'R', nullptr, false, kAll},
    {Option::FollowLinks, 'L', "dereference", false, kAll},
    {Option::NoClobber, 'n', "no-clobber", false, kWriters},
    {Option::Update, 'u', "update", false, kWriters},
    {Option::Log, '\0', "log", true, kWriters},
    {Option::Shard, '\0', "shard", true, kAll},
    {Option::Json, '\0', "json", false, kInfo},
};

const OptionInfo* ByLetter(char letter) {
    for (const OptionInfo& info : kOptions) {
        // Options without a letter hold '\0' in the table, so a '\0' asked for must not match one
        // of them.
        if (info.letter == letter && letter != '\0') {
            return &info;
        }
    }
    return nullptr;
}

const OptionInfo* ByLongName(const std::string& name) {
    for (const OptionInfo& info : kOptions) {
        // The whole name must match: --rec is not taken for --recursive.
        if (info.longName != nullptr && name == info.longName) {
            return &info;
        }
    }
    return nullptr;
}

// How the option is named in messages: as typed, short or long.
std::string Spelling(const OptionInfo& info, bool asLong) {
    // `asLong` must follow the way the row was found: a row found by its long name has one, while
    // a null longName cannot be added to a string.
    return asLong ? std::string("--") + info.longName : std::string("-") + info.letter;
}

bool ParseWorkers(const char* text, int& workers) {
    // strtol would skip leading blanks and take a sign, so the first character must be a digit;
    // this also turns away an empty text.
    if (text[0] < '0' || text[0] > '9') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // errno catches a number too large for long, and `end` catches what follows the digits: "8"
    // passes, "8x", "0" and "1025" do not. `workers` is left as it was on a failure.
    if (errno != 0 || *end != '\0' || value < 1 || value > 1024) {
        return false;
    }
    workers = static_cast<int>(value);
    return true;
}

// The options given once at most, and whether each was.
struct Given {
    // Flags are kept rather than looking at the values, because an empty outputDirectory also
    // stands for no -o at all.
    bool output = false;
    bool filesFrom = false;
    bool log = false;
    bool shard = false;
};

// Takes one option with its value (none for a flag). false, with `error`, when the value
// does not do.
bool TakeOption(const OptionInfo& info, const std::string& spelling, const std::string& value,
                CommandLine& line, Given& given, std::string& error) {
    // Marks the option as given, or fails with the message when it already was. It is called
    // before the value is looked at, so a second --log is reported as a repeat even when its value
    // is empty.
    auto once = [&](bool& flag) {
        if (flag) {
            error = spelling + " is given twice";
            return false;
        }
        flag = true;
        return true;
    };
    // Each case returns by itself. There is no default, so a compiler that warns of enumerators
    // left out of a switch can point to a new Option without a case.
    switch (info.option) {
        case Option::Output:
            if (!once(given.output)) {
                return false;
            }
            // A folder that is not there yet is made before the run; a file is no folder.
            // Asked in this order, a folder that another run (a shard beside this one)
            // makes between the two questions is a folder, not a file in the way.
            if (PathExists(value) && !IsFolder(value)) {
                error = "-o " + value + ": not a directory";
                return false;
            }
            line.outputDirectory = value;
            return true;
        case Option::Workers:
            // Not among the options given once: of several -j the last one counts, but each must
            // be a valid number.
            if (!ParseWorkers(value.c_str(), line.workers)) {
                error = "-j needs a number of processes from 1 to 1024, not '" + value + "'";
                return false;
            }
            return true;
        case Option::FilesFrom:
            if (!once(given.filesFrom)) {
                return false;
            }
            // An empty listFile means that there is no list, so an empty name must be stopped here
            // and not be mistaken for that later.
            if (value.empty()) {
                error = "--files-from needs the name of a list, or - for standard input";
                return false;
            }
            line.listFile = value;
            return true;
        case Option::Null:
            line.nulSeparated = true;
            return true;
        case Option::Recursive:
            line.recursive = true;
            return true;
        case Option::FollowLinks:
            line.followLinks = true;
            return true;
        case Option::NoClobber:
            // Set without a look at the present rule, so that it replaces an earlier -u; the case
            // of -u does the other half.
            line.outputRule = OutputRule::NoClobber;
            return true;
        case Option::Update:
            // -n is the stricter of the two, and wins, wherever it stands.
            if (line.outputRule != OutputRule::NoClobber) {
                line.outputRule = OutputRule::Update;
            }
            return true;
        case Option::Log:
            if (!once(given.log)) {
                return false;
            }
            if (value.empty()) {
                error = "--log needs the name of a file";
                return false;
            }
            line.logFile = value;
            return true;
        case Option::Shard:
            // ParseShard runs only when the option is new, so the message about a repeat is not
            // overwritten.
            return once(given.shard) && ParseShard(value, line.shard, error);
        case Option::Json:
            line.json = true;
            return true;
    }
    return false;
}

}  // namespace

const char* CommandName(Command command) {
    for (const CommandInfo& info : kCommands) {
        if (info.command == command) {
            return info.name;
        }
    }
    // Reached only for a value that has no row in kCommands.
    return "?";
}

ParseOutcome ParseCommandLine(int argc, const char* const* argv, int defaultWorkers,
                              CommandLine& line, std::string& error) {
    // Starts from the defaults, so nothing of an earlier parse stays in `line`. After a UsageError
    // it may be partly filled and is not to be used.
    line = CommandLine{};
    line.workers = defaultWorkers;
    // A first pass over all arguments, so that help is given even where the rest of the line is
    // wrong, as in "qgf nonsense --help". It does not know which arguments are values: "-o --help"
    // asks for help too.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return ParseOutcome::Help;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            return ParseOutcome::Version;
        }
        // What follows "--" is a file, so a file named --help can still be given behind it.
        if (std::strcmp(argv[i], "--") == 0) {
            break;
        }
    }
    // Checked before argv[1] is read below.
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
    // The command must be the first argument: an option in front of it is reported as an unknown
    // command.
    if (chosen == nullptr) {
        error = std::string("unknown command '") + argv[1] + "'";
        return ParseOutcome::UsageError;
    }
    line.command = chosen->command;
    // Only bmp decodes and writes in many processes; info keeps its lines in order.
    line.workers = chosen->bit == kBmp ? defaultWorkers : 1;
    // The open quote is closed by the messages that add the option to it. An option that only
    // other commands take gets this same message.
    const std::string noSuchOption = std::string("qgf ") + chosen->name + " has no option '";

    bool optionsEnded = false;
    Given given;
    // Counts the files given as "-". The "-" of --files-from is a value, not a file, and is
    // compared on its own after the loop.
    int standardStreams = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        // The order matters: argument[0] is read only once the argument is known not to be empty.
        // An empty argument is kept as a file, and so is "-", which names standard input rather
        // than an option.
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            standardStreams += argument == "-" ? 1 : 0;
            line.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // The argument has at least two characters here, since "-" alone was taken as a file
        // above.
        if (argument[1] == '-') {
            // --name, --name=value or --name value
            const size_t equals = argument.find('=');
            // Both leading characters are '-', so `equals` is 2 or more and the length cannot go
            // below zero. For "--shard=2/4" `equals` is 7, the name is the 5 characters from 2 on,
            // "shard", and the value is "2/4".
            const std::string name =
                argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const OptionInfo* info = ByLongName(name);
            if (info == nullptr || (info->commands & chosen->bit) == 0) {
                error = noSuchOption + argument + "'";
                return ParseOutcome::UsageError;
            }
            const std::string spelling = Spelling(*info, true);
            std::string value;
            if (equals != std::string::npos) {
                // Even "--json=" is refused, though its value is empty, because the test is for
                // the sign and not for the value.
                if (!info->takesValue) {
                    error = "option " + spelling + " takes no value";
                    return ParseOutcome::UsageError;
                }
                value = argument.substr(equals + 1);
            } else if (info->takesValue) {
                if (i + 1 >= argc) {
                    error = "option " + spelling + " needs a value";
                    return ParseOutcome::UsageError;
                }
                // The next argument is the value whatever it looks like, which is what lets
                // "--files-from -" work. Moving `i` on keeps the outer loop from reading it again
                // as a file or an option.
                value = argv[++i];
            }
            if (!TakeOption(*info, spelling, value, line, given, error)) {
                return ParseOutcome::UsageError;
            }
            continue;
        }
        // -x, letters that take no value side by side (-rn), one that does with its value
        // behind it (-oout) or in the next argument (-o out).
        for (size_t at = 1; at < argument.size(); ++at) {
            const OptionInfo* info = ByLetter(argument[at]);
            if (info == nullptr || (info->commands & chosen->bit) == 0) {
                // The first letter is reported with the whole argument, a later one alone: "-zr"
                // is quoted as typed, but "-rz" gives '-z', the letter that failed.
                error = noSuchOption + (at == 1 ? argument : std::string("-") + argument[at]) + "'";
                return ParseOutcome::UsageError;
            }
            const std::string spelling = Spelling(*info, false);
            std::string value;
            if (info->takesValue) {
                // The rest of the argument is the value, whatever letters it holds: "-oout" gives
                // "out", and "-rn" behind -o, as in "-orn", is the folder "rn". With nothing left,
                // as in "-ro out", the next argument is taken.
                value = argument.substr(at + 1);
                if (value.empty()) {
                    if (i + 1 >= argc) {
                        error = "option " + spelling + " needs a value";
                        return ParseOutcome::UsageError;
                    }
                    value = argv[++i];
                }
                // Ends the loop over the letters, since the value has used up the rest of the
                // argument.
                at = argument.size();
            }
            if (!TakeOption(*info, spelling, value, line, given, error)) {
                return ParseOutcome::UsageError;
            }
        }
    }
    // A list alone is enough, even one that may turn out to name nothing; its names are not read
    // here.
    if (line.files.empty() && line.listFile.empty()) {
        error = std::string("qgf ") + chosen->name + " needs at least one file";
        return ParseOutcome::UsageError;
    }
    // Standard input can be read through only once, so a second "-" would have nothing left to
    // read.
    if (standardStreams > 1) {
        error = "'-' (standard input) can be given only once";
        return ParseOutcome::UsageError;
    }
    // The list and the file would both read the same stream, and each would take bytes meant for
    // the other.
    if (standardStreams > 0 && line.listFile == "-") {
        error = "'-' (standard input) cannot be a file when it is the list of --files-from -";
        return ParseOutcome::UsageError;
    }
    // Refused rather than ignored: without a list there are no names for -0 to separate. The check
    // waits for the end of the loop because -0 may stand before --files-from.
    if (line.nulSeparated && line.listFile.empty()) {
        error = "-0 (--null) says how the names of --files-from are separated: give --files-from";
        return ParseOutcome::UsageError;
    }
    return ParseOutcome::Run;
}

std::string UsageText(int defaultWorkers) {
    std::string text =
        "Usage: qgf COMMAND [OPTIONS] FILE...\n"
        "       qgf COMMAND [OPTIONS] --files-from LIST [FILE...]\n"
        "Converts QGF images (a PNG stream behind a \"QueltGF\" header) with the viewer's\n"
        "own loader and writer, without a display.\n"
        "\n"
        "Commands:\n"
        "  bmp   decode each QGF file and write DIR/BASE.BMP, the very bytes the\n"
        "        viewer's save writes\n"
        "  png   restore each PNG stream without decoding it: DIR/BASE.png\n"
        "  make  turn PNG files into QGF files (\"QueltGF\", nine zero bytes, then the\n"
        "        PNG from its byte 16 on): DIR/BASE.QGF\n"
        "  info  one line a file on standard output, fields separated by tabs: path,\n"
        "        width, height, bit depth, colour type, interlace, \"ok\" or the error,\n"
        "        then the sRGB intent, gamma, chromaticities, ICC profile's name, pixels\n"
        "        per unit, time and text keys (\"-\" for what the file does not say)\n"
        "\n"
        "Options:\n"
        "  -o DIR             write the outputs into DIR, made when it is not there\n"
        "                     (default: each input's own directory); bmp, png, make\n"
        "  -j N               convert in N worker processes (default: the number of\n"
        "                     processors, here ";
    // The number is put into the middle of a sentence: the literal before it ends in "here " and
    // the one after it begins with the closing bracket, so the two must be changed together.
    text += std::to_string(defaultWorkers);
    text +=
        "); bmp\n"
        "  --files-from LIST  also take the files named in LIST, one a line; - reads\n"
        "                     the list from standard input\n"
        "  -0, --null         the names in LIST end with a NUL byte (find -print0)\n"
        "  -r, -R, --recursive  take every QGF file under each folder given (PNG files\n"
        "                     for make), known by its first bytes, not by its name\n"
        "  -L, --dereference  follow the links met under those folders (not followed\n"
        "                     unless asked, as find does)\n"
        "  -n, --no-clobber   skip a file whose output exists; bmp, png, make\n"
        "  -u, --update       skip a file whose output is at least as new as the file\n"
        "                     (-n wins over -u); bmp, png, make\n"
        "  --log FILE         append one JSON line for each file as it ends: input,\n"
        "                     output, status, error, bytes in and out, seconds; bmp,\n"
        "                     png, make\n"
        "  --shard K/N        take only the K-th of N parts of the files (K from 1 to\n"
        "                     N), split by their names alike on every machine\n"
        "  --json             info: one JSON object a line, with the same fields\n"
        "  -h, --help         show this help and exit\n"
        "  --version          show the version and exit\n"
        "  --                 end of options: every argument after it is a file\n"
        "\n"
        "Examples:\n"
        "  qgf bmp -o out shots/*.QGF\n"
        "  qgf bmp -r -o out photos          # photos/2024/a.QGF -> out/2024/a.BMP\n"
        "  find photos -name '*.QGF' -print0 | qgf bmp --files-from - -0 -o out\n"
        "  qgf bmp -r -n --log run.log -o out photos   # again: only what is missing\n"
        "  grep -v '\"status\":\"converted\"' run.log | qgf bmp --files-from -\n"
        "  parallel qgf bmp -r --shard {}/4 -o out photos ::: 1 2 3 4\n"
        "  qgf info --json -r photos\n"
        "\n"
        "BASE is the input's name without its directory and its last extension. Under\n"
        "-o DIR a name read from LIST keeps its folders (a/b.QGF gives DIR/a/b.BMP, a\n"
        "leading / or ../ dropped), a file found under a folder given with -r its path\n"
        "below that folder, and a record of a qgf log (a line of --log's) goes to the\n"
        "folder of its output again. A file reached twice for the same output is taken\n"
        "once. An output never replaces its own input (nor another input, nor an output\n"
        "made earlier in the same run, also one reached through a link or under another\n"
        "name of its folder), and is written to a temporary file that takes the\n"
        "output's name only once every byte is written: a failed conversion leaves any\n"
        "earlier file of that name as it was.";
    // The literal before this ends without a line break and the one after begins with one, so the
    // text added here follows directly on the full stop. ShownNamesText below is set in the same
    // way.
    text += PathLimitsText();
    text +=
        "\n"
        "Each FILE must be a regular file, or a folder with -r: a FIFO or a device fails\n"
        "as a file that cannot be opened, and is left out of a folder's files. A FILE\n"
        "of \"-\" reads standard input and writes standard output, which must not be a\n"
        "terminal. The bmp and info commands copy standard input into a temporary file\n"
        "first, and bmp writes its output into a temporary file that it then copies to\n"
        "standard output.\n"
        "\n"
        "Each message about a file is one line on standard error: its name, then the\n"
        "message (each of the decoder's warnings, then its error), and the other files\n"
        "are still converted. With several files and a terminal on standard error, one\n"
        "line shows the progress: files done of all, files a second and the time left\n"
        "as the run goes.";
    text += ShownNamesText();
    text +=
        "\n"
        "Ctrl-C ends the run once the files being converted are done, and names the file\n"
        "that lists the files not converted (the log, or one in the temporary folder),\n"
        "which --files-from takes to go on; a second Ctrl-C ends it at once. Either way\n"
        "no temporary file is left, and no worker outlives qgf, however it ends.\n"
        "\n"
        "Exit status: 0 when every file succeeded (or was skipped) and is on disk by\n"
        "its name; 1 when any failed, a list could not be read, the log could not be\n"
        "opened, written or flushed, or a folder written into could not be flushed;\n"
        "2 on a usage error; 1 also when the text of --help or --version cannot be\n"
        "written.\n";
    return text;
}

std::string VersionText() {
    // The first literal is made a std::string so that + joins the parts; AQ_VERSION must therefore
    // be a string literal or something else that can be added to one.
    return std::string("qgf (Amber Quill View) ") + AQ_VERSION + "\n";
}
