// The temporary files that outputs are written under until they take their
// place, known to a signal handler: a program that a signal ends (SIGPIPE,
// SIGUSR1, SIGALRM, ...) takes them with it instead of leaving a partial
// `.NAME.tolvane-XXXXXX` beside every output.
//
// Protocol: a name is added before the file is created and taken out after
// it was renamed or removed, so at every moment each temporary file that
// exists is in the list. RemoveTemporaryFilesNow only unlinks and swaps
// atomics, so a signal handler may call it on any thread, at any time.
#pragma once

#include <string>

namespace tolvane {

// Adds `name`; false when the list is full (the file is then not made).
bool AddTemporaryFile(const std::string& name);
// Takes `name` out; nothing happens for a name that is not in the list.
void ForgetTemporaryFile(const std::string& name) noexcept;
// Removes every listed file from the disk and empties the list.
// Async-signal-safe.
void RemoveTemporaryFilesNow() noexcept;

// Installs a handler for every signal whose default action ends the program
// and that has neither a handler nor SIG_IGN yet (a parent's SIG_IGN is kept,
// as is a sanitizer's handler): it removes the temporary files, then the
// signal takes its default action, so the exit status still names it. Call it
// after the program's own handlers. SIGPIPE is left to the caller, which
// knows whether a closed pipe should end the program. Does nothing on
// Windows, where a console signal ends the program through exit handlers.
void InstallTemporaryFileCleanup() noexcept;

// The cleanup handler's own steps, for a program's handler of its own that
// decides to end the program: removes the files, then raises `signal` with
// its default action (delivered when the handler returns).
void EndBySignal(int signal) noexcept;

}  // namespace tolvane
