// Files and folders as the tests use them: a file read or written whole, its lines, and a
// scratch folder of a test's own.
#ifndef DDSPULSE_TESTS_TEST_FILES_H
#define DDSPULSE_TESTS_TEST_FILES_H

#include <filesystem>
#include <string>
#include <vector>

namespace ddspulse_tests {

// The file's bytes; "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// The file's lines without their LFs; what follows the last LF (reserved space, a cut line)
// is left out.
std::vector<std::string> read_lines(const std::filesystem::path& path);

// Writes the bytes as the whole file; a test failure when they cannot all be written.
void write_file(const std::filesystem::path& path, const std::string& bytes);

// A new, empty folder in the system's temporary folder, for its owner alone, removed with
// everything in it when the object goes. Its name starts with the prefix.
class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace ddspulse_tests

#endif
