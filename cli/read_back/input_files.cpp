#include "cli/read_back/input_files.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>

#include "cli/console.h"

namespace veskar::cli {
namespace {

namespace fs = std::filesystem;

// Far more files than any set holds (65535 rows each); a bound on the search all the same.
constexpr int kMaxSetFiles = 1000000;

bool Exists(const std::string& path) {
    std::error_code failure;
    return fs::exists(PathOf(path), failure);
}

std::string FileName(const std::string& path) {
    return TextOf(PathOf(path).filename());
}

// A whole number of decimal digits as a file number; -1 for anything else.
int FileNumber(const std::string& digits) {
    if (digits.empty() || digits.size() > 7) return -1;
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return -1;
    }
    return std::stoi(digits);
}

// The numbers above `after` of the set's files in its folder.
std::vector<int> LaterMembers(const SetMember& member, int after) {
    const fs::path base = PathOf(member.base);
    const fs::path folder = base.parent_path().empty() ? fs::path(".") : base.parent_path();
    const std::string prefix = TextOf(base.filename()) + "_";
    std::vector<int> later;
    std::error_code failure;
    for (fs::directory_iterator entry(folder, failure), end; !failure && entry != end;
         entry.increment(failure)) {
        const std::string name = TextOf(entry->path().filename());
        if (name.size() <= prefix.size() + member.extension.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - member.extension.size(), member.extension.size(),
                         member.extension) != 0) {
            continue;
        }
        const int number = FileNumber(
            name.substr(prefix.size(), name.size() - prefix.size() - member.extension.size()));
        if (number > after) later.push_back(number);
    }
    std::sort(later.begin(), later.end());
    return later;
}

std::string SetText(const SetMember& member, int first, int last) {
    const std::string firstName = FileName(SetMemberName(member, first));
    if (first == last) return firstName + " (1 file)";
    return firstName + " to " + FileName(SetMemberName(member, last)) + " (" +
           Plural(last - first + 1, "file", "files") + ")";
}

// BASE_0.xls and the files after it, up to the first number missing.
void ExpandSet(const SetMember& member, InputFiles& inputs) {
    int number = 0;
    do {
        inputs.files.push_back({SetMemberName(member, number), true, number});
        ++number;
    } while (number < kMaxSetFiles && Exists(SetMemberName(member, number)));
    if (!Exists(SetMemberName(member, 0))) return;  // reading it will say so
    inputs.sets.push_back(SetText(member, 0, number - 1));
    const std::vector<int> later = LaterMembers(member, number);
    if (later.empty()) return;
    std::string notice = FileName(SetMemberName(member, number)) + " is missing: the set ends at " +
                         FileName(SetMemberName(member, number - 1)) + " (" +
                         Plural(number, "file", "files") + " read); " +
                         FileName(SetMemberName(member, later.front()));
    if (later.size() == 1) {
        notice += ", after the gap, is left out (name it to read it too)";
    } else {
        notice += " and " + std::to_string(later.size() - 1) +
                  " more after the gap are left out (name them to read them too)";
    }
    inputs.notices.push_back(notice);
}

// Files of one set named one by one, in number order; a number left out between them is told.
void AddNamedMembers(const SetMember& member, const std::map<int, std::string>& named,
                     InputFiles& inputs) {
    int previous = -1;
    for (const auto& [number, path] : named) {
        if (previous >= 0 && number > previous + 1) {
            inputs.notices.push_back(FileName(SetMemberName(member, previous + 1)) +
                                     " is not among the files named (between " +
                                     FileName(SetMemberName(member, previous)) + " and " +
                                     FileName(path) + ")");
        }
        inputs.files.push_back({path, true, number});
        previous = number;
    }
}

}  // namespace

bool ParseSetMember(const std::string& path, SetMember& member) {
    const std::size_t dot = path.rfind('.');
    const std::size_t underscore = path.rfind('_', dot);
    if (dot == std::string::npos || underscore == std::string::npos || underscore == 0) {
        return false;
    }
    std::string extension = path.substr(dot);
    std::string lower = extension;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int number = FileNumber(path.substr(underscore + 1, dot - underscore - 1));
    if (lower != ".xls" || number < 0) return false;
    member.base = path.substr(0, underscore);
    member.extension = std::move(extension);
    member.number = number;
    return true;
}

std::string SetMemberName(const SetMember& member, int number) {
    return member.base + "_" + std::to_string(number) + member.extension;
}

InputFiles ResolveInputFiles(const std::vector<std::string>& names) {
    InputFiles inputs;
    std::vector<bool> taken(names.size(), false);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (taken[i]) continue;
        SetMember member;
        if (!ParseSetMember(names[i], member)) {
            inputs.files.push_back({names[i], false, 0});
            continue;
        }
        // Every file of this set among the names, each once.
        std::map<int, std::string> named;
        for (std::size_t j = i; j < names.size(); ++j) {
            SetMember other;
            if (!taken[j] && ParseSetMember(names[j], other) && other.base == member.base &&
                other.extension == member.extension) {
                named.emplace(other.number, names[j]);
                taken[j] = true;
            }
        }
        if (named.size() == 1 && named.begin()->first == 0) {
            ExpandSet(member, inputs);
        } else {
            AddNamedMembers(member, named, inputs);
        }
    }
    return inputs;
}

}  // namespace veskar::cli
