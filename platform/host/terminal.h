#pragma once
// The controlling terminal (standard input when it is a terminal) in raw input
// mode: keys arrive one by one, without echo and without waiting for Enter.
// Ctrl-C, Ctrl-\ and Ctrl-Z keep raising their signals: Ctrl-C ends the
// program at once, Ctrl-Z suspends it. Whatever ends the program (return,
// exit, an uncaught error, a signal, a crash) gives the terminal back exactly
// as it was found, and input typed but not read is discarded so it does not
// reach the shell. Suspending gives the terminal back; resuming takes it again.
//
// Without a terminal every call is a no-op: nothing is taken, no input is ever
// waiting, and a wait just sleeps its timeout.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace pc::terminal {

// True when standard input is a terminal.
bool isInteractive();

// Takes the terminal into raw input mode and writes the enter sequence. False
// without a terminal. A process started in the background takes it once it is
// brought to the foreground.
bool take();
// Writes the leave sequence, gives the terminal back as it was found and
// discards input typed but not read. Does nothing when it is not taken.
void release();
// True between take() and release().
bool taken();

// Byte sequences that switch the output into the caller's mode (alternate
// screen, hidden cursor, ...) and back. The enter sequence is written after the
// terminal is taken and on every resume; the leave sequence before it is given
// back, also when a signal ends or suspends the program. Both go to `outputFd`
// and hold at most kMaxModeSequence bytes each (longer ones are refused).
constexpr size_t kMaxModeSequence = 256;
bool setModeSequences(std::string_view enter, std::string_view leave, int outputFd = 1);

// Called, outside any signal handler, by waitForInput, readAvailable and
// dispatchEvents after the program was resumed from a suspend (the terminal
// has been taken again: redraw everything) or after the terminal was resized.
void setResumeCallback(std::function<void()> callback);
void setResizeCallback(std::function<void()> callback);
// Runs the callbacks of the events that happened since the last call.
void dispatchEvents();

// Waits until input is waiting, a resume or resize happened, or `timeout` has
// passed. True when input is waiting.
bool waitForInput(std::chrono::milliseconds timeout);
// The bytes waiting now, without blocking; empty when there are none.
std::string readAvailable();

// Gives the terminal back from an exit or signal handler: only calls that are
// safe there. The exit cleanup runs it; others call release().
void releaseForExit();

// How long the program has been suspended so far (Ctrl-Z until fg): the
// time of a task that ran meanwhile is the steady clock's less this.
std::chrono::nanoseconds timeSuspended();

// The terminal's size in columns and rows; {0, 0} when unknown.
struct Size {
  int columns = 0;
  int rows = 0;
};
Size size();

}  // namespace pc::terminal
