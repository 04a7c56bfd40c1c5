#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace veskar::fuzz {

// A broken invariant aborts, which libFuzzer reports as a crash and keeps the input for.
[[noreturn]] inline void Fail(const char* what, std::size_t a = 0, std::size_t b = 0) {
    std::fprintf(stderr, "invariant broken: %s (%zu, %zu)\n", what, a, b);
    std::abort();
}

inline void Check(bool ok, const char* what, std::size_t a = 0, std::size_t b = 0) {
    if (!ok) Fail(what, a, b);
}

}  // namespace veskar::fuzz
