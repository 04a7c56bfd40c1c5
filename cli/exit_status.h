#pragma once

// The program's exit status, as the Unix tools its users know end: 0 when the input ended or on
// Ctrl-C, 1 when a port, a file or an output failed, 2 for a bad command line.

namespace veskar::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace veskar::cli
