// The terminal taken over by the browser, with ncurses: the alternate screen,
// keys one at a time, lines drawn as the browser made them. The terminal is
// given back as it was when the screen goes (also when an error unwinds
// past it), and when a signal ends the program at once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/browser.h"
#include "cli/terminal_text.h"

namespace tolvane::cli {

class TerminalScreen {
  public:
    // Empty, with the reason in `problem`, when the terminal cannot be used
    // (not a terminal, an unknown TERM).
    static std::unique_ptr<TerminalScreen> Open(std::string& problem);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    TerminalSize Size() const;
    void Draw(const std::vector<ScreenLine>& lines);
    // The next key within `milliseconds` (0: only one already typed), as
    // the browser names it; empty when none came. A resize comes as kOther
    // after the screen took the new size.
    std::optional<BrowseKey> ReadKey(int milliseconds);
    // The character the last key read sent (for the search line).
    int LastCharacter() const;
    // Runs `$SHELL` (else /bin/sh) in `directory` on the terminal as it was
    // before the browser took it, waits for it to end and takes the screen
    // back; a problem starting it is returned, empty when it ran.
    std::string RunShell(const std::string& directory);

  private:
    TerminalScreen() = default;
    struct State;
    std::unique_ptr<State> state_;
};

// Ctrl-C, SIGTERM and SIGHUP set gStopSignal, which the browser's loops look
// at; a third one gives the terminal back and ends the program at once.
// SIGQUIT (Ctrl-\), SIGABRT, SIGSEGV, SIGBUS, SIGFPE and SIGILL give the
// terminal back, then end the program as their default action would.
void InstallBrowseStopHandlers();

// The browser's name for a key ncurses read.
BrowseKey BrowseKeyOf(int key);

}  // namespace tolvane::cli
