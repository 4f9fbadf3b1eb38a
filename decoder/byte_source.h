// Where a trace's bytes come from: a file read with the system's own calls, or a stream.
#ifndef DDSPULSE_INSPECT_BYTE_SOURCE_H
#define DDSPULSE_INSPECT_BYTE_SOURCE_H

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

#include "file_identity.h"

namespace ddspulse::inspect {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to `most` bytes into `into`: how many, 0 at the end, -1 when reading failed.
    virtual long read(char* into, std::size_t most) = 0;
    // What made the last read fail, for a message.
    virtual std::string failure() const { return "read error"; }
};

class StreamBytes : public ByteSource {
  public:
    explicit StreamBytes(std::istream& in) : in_(in) {}
    long read(char* into, std::size_t most) override;

  private:
    std::istream& in_;
};

class FileBytes : public ByteSource {
  public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() override;

    // Opens a file that is not a directory; the reason when it cannot.
    std::optional<std::string> open(const std::string& path);
    // Reads a descriptor that stays open after this is gone, such as standard input's.
    void read_descriptor(int fd) {
        fd_ = fd;
        owned_ = false;
    }
    long read(char* into, std::size_t most) override;
    std::string failure() const override;
    // The file that was opened, as the output checks compare it.
    std::optional<FileId> identity() const;

  private:
    int fd_ = -1;
    bool owned_ = true;
    int error_ = 0;
};

}  // namespace ddspulse::inspect

#endif
