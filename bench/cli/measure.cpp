// The process meter: runs a command and reports its CPU time, peak memory and its resident memory
// sampled over the run, so that a flat memory use shows as flat.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "bench/cli/commands.h"

namespace veskar::clibench {
namespace {

pid_t gChild = 0;

extern "C" void PassSignalOn(int signal) {
    if (gChild > 0) kill(gChild, signal);
}

// VmRSS of a running process in kB; 0 once it is gone.
long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") return status >> value ? value : 0;
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

pid_t Start(const Args& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::perror("measure: exec");
        _exit(127);
    }
    return pid;
}

// Sleeps until the child ends or `timeout` passes, whichever is first, so that the elapsed time
// is exact however seldom memory is sampled. Without pidfds, short sleeps instead.
void AwaitChild(int pidfd, std::chrono::milliseconds timeout) {
    if (pidfd >= 0) {
        pollfd ended{pidfd, POLLIN, 0};
        poll(&ended, 1, static_cast<int>(timeout.count()));
        return;
    }
    std::this_thread::sleep_for(std::min(timeout, std::chrono::milliseconds(2)));
}

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

int RunMeasure(const Args& args) {
    const auto separator = std::find(args.begin(), args.end(), "--");
    if (args.empty() || separator == args.end() || separator + 1 == args.end()) {
        return UsageFailure("usage: measure REPORT [--sample-ms N] -- COMMAND...");
    }
    const Args options(args.begin(), separator);
    const auto sampleEvery =
        std::chrono::milliseconds(static_cast<long>(NumberOption(options, "--sample-ms", 200)));
    const auto started = std::chrono::steady_clock::now();
    gChild = Start(Args(separator + 1, args.end()));
    if (gChild < 0) return UsageFailure("cannot start the command");
    signal(SIGINT, PassSignalOn);
    signal(SIGTERM, PassSignalOn);

    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, gChild, 0));
    std::vector<long> samples;
    int status = 0;
    rusage usage{};
    auto nextSample = started + sampleEvery;  // the first after exec, not of this program
    while (wait4(gChild, &status, WNOHANG, &usage) == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextSample) {
            if (const long kb = ResidentKb(gChild); kb > 0) samples.push_back(kb);
            nextSample = now + sampleEvery;
        }
        AwaitChild(pidfd, std::chrono::ceil<std::chrono::milliseconds>(nextSample - now));
    }
    if (pidfd >= 0) close(pidfd);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    std::ofstream report(args[0]);
    report << "exit " << exitCode << "\nuser " << Seconds(usage.ru_utime) << "\nsys "
           << Seconds(usage.ru_stime) << "\nmaxrss_kb " << usage.ru_maxrss << "\nelapsed "
           << elapsed << "\nvoluntary_switches " << usage.ru_nvcsw << "\ninvoluntary_switches "
           << usage.ru_nivcsw << "\nrss_samples_kb";
    for (const long kb : samples) report << ' ' << kb;
    report << '\n';
    return exitCode;
}

}  // namespace veskar::clibench
