// What deskhunt's command line asks for. The game itself takes no argument;
// the command line is read only to answer --help and --version, and to
// refuse anything else, before Qt or any display is touched.
#ifndef DESKHUNT_PLATFORM_QT_COMMAND_LINE_H
#define DESKHUNT_PLATFORM_QT_COMMAND_LINE_H

#include <string>
#include <string_view>
#include <vector>

namespace deskhunt::qt {

// The exit status of a command line that was refused.
inline constexpr int kUsageExitCode = 2;

struct CommandLine {
    enum class Action { Play, Help, Version, Refuse };
    Action action = Action::Play;
    // Help and Version: what goes to standard output. Refuse: the one line
    // for standard error. Play: empty. Each ends with a newline.
    std::string text{};
};

// `arguments` are those after the program's name. They are read in order
// and the first that is not "--" decides: --help, --version, or (an unknown
// option, or any other argument) a refusal naming it. None, or only "--",
// plays. `version` is the project's, as "1.0.0".
CommandLine ReadCommandLine(const std::vector<std::string_view>& arguments,
                            std::string_view version);

}  // namespace deskhunt::qt

#endif  // DESKHUNT_PLATFORM_QT_COMMAND_LINE_H
