#include "screen/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "screen/errors.h"

namespace zor {
namespace {

// The DOS end-of-text mark: text reading stops in front of it even when more bytes follow.
constexpr int kCtrlZ = 26;
constexpr std::size_t kTextBufferSize = 64 * 1024;
// Record files are read and written in blocks of about this many bytes.
constexpr std::size_t kRecordBlock = 64 * 1024;

// Place("ReadRecord", "ZOR.dat") gives "ReadRecord(ZOR.dat)", which RunTimeError shows as "Runtime
// error 100 at ReadRecord(ZOR.dat)."
std::string Place(std::string_view routine, std::string_view name) {
    return std::string(routine) + "(" + std::string(name) + ")";
}

// The run-time error number of a failed open or create.
int OpenErrorCode(int err) {
    switch (err) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kPathNotFound;
        default:
            return kAccessDenied;
    }
}

[[noreturn]] void Fail(int code, std::string_view routine, std::string_view name) {
    throw RunTimeError(code, Place(routine, name));
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// "ZOR.dat" gives ".", "a/b/ZOR.dat" gives "a/b", and "/ZOR.dat" gives "/", where cutting at the
// slash would leave an empty path.
std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a data file, which must be a regular file: a directory, a pipe or a
// device is refused with errno 0 (a pipe would block the open, a device could
// give endless data). Returns the descriptor, or -1 with errno set.
int OpenDataFile(const std::string& path, int access) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; once the file has
    // proved regular, F_SETFL puts the plain access flags back.
    const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, access) != 0) {
        ::close(fd);
        // Set after the close, which may change errno itself; callers read 0 as "refused" and
        // report error 5.
        errno = 0;
        return -1;
    }
    return fd;
}

}  // namespace

std::string ResolveFileName(std::string_view name) {
    std::string exact(name);
    struct stat st {};
    if (::lstat(exact.c_str(), &st) == 0) return exact;
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return exact;
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view candidate(entry->d_name);
        if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best))
            best = std::string(candidate);
    }
    ::closedir(dir);
    return best.empty() ? exact : best;
}

// ---------------------------------------------------------------- text files

TextFile::~TextFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Called when the buffer is used up, since it overwrites it from the start. The end of the file is
// remembered, so later calls return false without another read.
bool TextFile::Fill() {
    if (eof_) return false;
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        // A read interrupted by a signal has delivered nothing and is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(kDiskReadError, "ReadFileLine", name_);
        pos_ = 0;
        end_ = static_cast<std::size_t>(n);
        if (n == 0) eof_ = true;
        return n > 0;
    }
}

// Returns the next byte without taking it, or -1 at the end. The buffer is unsigned, so byte 255
// stays distinct from -1. Advance may follow only when a byte was returned.
int TextFile::Peek() {
    if (pos_ >= end_ && !Fill()) return -1;
    return buffer_[pos_];
}

void OpenTextFile(TextFile& file, std::string_view name) {
    // The old descriptor is closed and forgotten before anything below can throw; otherwise the
    // destructor would close the same number a second time.
    if (file.fd_ >= 0) ::close(file.fd_);
    file.fd_ = -1;
    file.name_ = std::string(name);
    const std::string path = ResolveFileName(name);
    file.fd_ = OpenDataFile(path, O_RDONLY);
    if (file.fd_ < 0) Fail(errno == 0 ? kAccessDenied : OpenErrorCode(errno), "OpenTextFile", name);
    file.buffer_.resize(kTextBufferSize);
    // Equal positions mark the buffer as empty, so the first Peek reads from the file.
    file.pos_ = file.end_ = 0;
    file.eof_ = false;
}

void ReadFileLine(TextFile& file, std::string& line, std::size_t maxLength) {
    if (file.fd_ < 0) Fail(kDiskReadError, "ReadFileLine", file.name_);
    line.clear();
    for (;;) {
        const int c = file.Peek();
        // Ctrl-Z is left in place: further calls stop at it again with an empty line, and
        // AtFileEnd stays true.
        if (c < 0 || c == kCtrlZ) return;
        file.Advance();
        if (c == '\r') {
            // A line feed is swallowed only here, right after a carriage return; elsewhere it is
            // kept as an ordinary character of the line.
            if (file.Peek() == '\n') file.Advance();
            return;
        }
        // Characters past the limit are read and dropped, so the next call starts on the next
        // line: with maxLength 3, "abcde" yields "abc" and "de" is lost.
        if (line.size() < maxLength) line.push_back(static_cast<char>(c));
    }
}

bool AtFileEnd(TextFile& file) {
    if (file.fd_ < 0) Fail(kDiskReadError, "AtFileEnd", file.name_);
    const int c = file.Peek();
    return c < 0 || c == kCtrlZ;
}

void CloseFile(TextFile& file) {
    if (file.fd_ >= 0) ::close(file.fd_);
    file.fd_ = -1;
    file.buffer_.clear();
    file.buffer_.shrink_to_fit();
}

// -------------------------------------------------------------- record files

RecordFile::~RecordFile() { Discard(); }

void RecordFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    bufferPos_ = 0;
    writing_ = false;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
}

void OpenRecordFile(RecordFile& file, std::string_view name, std::size_t recordSize) {
    file.Discard();
    file.name_ = std::string(name);
    file.recordSize_ = recordSize;
    const std::string path = ResolveFileName(name);
    file.fd_ = OpenDataFile(path, O_RDWR);
    if (file.fd_ < 0) Fail(errno == 0 ? kAccessDenied : OpenErrorCode(errno), "OpenRecordFile", name);
    struct stat st {};
    if (::fstat(file.fd_, &st) != 0) Fail(kAccessDenied, "OpenRecordFile", name);
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    file.position_ = 0;
}

void CreateRecordFile(RecordFile& file, std::string_view name, std::size_t recordSize) {
    file.Discard();
    file.name_ = std::string(name);
    file.recordSize_ = recordSize;
    file.position_ = file.size_ = 0;

    std::string target = ResolveFileName(name);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(target.c_str(), real) != nullptr) target = real;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    unsigned mode = 0666U & ~static_cast<unsigned>(mask);
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0)
            Fail(kAccessDenied, "CreateRecordFile", name);
        mode = st.st_mode & 07777U;
    }

    std::string temp = DirectoryOf(target) + "/." + BaseOf(target) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) Fail(OpenErrorCode(errno), "CreateRecordFile", name);
    file.fd_ = fd;
    file.tempPath_ = temp;
    file.targetPath_ = target;
    file.targetMode_ = mode;
    if (exists) (void)::fchown(fd, st.st_uid, st.st_gid);
    if (::fchmod(fd, mode) != 0) Fail(kAccessDenied, "CreateRecordFile", name);
}

// The buffer is emptied even when the write fails, so the same bytes are not sent twice.
bool RecordFile::FlushWrites() {
    const bool ok = buffer_.empty() || WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

void ReadRecord(RecordFile& file, std::span<std::uint8_t> record) {
    // Once a record has been written, reading is refused until the file is opened again, because
    // the buffer then holds outgoing bytes.
    if (file.fd_ < 0 || record.size() != file.recordSize_ || file.writing_)
        Fail(kDiskReadError, "ReadRecord", file.name_);
    std::vector<std::uint8_t>& b = file.buffer_;
    // Too little is left for a whole record, so the rest moves to the front and reading continues
    // behind it. With 100-byte records, a 65536-byte block gives 655 records and leaves 36 bytes.
    if (b.size() - file.bufferPos_ < record.size()) {
        b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(file.bufferPos_));
        file.bufferPos_ = 0;
        while (b.size() < record.size()) {
            const std::size_t have = b.size();
            b.resize(std::max(kRecordBlock, record.size()));
            const ssize_t n = ::read(file.fd_, b.data() + have, b.size() - have);
            // Cuts the buffer back to the bytes that really arrived; a failed read counts as none.
            b.resize(have + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) Fail(kDiskReadError, "ReadRecord", file.name_);
        }
    }
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(file.bufferPos_), record.size(), record.begin());
    file.bufferPos_ += record.size();
    // Counts the bytes handed to the caller; the descriptor itself may stand further on because of
    // the read-ahead.
    file.position_ += record.size();
}

void WriteRecord(RecordFile& file, std::span<const std::uint8_t> record) {
    if (file.fd_ < 0 || record.size() != file.recordSize_) Fail(kDiskWriteError, "WriteRecord", file.name_);
    if (!file.writing_) {
        // Records read ahead go back: the write lands where reading stands.
        if (!file.buffer_.empty() && ::lseek(file.fd_, static_cast<off_t>(file.position_), SEEK_SET) < 0)
            Fail(kDiskWriteError, "WriteRecord", file.name_);
        file.buffer_.clear();
        file.bufferPos_ = 0;
        file.writing_ = true;
    }
    file.buffer_.insert(file.buffer_.end(), record.begin(), record.end());
    if (file.buffer_.size() >= kRecordBlock && !file.FlushWrites()) Fail(kDiskWriteError, "WriteRecord", file.name_);
    file.position_ += record.size();
    file.size_ = std::max(file.size_, file.position_);
}

bool AtFileEnd(RecordFile& file) {
    if (file.fd_ < 0) Fail(kDiskReadError, "AtFileEnd", file.name_);
    return file.position_ >= file.size_;
}

std::uint64_t RecordsLeft(const RecordFile& file) {
    if (file.fd_ < 0 || file.recordSize_ == 0 || file.position_ >= file.size_) return 0;
    // Whole records only: 250 bytes left at 100 each give 2, and AtFileEnd is still false after
    // those two.
    return (file.size_ - file.position_) / file.recordSize_;
}

void CloseFile(RecordFile& file) {
    if (file.fd_ < 0) return;
    if (file.writing_ && !file.FlushWrites()) Fail(kDiskWriteError, "WriteRecord", file.name_);
    file.buffer_.clear();
    file.buffer_.shrink_to_fit();
    file.bufferPos_ = 0;
    file.writing_ = false;
    if (file.tempPath_.empty()) {
        ::close(file.fd_);
        file.fd_ = -1;
        return;
    }
    // Commit a created file: its data on disk first, then the new name.
    if (::fsync(file.fd_) != 0) Fail(kDiskWriteError, "CloseFile", file.name_);
    const int fd = file.fd_;
    file.fd_ = -1;
    if (::close(fd) != 0) Fail(kDiskWriteError, "CloseFile", file.name_);
    if (::rename(file.tempPath_.c_str(), file.targetPath_.c_str()) != 0)
        Fail(errno == EACCES || errno == EPERM ? kAccessDenied : kDiskWriteError, "CloseFile", file.name_);
    file.tempPath_.clear();
    const int dirFd = ::open(DirectoryOf(file.targetPath_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace zor
