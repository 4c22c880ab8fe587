// CPU time of a process that waits 10 seconds on the screen backend, as a share
// of one core: waiting for a key in a poll loop, and in WaitSeconds. The
// process runs on a pseudo-terminal whose output the benchmark drains.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/machine/machine_assembly.h"
#include "platform/guest/pc.h"
#include "platform/backends/screen_backend.h"
#include "scrnutil.h"

using namespace lxorb;

namespace {

using namespace std::chrono;
constexpr auto kWait = seconds(10);

void pollForAKey() {
  auto end = steady_clock::now() + kWait;
  while (pc::pollKey().empty() && steady_clock::now() < end) {
  }
}

void waitTenSeconds() {
  const int16_t seconds = 10;
  WaitSeconds(seconds);
}

struct Usage {
  double cpuSeconds = 0;
  double wallSeconds = 0;
};

double secondsOf(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs `wait` in a child process on the screen backend of a pseudo-terminal.
Usage measure(void (*wait)()) {
  winsize size{};
  size.ws_row = 30;
  size.ws_col = 100;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {};
  auto started = steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::close(master);
    ::close(slave);
    {
      pc::MachineConfig config;
      config.backend = std::make_unique<pc::ScreenBackend>();
      pc::AssembledMachine machine(std::move(config));
      DrawBox(5, 10, 15, 60, 5, 14, 1, " waiting ");
      wait();
    }
    ::_exit(0);
  }
  ::close(slave);
  // Drain the terminal output until the child has gone
  char buffer[4096];
  // (a read fails once the child's side of the terminal is closed).
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 1000) > 0 && ::read(master, buffer, sizeof buffer) <= 0) break;
  }
  rusage usage{};
  int status = 0;
  ::wait4(child, &status, 0, &usage);
  ::close(master);
  Usage out;
  out.wallSeconds = duration<double>(steady_clock::now() - started).count();
  out.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
  return out;
}

void report(benchmark::State& state, void (*wait)()) {
  Usage usage;
  for (auto _ : state) usage = measure(wait);
  state.counters["cpu_seconds"] = usage.cpuSeconds;
  state.counters["wall_seconds"] = usage.wallSeconds;
  state.counters["cpu_share_percent"] = usage.wallSeconds > 0 ? 100 * usage.cpuSeconds / usage.wallSeconds : 0;
}

void BM_WaitForAKeyTenSeconds(benchmark::State& state) { report(state, pollForAKey); }
BENCHMARK(BM_WaitForAKeyTenSeconds)->Iterations(1)->Unit(benchmark::kSecond);

void BM_WaitSecondsTen(benchmark::State& state) { report(state, waitTenSeconds); }
BENCHMARK(BM_WaitSecondsTen)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
