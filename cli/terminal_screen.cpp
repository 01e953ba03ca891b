#include "cli/terminal_screen.h"

#include <curses.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/cli_host.h"
#include "outputs/temporary_files.h"

namespace tolvane::cli {
namespace {

// What a signal handler needs to give the terminal back without ncurses:
// the modes from before, and the sequence that leaves the alternate screen
// and shows the cursor. Written before the screen is taken, read only then.
struct termios gSavedModes;
bool gHaveSavedModes = false;
// Where keys come from: standard input, or the terminal itself when a scan
// comes in on standard input.
int gKeysDescriptor = STDIN_FILENO;
char gLeaveSequence[128];
std::size_t gLeaveLength = 0;
volatile sig_atomic_t gScreenTaken = 0;
std::atomic<int> gBrowseSignals{0};

void AppendCapability(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    const std::size_t n = std::strlen(s);
    if (gLeaveLength + n >= sizeof gLeaveSequence) return;
    std::memcpy(gLeaveSequence + gLeaveLength, s, n);
    gLeaveLength += n;
}

// Leaves the alternate screen, shows the cursor and puts back the modes, with
// write and tcsetattr alone: a handler may call nothing else.
void GiveTerminalBack() {
    if (!gScreenTaken) return;
    if (gLeaveLength > 0) (void)!write(STDOUT_FILENO, gLeaveSequence, gLeaveLength);
    if (gHaveSavedModes) tcsetattr(gKeysDescriptor, TCSAFLUSH, &gSavedModes);
}

void OnBrowseStopSignal(int signal) {
    int none = 0;
    gStopSignal.compare_exchange_strong(none, signal);
    if (gBrowseSignals.fetch_add(1) + 1 < 3) return;
    // Asked three times: the program ends now, and the terminal must not
    // stay in the browser's modes.
    GiveTerminalBack();
    EndBySignal(signal);
}

// Ctrl-\, an assertion's abort or a fault: the program ends as the signal
// would (status and core as without the browser), but not before the
// terminal is usable again; a fault comes again when the handler returns.
void OnFatalSignal(int signal) {
    GiveTerminalBack();
    EndBySignal(signal);
}

// A fault from a stack grown too deep runs its handler on a stack of its own.
alignas(16) char gSignalStack[64 * 1024];

void UseSignalStack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t ours{};
    ours.ss_sp = gSignalStack;
    ours.ss_size = sizeof gSignalStack;
    sigaltstack(&ours, nullptr);
}

bool WantsColour() {
    // no-color.org: present and not empty.
    const char* no = std::getenv("NO_COLOR");
    return (no == nullptr || *no == '\0') && has_colors();
}

enum Pair : short { kBarPair = 1 };

}  // namespace

struct TerminalScreen::State {
    SCREEN* screen = nullptr;
    std::FILE* keys = nullptr;  // the terminal opened for keys, if not standard input
    bool colour = false;
    int lastKey = 0;
    // Without an alternate screen (TERM=linux, vt100) what the browser drew
    // stays when it ends: it is cleared instead.
    bool clearAtEnd = false;
    ~State() {
        if (keys != nullptr) std::fclose(keys);
    }
};

void InstallBrowseStopHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnBrowseStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &sa, nullptr);
    UseSignalStack();
    struct sigaction fatal {};
    fatal.sa_handler = OnFatalSignal;
    sigfillset(&fatal.sa_mask);
    fatal.sa_flags = SA_ONSTACK;
    for (int signal : {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        // A parent's SIG_IGN and a sanitizer's handler stay.
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0) continue;
        if (old.sa_handler != SIG_DFL && old.sa_handler != EndBySignal) continue;
        sigaction(signal, &fatal, nullptr);
    }
}

std::unique_ptr<TerminalScreen> TerminalScreen::Open(std::string& problem) {
    std::unique_ptr<TerminalScreen> screen(new TerminalScreen);
    screen->state_ = std::make_unique<State>();
    std::FILE* keys = stdin;
    if (isatty(STDOUT_FILENO) && !isatty(STDIN_FILENO)) {
        // Standard input carries a scan (`--from -`); keys come from the
        // terminal the output goes to, as a pager takes them.
        screen->state_->keys = std::fopen("/dev/tty", "re");
        keys = screen->state_->keys;
    }
    if (keys == nullptr || !isatty(fileno(keys)) || !isatty(STDOUT_FILENO)) {
        problem = "--browse needs a terminal on standard input and output";
        return nullptr;
    }
    gKeysDescriptor = fileno(keys);
    gHaveSavedModes = tcgetattr(gKeysDescriptor, &gSavedModes) == 0;
    // Esc alone is a key of its own: no long wait for a sequence after it.
    set_escdelay(25);
    SCREEN* s = newterm(nullptr, stdout, keys);
    if (s == nullptr) {
        const char* term = std::getenv("TERM");
        problem = term == nullptr || *term == '\0'
                      ? std::string("TERM is not set: the terminal's type is not known")
                      : std::string("the terminal ") + term + " is not known to ncurses";
        return nullptr;
    }
    screen->state_->screen = s;
    gLeaveLength = 0;
    const char* rmcup = tigetstr(const_cast<char*>("rmcup"));
    screen->state_->clearAtEnd = rmcup == nullptr || rmcup == reinterpret_cast<char*>(-1);
    if (screen->state_->clearAtEnd) AppendCapability("clear");
    AppendCapability("rmcup");
    AppendCapability("cnorm");
    AppendCapability("sgr0");
    gScreenTaken = 1;
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    curs_set(0);
    if (WantsColour()) {
        start_color();
        use_default_colors();
        init_pair(kBarPair, COLOR_BLACK, COLOR_CYAN);
        screen->state_->colour = true;
    }
    return screen;
}

TerminalScreen::~TerminalScreen() {
    if (!state_ || state_->screen == nullptr) return;
    curs_set(1);
    if (state_->clearAtEnd) {
        clear();
        refresh();
    }
    endwin();
    if (state_->clearAtEnd) {
        // endwin leaves the cursor on the last line: the prompt goes to the top.
        const char* home = tigetstr(const_cast<char*>("clear"));
        if (home != nullptr && home != reinterpret_cast<char*>(-1)) {
            std::fputs(home, stdout);
            std::fflush(stdout);
        }
    }
    delscreen(state_->screen);
    gScreenTaken = 0;
}

TerminalSize TerminalScreen::Size() const {
    return {static_cast<std::size_t>(COLS), static_cast<std::size_t>(LINES)};
}

void TerminalScreen::Draw(const std::vector<ScreenLine>& lines) {
    const int rows = LINES;
    const chtype bars = state_->colour ? COLOR_PAIR(kBarPair) : A_REVERSE;
    for (int y = 0; y < rows; ++y) {
        move(y, 0);
        clrtoeol();
        if (static_cast<std::size_t>(y) >= lines.size()) continue;
        const ScreenLine& line = lines[static_cast<std::size_t>(y)];
        // The title and status lines in the bar colour, the cursor's row
        // reversed.
        const bool bar = y == 0 || y == rows - 1;
        const chtype attr = !line.selected ? A_NORMAL : bar ? bars : A_REVERSE;
        attrset(attr);
        // A line as wide as the screen would wrap the cursor past the last
        // cell of the last row: ncurses leaves that cell alone.
        addnstr(line.text.c_str(), static_cast<int>(line.text.size()));
        attrset(A_NORMAL);
    }
    refresh();
}

std::optional<BrowseKey> TerminalScreen::ReadKey(int milliseconds) {
    timeout(milliseconds);
    const int key = getch();
    if (key == ERR) return std::nullopt;
    state_->lastKey = key;
    return BrowseKeyOf(key);
}

int TerminalScreen::LastCharacter() const { return state_->lastKey; }

std::string TerminalScreen::RunShell(const std::string& directory) {
    const char* shell = std::getenv("SHELL");
    if (shell == nullptr || *shell == '\0') shell = "/bin/sh";
    def_prog_mode();
    endwin();
    std::fprintf(stdout, "\nA shell in %s; exit returns to Tolvane.\n", directory.c_str());
    std::fflush(stdout);
    // As system() does: Ctrl-C and Ctrl-\\ belong to the shell meanwhile.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    std::string problem;
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        if (gKeysDescriptor != STDIN_FILENO) dup2(gKeysDescriptor, STDIN_FILENO);
        // The shell is the user's, on the terminal: its prompt and errors
        // must not go where the browser's messages are kept (2>file).
        if (!isatty(STDERR_FILENO)) dup2(STDOUT_FILENO, STDERR_FILENO);
        if (chdir(directory.c_str()) != 0) {
            std::fprintf(stderr, "tolvane-scan: %s: %s\n", directory.c_str(), std::strerror(errno));
            _exit(127);
        }
        execlp(shell, shell, static_cast<char*>(nullptr));
        std::fprintf(stderr, "tolvane-scan: %s: %s\n", shell, std::strerror(errno));
        _exit(127);
    }
    if (child < 0) {
        problem = std::string("no shell: ") + std::strerror(errno);
    } else {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    reset_prog_mode();
    clearok(curscr, TRUE);
    refresh();
    return problem;
}

BrowseKey BrowseKeyOf(int key) {
    switch (key) {
        case KEY_UP:
        case 'k':
            return BrowseKey::kUp;
        case KEY_DOWN:
        case 'j':
            return BrowseKey::kDown;
        case KEY_PPAGE:
            return BrowseKey::kPageUp;
        case KEY_NPAGE:
            return BrowseKey::kPageDown;
        case KEY_HOME:
            return BrowseKey::kHome;
        case KEY_END:
            return BrowseKey::kEnd;
        case KEY_RIGHT:
        case KEY_ENTER:
        case '\n':
        case '\r':
        case 'l':
            return BrowseKey::kEnter;
        case KEY_LEFT:
        case KEY_BACKSPACE:
        case 127:
        case 8:
        case 'h':
        case '<':
            return BrowseKey::kLeave;
        case 's':
            return BrowseKey::kOrderSize;
        case 'n':
            return BrowseKey::kOrderName;
        case 'C':
            return BrowseKey::kOrderItems;
        case 'M':
            return BrowseKey::kOrderModified;
        case 'g':
            return BrowseKey::kCycleShare;
        case 'a':
            return BrowseKey::kToggleMeasure;
        case 'i':
            return BrowseKey::kDetails;
        case '?':
            return BrowseKey::kHelp;
        case 'q':
            return BrowseKey::kQuit;
        case 27:  // Esc
            return BrowseKey::kEscape;
        case 'G':
            return BrowseKey::kEnd;
        case 't':
            return BrowseKey::kDirectoriesFirst;
        case 'm':
            return BrowseKey::kTimeColumn;
        case '/':
            return BrowseKey::kSearch;
        case 'u':
            return BrowseKey::kUnreadList;
        case 'c':
            return BrowseKey::kCountLinks;
        case 'e':
            return BrowseKey::kShowExcluded;
        case 'D':
            return BrowseKey::kDuplicates;
        case 'H':
            return BrowseKey::kChange;
        case 'R':
            return BrowseKey::kPickRun;
        case 'b':
            return BrowseKey::kShell;
        case 'r':
            return BrowseKey::kReread;
        case KEY_RESIZE:
            return BrowseKey::kResize;
        default:
            return BrowseKey::kOther;
    }
}

}  // namespace tolvane::cli
