// cli_bench_tool: the helpers of the veskar-cli benchmarks (bench/cli/*.sh): the frame checker,
// a raw stream generator, a bare write loop, a slow pipe reader and a process meter.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "bench/cli/commands.h"

namespace veskar::clibench {

bool OptionValue(const Args& args, const std::string& name, std::string& value) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == name) {
            value = args[i + 1];
            return true;
        }
    }
    return false;
}

double NumberOption(const Args& args, const std::string& name, double fallback) {
    std::string text;
    if (!OptionValue(args, name, text)) return fallback;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') {
        std::fprintf(stderr, "cli_bench_tool: %s needs a number, not \"%s\"\n", name.c_str(),
                     text.c_str());
        std::exit(2);
    }
    return value;
}

int UsageFailure(const std::string& text) {
    std::fprintf(stderr, "cli_bench_tool: %s\n", text.c_str());
    return 2;
}

}  // namespace veskar::clibench

int main(int argc, char** argv) {
    using namespace veskar::clibench;
    const std::map<std::string, int (*)(const Args&)> commands = {
        {"check", RunCheck},        {"gen-raw", RunGenerateRaw}, {"write-loop", RunWriteLoop},
        {"slow-read", RunSlowRead}, {"measure", RunMeasure},
    };
    const auto command = argc > 1 ? commands.find(argv[1]) : commands.end();
    if (command == commands.end()) {
        return UsageFailure("usage: cli_bench_tool check|gen-raw|write-loop|slow-read|measure ...");
    }
    return command->second(Args(argv + 2, argv + argc));
}
