// Images built in the test by the real assembler: a small source, gpasm,
// the HEX file it writes.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace lptpic::testing {

inline bool haveTool(const char* tool) {
    const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

inline std::string quoted(const std::string& s) {
    std::string out = "'";
    for (const char c : s) {
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

// Runs a shell command; its standard output and exit status.
inline std::pair<std::string, int> run(const std::string& cmd) {
    std::string out;
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) {
        return {out, -1};
    }
    char buf[4096];
    for (std::size_t n = 0; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) {
        out.append(buf, n);
    }
    const int status = ::pclose(p);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// `source` assembled by gpasm for `processor` ("16f628a") into `dir`; the
// HEX file's path, or nullopt with gpasm's output in `error`.
inline std::optional<std::string> assemble(const std::string& processor, const std::string& source,
                                           const std::filesystem::path& dir, std::string& error) {
    const std::filesystem::path asmFile = dir / (processor + ".asm");
    const std::filesystem::path hexFile = dir / (processor + ".hex");
    std::ofstream(asmFile) << "    processor " << processor << "\n    #include <p" << processor << ".inc>\n"
                           << source << "\n    end\n";
    const auto [out, rc] = run("gpasm -p " + processor + " -o " + quoted(hexFile.string()) + " " +
                               quoted(asmFile.string()) + " 2>&1");
    if (rc != 0) {
        error = out;
        return std::nullopt;
    }
    return hexFile.string();
}

}  // namespace lptpic::testing
