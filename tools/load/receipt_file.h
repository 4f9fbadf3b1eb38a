// The receipt's file: only ever a regular file or a new name, never the program, and put in
// place whole at the end from a new file of its own beside it.
#ifndef DDSPULSE_LOAD_RECEIPT_FILE_H
#define DDSPULSE_LOAD_RECEIPT_FILE_H

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "file_access.h"

namespace ddspulse::load {

class ReceiptFile {
  public:
    // Checks `path` and creates the new file beside it. Nothing, and the reason in `why`
    // ("the receipt \"r\" is a folder", ...), when the receipt may not be written there.
    static std::unique_ptr<ReceiptFile> prepare(const std::string& path,
                                                const std::optional<FileIdentity>& program,
                                                std::string& why);
    // Removes the new file unless the receipt was put in place.
    ~ReceiptFile();
    ReceiptFile(const ReceiptFile&) = delete;
    ReceiptFile& operator=(const ReceiptFile&) = delete;

    // Writes the text and puts it at the receipt's name; false with the reason otherwise.
    bool commit(std::string_view text, std::string& why);

  private:
    ReceiptFile(std::string path, std::string temporary, int fd);
    bool discard();  // false, for the failure that calls it

    std::string path_;
    std::string temporary_;
    int fd_;
    bool placed_ = false;
};

// Why no receipt may be put at `path` ("the receipt \"r\" is a FIFO"); nothing when it may.
std::optional<std::string> receipt_refusal(const std::string& path,
                                           const std::optional<FileIdentity>& program);

// Why no receipt may be put at `path` when the board simulator writes its trace to `trace`
// (empty when it writes none): the same file, or the same name while neither exists yet.
std::optional<std::string> receipt_trace_refusal(const std::string& path, const std::string& trace);

}  // namespace ddspulse::load

#endif
