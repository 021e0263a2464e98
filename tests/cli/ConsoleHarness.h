// Running the console program from a test: in-process with its output captured, and what a run
// leaves behind in an installation folder (every file's bytes, the run log's lines).
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/ConsoleRunner.h"

namespace dtg::test {

struct ConsoleOutcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the console program in-process with an empty settings file in `dir`, so that no guard
// applies; `args` follow --settings.
inline ConsoleOutcome runConsoleIn(const TempDir& dir, std::vector<std::string> args) {
    const std::filesystem::path settings = dir.path() / "empty.INI";
    writeFile(settings, "");
    args.insert(args.begin(), {"--settings", settings.string()});
    std::ostringstream out;
    std::ostringstream err;
    const int status = runConsole(args, "/nowhere/dtg-integrate-cli", out, err);
    return {status, out.str(), err.str()};
}

// The lines of a text, without their line breaks.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Every file of a folder by name, with its bytes: equal snapshots mean nothing was added,
// removed or changed.
inline std::map<std::string, std::string> folderSnapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : fileNames(folder)) {
        files[name] = fileBytes(folder / name);
    }
    return files;
}

// The lines of the run log of an installation folder, each parsed; none when there is no log.
inline std::vector<nlohmann::json> runLogLines(const std::filesystem::path& root) {
    std::ifstream log(root / "quilm_sqlite_db" / "dtg-integrate.log");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(log, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

// The backups that runs made in an installation folder, by name.
inline std::vector<std::string> backupNames(const std::filesystem::path& root) {
    std::vector<std::string> names;
    for (const std::string& name : fileNames(root / "quilm_sqlite_db")) {
        if (name.starts_with("KSV_DTG_")) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace dtg::test
