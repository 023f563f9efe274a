// File services: data files named without a directory and looked up in the
// current directory without regard to letter case; text files read line by
// line; fixed-size record files; and the atomic replace behind a record
// file's create. Every failure ends the program with its run-time error.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zor {

// The name in the current directory that `name` reaches. Every spelling of a
// name reaches the same file: for the program's own data files ("ZOR.dat",
// "arquivo.dat", "arquivo2.dat", "zorsas.dat", "ZORAuto.dat") their shipped
// spelling when it exists; otherwise the first, in byte order, of the entries
// whose names equal it without regard to ASCII letter case; otherwise `name`
// itself. A name found is kept for the rest of the run, as long as it exists
// and the current directory stays the same.
std::string ResolveFileName(std::string_view name);

// A file's content as it was seen: the file (device and inode), its size and
// its modification time to the nanosecond.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Removes the temporary files a replace of `name` in the current directory
// left behind (".NAME.XXXXXX", the name in any letter case) that belong to
// this user and were last changed more than `age` seconds ago.
void RemoveStaleTemporaryFiles(std::string_view name, long age = 24L * 60 * 60);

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
    friend void CreateRecordFile(RecordFile&, std::string_view, std::size_t, std::optional<FileStamp>);
    friend void ReadRecord(RecordFile&, std::span<std::uint8_t>);
    friend void WriteRecord(RecordFile&, std::span<const std::uint8_t>);
    friend bool AtFileEnd(RecordFile&);
    friend std::uint64_t RecordsLeft(const RecordFile&);
    friend FileStamp StampOf(const RecordFile&);
    friend bool CloseFile(RecordFile&);
    void Discard();
    // Sends the records written and not yet sent; false when the write fails.
    bool FlushWrites();

    int fd_ = -1;
    std::string name_;
    std::size_t recordSize_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t size_ = 0;
    FileStamp opened_;
    // Records are read ahead and written behind in blocks: `buffer_` holds
    // bytes read from the file from `bufferPos_` on, or bytes written and
    // not yet sent.
    std::vector<std::uint8_t> buffer_;
    std::size_t bufferPos_ = 0;
    bool writing_ = false;
    // For a file being created: the folder of the file it replaces, open,
    // the temporary file written there and the name it takes when closed.
    int dirFd_ = -1;
    std::string tempName_;
    std::string targetName_;
    // The content the new one may replace; the new one is dropped when the
    // file under the target name is no longer that content.
    std::optional<FileStamp> replaces_;
    bool keepsOld_ = false;
    // The file-size limit signal's action before the create, given back at the close.
    struct sigaction oldFileSizeAction_ {};
    bool fileSizeSignalIgnored_ = false;
};

// Opens an existing file for reading and writing at byte 0.
void OpenRecordFile(RecordFile& file, std::string_view name, std::size_t recordSize);
// Creates the file, or empties an existing one, for writing. The new content
// goes to a new temporary file beside it (".NAME.XXXXXX", created exclusively)
// that CloseFile moves over it once it is on disk, with the old file's
// permission bits, and its owner and group where this user may set them, so
// the old content stays whole until the new one is. A name with no folder is
// looked up in the current directory as ResolveFileName does; one with a
// folder is taken as written.
// A symbolic link keeps pointing where it did and the regular file it reaches
// is replaced, but only when the link and that file have the same owner;
// otherwise, or when the name is not a regular file, error 5.
// With `replaces`, the file is replaced only while it still is that content
// (a stamp of the load that read it); once it has changed or gone, the new
// content is dropped at the close and the file stays as it is.
// While the file is being written the file-size limit signal is ignored, so
// that going past the limit is a write error like a full disk.
void CreateRecordFile(RecordFile& file, std::string_view name, std::size_t recordSize,
                      std::optional<FileStamp> replaces = std::nullopt);
// Reads the next record; fewer bytes than the record size left is error 100.
void ReadRecord(RecordFile& file, std::span<std::uint8_t> record);
// Writes one record; a failed or short write is error 101.
void WriteRecord(RecordFile& file, std::span<const std::uint8_t> record);
// True when the byte position is at or beyond the file's size.
bool AtFileEnd(RecordFile& file);
// How many whole records are left to read.
std::uint64_t RecordsLeft(const RecordFile& file);
// The stamp of a file open for reading, as it was when it was opened; after
// the close of a created file that replaced the old one, the new file's.
FileStamp StampOf(const RecordFile& file);
// Closes the file; a created one replaces the old file now (or is dropped,
// see CreateRecordFile). Returns false only when a created file was dropped.
bool CloseFile(RecordFile& file);

}  // namespace zor
