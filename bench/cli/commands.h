#pragma once

// The subcommands of cli_bench_tool, each given the arguments after its name; each returns the
// process exit status and prints its figures on standard output.

#include <string>
#include <vector>

namespace veskar::clibench {

using Args = std::vector<std::string>;

// check EXPECTED_KIND EXPECTED OUTPUT_KIND OUTPUT: every frame once, in order, bytes equal.
int RunCheck(const Args& args);
// gen-raw OUT --frames N [--scenario smallest|mixed|board] [--seed S]: a raw device stream.
int RunGenerateRaw(const Args& args);
// write-loop SOURCE DEST [--sizes FILE | --chunk BYTES] [--rounds R]: SOURCE's bytes written
// to DEST with nothing else around the writes.
int RunWriteLoop(const Args& args);
// slow-read OUT --rate BYTES_PER_S --seconds S: standard input read at that rate, then drained.
int RunSlowRead(const Args& args);
// measure REPORT [--sample-ms N] -- COMMAND...: the command's CPU time, peak and sampled memory.
int RunMeasure(const Args& args);

// "--name value" pairs after the positional arguments; false with a message on a bad one.
bool OptionValue(const Args& args, const std::string& name, std::string& value);
double NumberOption(const Args& args, const std::string& name, double fallback);
int UsageFailure(const std::string& text);

}  // namespace veskar::clibench
