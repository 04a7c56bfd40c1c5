#pragma once

// The files that convert and stats read, from the names given: a frame log set named by its
// first file (BASE_0.xls stands for BASE_0.xls, BASE_1.xls, ... up to the first number that is
// missing), files of one set named one by one (taken in number order, whatever order a shell's
// wildcard gave them in), and any other file as it is.

#include <filesystem>
#include <string>
#include <vector>

namespace veskar::cli {

// The path of a name given in UTF-8 (as the command line's arguments are on every platform).
inline std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
// The UTF-8 text of a path.
inline std::string TextOf(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// BASE_N.xls (the extension in any case): a file of a numbered frame log set.
struct SetMember {
    std::string base;       // the path up to "_N"
    std::string extension;  // ".xls" as written
    int number = 0;
};
bool ParseSetMember(const std::string& path, SetMember& member);
std::string SetMemberName(const SetMember& member, int number);

struct InputFile {
    std::string path;
    bool inSet = false;  // one of the numbered files of a set
    int number = 0;      // its number there
};

struct InputFiles {
    std::vector<InputFile> files;
    // What the user should know of the sets: a file missing in the middle of one.
    std::vector<std::string> notices;
    // The sets taken from their first file, each described for the summary.
    std::vector<std::string> sets;
};

InputFiles ResolveInputFiles(const std::vector<std::string>& names);

}  // namespace veskar::cli
