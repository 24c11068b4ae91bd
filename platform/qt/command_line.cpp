/*
 * Turns the arguments into one action with its finished text and prints nothing itself; the first
 * argument other than the "--" that ends the options settles the result, as each such path returns
 * from inside the loop.
 */
#include "platform/qt/command_line.h"

namespace deskhunt::qt {

namespace {

// Kept to what a terminal shows in one screen; the manual page deskhunt(6)
// says the rest.
constexpr std::string_view kHelp =
    "Usage: deskhunt [OPTION]\n"
    "A desktop toy: the screen shows a copy of your desktop, and twenty icons\n"
    "wander over it. Move the pointer over an icon to kill it, no click needed:\n"
    "a glass sound, a burst, and the dead icon falls. Every kill scores 15; the\n"
    "score drains by one every tick. With no option the game starts.\n"
    "\n"
    "Keys:\n"
    "  Escape, Space, Enter  end the game (so does the button at the top left)\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Qt's own options (-platform, -display, ...) are not taken; set\n"
    "QT_QPA_PLATFORM (xcb or wayland) and DISPLAY or WAYLAND_DISPLAY instead.\n"
    "The glass sound is Glass3.wav, read from the current directory.\n"
    "\n"
    "Exit status: 0 when the game is ended, 1 if the display cannot be opened,\n"
    "2 for a wrong command line, 3 if a game already runs on this display.\n"
    "See deskhunt(6) for more.\n";

std::string Refusal(std::string_view what, std::string_view argument) {
    return "deskhunt: " + std::string(what) + " '" + std::string(argument) +
           "'; try 'deskhunt --help' for more information\n";
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string_view>& arguments,
                            std::string_view version) {
    using Action = CommandLine::Action;
    // Set by the first "--". From then on nothing counts as an option, so "-- --help" is refused
    // as an unexpected argument, and so is a second "--".
    bool optionsEnded = false;
    for (const std::string_view argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument == "--help") return {Action::Help, std::string(kHelp)};
        if (!optionsEnded && argument == "--version")
            return {Action::Version, "deskhunt " + std::string(version) + "\n"};
        // A lone "-" and an empty argument fail the size test and are refused below as unexpected
        // arguments. The test also has to come before front(), which needs a non-empty view.
        if (!optionsEnded && argument.size() > 1 && argument.front() == '-')
            return {Action::Refuse, Refusal("unrecognized option", argument)};
        return {Action::Refuse, Refusal("unexpected argument", argument)};
    }
    // Reached with no argument or a single "--": the member defaults give Play with an empty text.
    return {};
}

}  // namespace deskhunt::qt
