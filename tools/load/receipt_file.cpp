/*
 * Writes a load's receipt so that its name holds either what was there before or the whole new
 * text. ReceiptFile::prepare vets the path and opens a temporary file in the same folder; commit
 * fills that file, vets the path again and renames it over the receipt. Until the rename succeeds,
 * the object owns the temporary file, and its destruction removes it. The refusal functions return
 * a reason, or nothing when the path is acceptable.
 */
#include "receipt_file.h"

#include "ddspulse/utf8_paths.h"

#include <filesystem>
#include <random>

namespace ddspulse::load {
namespace {

namespace fs = std::filesystem;

constexpr int kNameTries = 100;
// The longest name of a file in a folder that common file systems take, in bytes.
constexpr std::size_t kLongestFileName = 255;

// A name not yet in use is as acceptable as a regular file, which the rename will replace.
std::optional<std::string> kind_refused(fs::file_type type) {
    switch (type) {
        case fs::file_type::not_found:
        case fs::file_type::regular:
            return std::nullopt;
        case fs::file_type::directory:
            return "is a folder";
        case fs::file_type::symlink:
            return "is a symbolic link";
        case fs::file_type::block:
        case fs::file_type::character:
            return "is a device";
        case fs::file_type::fifo:
            return "is a FIFO";
        case fs::file_type::socket:
            return "is a socket";
        default:
            return "is not a regular file";
    }
}

// A name beside the receipt that no file has yet: FILE.XXXXXXXX.partial, or, when that name
// would be too long for the folder, .XXXXXXXX.partial.
std::string temporary_name(const std::string& path, std::mt19937& random) {
    static const char kDigits[] = "0123456789abcdef";
    std::string digits;
    for (int k = 0; k < 8; ++k) digits += kDigits[random() % 16];
    std::string suffix = "." + digits + ".partial";
    // The suffix is 17 bytes (a dot, 8 digits, ".partial"), so a receipt name of up to 238 bytes
    // keeps its name in front; from 239 on, the suffix alone is the name.
    fs::path receipt = paths::file_path(path);
    if (receipt.filename().u8string().size() + suffix.size() <= kLongestFileName) {
        return path + suffix;
    }
    return (receipt.parent_path() / suffix).u8string();
}

}  // namespace

std::optional<std::string> receipt_refusal(const std::string& path,
                                           const std::optional<FileIdentity>& program) {
    std::string receipt = "the receipt \"" + path + "\"";
    std::error_code error;
    // Looks at the name itself without following a link, so a symbolic link is refused even when
    // it points to a regular file.
    fs::file_status status = fs::symlink_status(paths::file_path(path), error);
    // A missing file may set the error too, and that is no reason to refuse.
    if (error && status.type() != fs::file_type::not_found) {
        return "cannot use " + receipt + ": " + error.message();
    }
    if (auto refused = kind_refused(status.type())) return receipt + " " + *refused;
    if (status.type() == fs::file_type::regular && program && identity_of_name(path) == program) {
        return receipt + " is the program itself";
    }
    return std::nullopt;
}

std::optional<std::string> receipt_trace_refusal(const std::string& path,
                                                 const std::string& trace) {
    if (trace.empty()) return std::nullopt;
    std::error_code error;
    fs::path receipt = paths::file_path(path);
    fs::path trace_file = paths::file_path(trace);
    // Two existing files are compared as files, which catches links to one file under different
    // names. Otherwise only the resolved names can be compared.
    bool same = fs::exists(receipt, error) && fs::exists(trace_file, error)
                    ? fs::equivalent(receipt, trace_file, error)
                    : same_file_name(fs::weakly_canonical(receipt, error),
                                     fs::weakly_canonical(trace_file, error));
    if (!same || error) return std::nullopt;
    return "the receipt \"" + path + "\" is the board simulator's trace file";
}

std::unique_ptr<ReceiptFile> ReceiptFile::prepare(const std::string& path,
                                                  const std::optional<FileIdentity>& program,
                                                  std::string& why) {
    if (auto refused = receipt_refusal(path, program)) {
        why = *refused;
        return nullptr;
    }
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        std::string temporary = temporary_name(path, random);
        std::string reason;
        int fd = create_new_file(temporary, reason);
        if (fd >= 0) return std::unique_ptr<ReceiptFile>(new ReceiptFile(path, temporary, fd));
        std::error_code error;
        // Another try makes sense only when the name is taken, be it by a dangling link. If
        // nothing is there, creation failed for a reason that a new name would not cure.
        if (!fs::exists(fs::symlink_status(paths::file_path(temporary), error))) {
            why = "cannot create the receipt \"" + path + "\": " + reason;
            return nullptr;
        }
    }
    why = "cannot create the receipt \"" + path + "\": every temporary name tried is taken";
    return nullptr;
}

ReceiptFile::ReceiptFile(std::string path, std::string temporary, int fd)
    : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}

ReceiptFile::~ReceiptFile() {
    if (!placed_) discard();
}

// Also runs from the destructor after a failed commit; fd_ is -1 by then, so the descriptor is not
// closed twice.
bool ReceiptFile::discard() {
    std::string ignored;
    if (fd_ >= 0) close_file(fd_, ignored);
    fd_ = -1;
    std::error_code error;
    fs::remove(paths::file_path(temporary_), error);
    return false;
}

// Call it once at most: the descriptor is closed whatever the outcome.
bool ReceiptFile::commit(std::string_view text, std::string& why) {
    bool written = write_all(fd_, text, why) && flush_to_disk(fd_, why);
    std::string close_why;
    bool closed = close_file(fd_, close_why);
    fd_ = -1;
    // A failed write or flush has already given its reason, which a close error must not
    // overwrite.
    if (written && !closed) why = close_why;
    if (!written || !closed) return discard();
    // Something else may have been put at the name since the check.
    if (auto refused = receipt_refusal(path_, std::nullopt)) {
        why = *refused;
        return discard();
    }
    std::error_code error;
    fs::rename(paths::file_path(temporary_), paths::file_path(path_), error);
    if (error) {
        why = error.message();
        return discard();
    }
    // From here the destructor leaves the files alone.
    placed_ = true;
    // The rename itself reaches the disk with the folder's entry.
    flush_folder(paths::file_path(path_).parent_path().u8string());
    return true;
}

}  // namespace ddspulse::load
