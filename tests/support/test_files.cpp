/*
 * File helpers that work on whole files in binary mode, so bytes and line feeds pass unchanged,
 * and a scratch folder whose lifetime is that of its object.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace ddspulse_tests {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // A file that could not be opened adds nothing, which gives the empty string.
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> read_lines(const std::filesystem::path& path) {
    const std::string text = read_file(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by a line feed becomes a line: "a\nb\nc" gives a and b, and an empty line is
    // kept as "".
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    // Closing first flushes the buffer, so a write that fails only at that point is still seen by
    // the check.
    file.close();
    if (!file) ADD_FAILURE() << "cannot write " << path;
}

// create_directory makes the folder only where nothing is yet, so that two tests that draw
// the same name never share a folder.
TempFolder::TempFolder(const std::string& prefix) {
    std::random_device seed;
    // Two 32-bit draws fill the 64-bit seed.
    std::mt19937_64 draw((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / (prefix + "-" + std::to_string(draw()));
        if (std::filesystem::create_directory(candidate)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
            path_ = candidate;
            return;
        }
    }
    throw std::filesystem::filesystem_error("no new scratch folder", base,
                                            std::make_error_code(std::errc::file_exists));
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload is used because a destructor must not throw; a folder that cannot be
    // removed is left behind.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace ddspulse_tests
