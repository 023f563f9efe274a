// File services: data files named without a directory and looked up in the
// current directory without regard to letter case; text files read line by
// line; fixed-size record files; and the atomic replace behind a record
// file's create. Every failure ends the program with its run-time error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// The name in the current directory that `name` reaches: the exact spelling
// when it exists, otherwise the first (in byte order) entry whose name equals
// it without regard to ASCII letter case, otherwise `name` itself.
std::string ResolveFileName(std::string_view name);

// Text files, read only.
class TextFile {
public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

private:
    friend void OpenTextFile(TextFile&, std::string_view);
    friend void ReadFileLine(TextFile&, std::string&, std::size_t);
    friend bool AtFileEnd(TextFile&);
    friend void CloseFile(TextFile&);
    int Peek();
    void Advance() { ++pos_; }
    bool Fill();

    int fd_ = -1;
    std::string name_;
    std::vector<unsigned char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
};

// Opens an existing file at its first character; an open file starts again.
void OpenTextFile(TextFile& file, std::string_view name);
// Reads the characters up to the next carriage return or Ctrl-Z, keeping at
// most maxLength of them, and skips the rest of the line with the carriage
// return and a line feed right after it. At the end of the data or at a
// Ctrl-Z the line is empty.
void ReadFileLine(TextFile& file, std::string& line, std::size_t maxLength = 255);
// True when no data is left or the next character is Ctrl-Z.
bool AtFileEnd(TextFile& file);
void CloseFile(TextFile& file);

// Record files of fixed-size binary records.
class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    // A file being created and not closed is dropped: the file it replaces
    // stays as it was.
    ~RecordFile();

private:
    friend void OpenRecordFile(RecordFile&, std::string_view, std::size_t);
    friend void CreateRecordFile(RecordFile&, std::string_view, std::size_t);
    friend void ReadRecord(RecordFile&, std::span<std::uint8_t>);
    friend void WriteRecord(RecordFile&, std::span<const std::uint8_t>);
    friend bool AtFileEnd(RecordFile&);
    friend std::uint64_t RecordsLeft(const RecordFile&);
    friend void CloseFile(RecordFile&);
    void Discard();
    // Sends the records written and not yet sent; false when the write fails.
    bool FlushWrites();

    int fd_ = -1;
    std::string name_;
    std::size_t recordSize_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;
    // Records are read ahead and written behind in blocks: `buffer_` holds
    // bytes read from the file from `bufferPos_` on, or bytes written and
    // not yet sent.
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferPos_ = 0;
    bool writing_ = false;
    // For a file being created: the temporary file written beside the target
    // and the target it replaces when closed.
    std::string tempPath_;
    std::string targetPath_;
    unsigned targetMode_ = 0;
};

// Opens an existing file for reading and writing at byte 0.
void OpenRecordFile(RecordFile& file, std::string_view name, std::size_t recordSize);
// Creates the file, or empties an existing one, for writing. The new content
// goes to a temporary file beside it that CloseFile moves over it, keeping its
// permission bits, so the old content stays whole until the new one is.
// A symbolic link keeps pointing where it did: the file it reaches is replaced.
void CreateRecordFile(RecordFile& file, std::string_view name, std::size_t recordSize);
// Reads the next record; fewer bytes than the record size left is error 100.
void ReadRecord(RecordFile& file, std::span<std::uint8_t> record);
// Writes one record; a failed or short write is error 101.
void WriteRecord(RecordFile& file, std::span<const std::uint8_t> record);
// True when the byte position is at or beyond the file's size.
bool AtFileEnd(RecordFile& file);
// How many whole records are left to read.
std::uint64_t RecordsLeft(const RecordFile& file);
void CloseFile(RecordFile& file);

}  // namespace zor
