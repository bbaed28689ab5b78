// Test base for the HEX file tests: the in-memory platform, a fresh image and
// a private temporary directory for the files.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hexfile/hexfile.h"
#include "image/image.h"
#include "support/platform_fixture.h"
#include "support/scratch_dir.h"

namespace lptpic::testing {

class HexFileTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        resetImageState();
    }
    void TearDown() override {
        resetImageState();
        PlatformTest::TearDown();
    }

    // Writes `content` byte for byte into dir/name; the full path.
    [[nodiscard]] std::string put(const std::string& name, std::string_view content) const {
        const std::string path = (dir / name).string();
        std::ofstream out(path, std::ios::binary);
        out << content;
        return path;
    }
    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) {
            out.push_back(l);
        }
        return out;
    }
    // The screen as UTF-8 text: rows without trailing blanks, trailing blank rows dropped.
    static std::string screenText() {
        std::vector<std::string> rows;
        for (int r = 1; r <= kScreenRows; ++r) {
            std::string t = row(r);
            t.erase(t.find_last_not_of(' ') + 1);
            rows.push_back(t);
        }
        while (!rows.empty() && rows.back().empty()) {
            rows.pop_back();
        }
        std::string out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            out += (i == 0 ? "" : "\n") + rows[i];
        }
        return out;
    }
    // Loads the file content through readihex.
    char load(std::string_view content, const std::string& name = "in.hex") {
        filename = put(name, content);
        return readihex();
    }

    ScratchDir scratch{"hexfile"};
    std::filesystem::path dir = scratch.path();
};

}  // namespace lptpic::testing
