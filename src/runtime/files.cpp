/*
 * Reads text files line by line, and reads or writes files of fixed-size records, with failures
 * thrown as RunTimeError. Names without a slash go through ResolveFileName, which ignores case in
 * the current directory. A created record file is written under a temporary name in the target's
 * folder; CloseFile syncs it and renames it over the target, while Discard, which the destructor
 * also runs, removes one that was not committed. The stamp taken by OpenRecordFile can be handed
 * to CreateRecordFile, so that a file changed since then is kept instead of replaced.
 */
#include "runtime/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "runtime/pending_removal.h"
#include "runtime/write_all.h"
#include "runtime/errors.h"
#include "runtime/text.h"

namespace zor {
namespace {

// Ends a text file early: ReadFileLine and AtFileEnd stop at this byte without consuming it, so
// nothing behind it is read as a line.
constexpr int kCtrlZ = 26;
constexpr std::size_t kTextBufferSize = 64 * 1024;
// Record files are read and written in blocks of about this many bytes.
constexpr std::size_t kRecordBlock = 64 * 1024;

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

// The program's data files, in the spelling they ship with: that spelling
// wins over any other of the same name.
constexpr std::string_view kShippedNames[] = {"ZOR.dat", "arquivo.dat", "arquivo2.dat", "zorsas.dat",
                                              "ZORAuto.dat"};

// The names found so far, by their lower-case spelling, for the directory
// they were found in.
struct FoundNames {
    dev_t device = 0;
    ino_t inode = 0;
    std::map<std::string, std::string> byLowerCase;
};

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
    // O_NONBLOCK serves only to get past the open; once fstat has shown a regular file, F_SETFL
    // sets the flags back without it.
    const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, access) != 0) {
        ::close(fd);
        // Zero tells callers that the file was refused, not that the open failed; they report
        // access denied for it. It is set after close, which may change errno itself.
        errno = 0;
        return -1;
    }
    return fd;
}

// The stamp takes in device, inode, size and modification time, not content, so a file replaced by
// an identical copy still counts as another one.
FileStamp StampFrom(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int OpenFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// Six random letters and digits for a temporary file's name.
std::string RandomSuffix() {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::array<unsigned char, 6> bytes{};
    if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        // Fallback when the system gives fewer than six bytes. The counter changes the seed on
        // each call, so a retry after a name clash within the same second gets another suffix.
        static unsigned counter = 0;
        const auto seed = static_cast<unsigned>(::getpid()) * 2654435761U + ++counter * 40503U +
                          static_cast<unsigned>(std::time(nullptr));
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string suffix;
    for (unsigned char b : bytes) suffix.push_back(kAlphabet[b % kAlphabet.size()]);
    return suffix;
}

}  // namespace

std::string ResolveFileName(std::string_view name) {
    std::string exact(name);
    if (exact.find('/') != std::string::npos) return exact;
    static FoundNames found;
    struct stat st {};
    // The map holds for one directory only; device and inode tell when the process has moved to
    // another, and the names are then forgotten.
    if (::stat(".", &st) == 0 && (st.st_dev != found.device || st.st_ino != found.inode)) {
        found = FoundNames{st.st_dev, st.st_ino, {}};
    }
    const std::string key = LowerCase(name);
    // A remembered name counts only while it still exists; after a delete or rename the search
    // below runs again.
    if (const auto it = found.byLowerCase.find(key);
        it != found.byLowerCase.end() && ::lstat(it->second.c_str(), &st) == 0)
        return it->second;

    std::string best;
    for (std::string_view shipped : kShippedNames)
        if (LowerCase(shipped) == key && ::lstat(std::string(shipped).c_str(), &st) == 0) best = shipped;
    if (best.empty()) {
        DIR* dir = ::opendir(".");
        if (dir == nullptr) return exact;
        while (const dirent* entry = ::readdir(dir)) {
            std::string_view candidate(entry->d_name);
            // The lowest spelling in byte order wins, so the result does not depend on the order
            // readdir gives: of "Dados.dat" and "dados.dat" it is the first, as 'D' sorts before
            // 'd'.
            if (SameIgnoringAsciiCase(candidate, name) && (best.empty() || candidate < best))
                best = std::string(candidate);
        }
        ::closedir(dir);
    }
    // A miss is not remembered, so a file that appears later is found; a create then uses the
    // caller's own spelling.
    if (best.empty()) return exact;
    found.byLowerCase[key] = best;
    return best;
}

void RemoveStaleTemporaryFiles(std::string_view name, long age) {
    constexpr std::size_t kSuffix = 6;  // ".NAME." and six letters or digits
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        // For ZOR.dat the length must be 7 + 2 + 6 = 15, as in ".ZOR.dat.a1B2c3", with the second
        // dot at index 8. The length is tested first, which keeps the index and substr calls
        // within the name.
        if (candidate.size() != name.size() + 2 + kSuffix || candidate.front() != '.' ||
            candidate[name.size() + 1] != '.' || !SameIgnoringAsciiCase(candidate.substr(1, name.size()), name))
            continue;
        const std::string_view suffix = candidate.substr(name.size() + 2);
        if (!std::all_of(suffix.begin(), suffix.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            }))
            continue;
        struct stat st {};
        // The age, in seconds, spares a temporary file that another run has written to recently.
        // Links are not followed, so a link with such a name is never taken for a regular file.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && now - st.st_mtime > age)
            (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// ---------------------------------------------------------------- text files

TextFile::~TextFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Replaces a used-up buffer with the next block. The end is remembered in eof_, so read is not
// called again after it has returned nothing.
bool TextFile::Fill() {
    if (eof_) return false;
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(kDiskReadError, "ReadFileLine", name_);
        pos_ = 0;
        end_ = static_cast<std::size_t>(n);
        if (n == 0) eof_ = true;
        return n > 0;
    }
}

int TextFile::Peek() {
    if (pos_ >= end_ && !Fill()) return -1;
    return buffer_[pos_];
}

void OpenTextFile(TextFile& file, std::string_view name) {
    // A TextFile may be opened again without closing it. With fd_ at -1 before the new open, a
    // failure leaves the object closed rather than holding a stale descriptor.
    if (file.fd_ >= 0) ::close(file.fd_);
    file.fd_ = -1;
    file.name_ = std::string(name);
    const std::string path = ResolveFileName(name);
    file.fd_ = OpenDataFile(path, O_RDONLY);
    if (file.fd_ < 0) Fail(errno == 0 ? kAccessDenied : OpenErrorCode(errno), "OpenTextFile", name);
    file.buffer_.resize(kTextBufferSize);
    file.pos_ = file.end_ = 0;
    file.eof_ = false;
}

// A line ends at CR, at CR LF or where the data ends; an LF without a CR before it stays in the
// line. "AB\r\nC" gives "AB", then "C".
void ReadFileLine(TextFile& file, std::string& line, std::size_t maxLength) {
    if (file.fd_ < 0) Fail(kDiskReadError, "ReadFileLine", file.name_);
    line.clear();
    for (;;) {
        const int c = file.Peek();
        // At the end the line comes back empty or holds the unterminated rest, with no error, so
        // callers need AtFileEnd to tell an empty line from the end.
        if (c < 0 || c == kCtrlZ) return;
        file.Advance();
        if (c == '\r') {
            if (file.Peek() == '\n') file.Advance();
            return;
        }
        // Characters past maxLength are consumed but dropped, so the next call starts at the next
        // line and not in the rest of this one.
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

// Brings the object back to closed from any stage, including a create that failed halfway: each
// step tests its own field, so repeated calls do no harm. Buffered records are dropped, not
// written.
void RecordFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    bufferPos_ = 0;
    writing_ = false;
    // The file is removed before its pending removal is cleared, so an abrupt end in between still
    // finds it registered. Both come before dirFd_ is closed, because the name is relative to that
    // folder.
    if (!tempName_.empty()) {
        ::unlinkat(dirFd_, tempName_.c_str(), 0);
        ClearPendingRemoval();
        tempName_.clear();
    }
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
    targetName_.clear();
    replaces_.reset();
    keepsOld_ = false;
    if (fileSizeSignalIgnored_) ::sigaction(SIGXFSZ, &oldFileSizeAction_, nullptr);
    fileSizeSignalIgnored_ = false;
}

void OpenRecordFile(RecordFile& file, std::string_view name, std::size_t recordSize) {
    file.Discard();
    file.name_ = std::string(name);
    file.recordSize_ = recordSize;
    const std::string path = ResolveFileName(name);
    // Opened for reading and writing, since WriteRecord may overwrite records in place after
    // ReadRecord; a file without write permission is therefore refused even for reading.
    file.fd_ = OpenDataFile(path, O_RDWR);
    if (file.fd_ < 0) Fail(errno == 0 ? kAccessDenied : OpenErrorCode(errno), "OpenRecordFile", name);
    struct stat st {};
    if (::fstat(file.fd_, &st) != 0) Fail(kAccessDenied, "OpenRecordFile", name);
    file.opened_ = StampFrom(st);
    file.size_ = static_cast<std::uint64_t>(st.st_size);
    file.position_ = 0;
}

FileStamp StampOf(const RecordFile& file) { return file.opened_; }

namespace {

// The file a create replaces: its folder, open, and its name there, and what
// the name denotes there (nothing when `exists` is false).
struct Target {
    // Not owned by this struct: RecordFile's dirFd_ holds the descriptor and has to take over the
    // new one when FollowOwnLink changes it.
    int dirFd = -1;
    std::string name;
    bool exists = false;
    struct stat st {};
};

// The regular file the link `target` reaches, which the link's owner must
// own; `path` names the link from the current directory. The target becomes
// that file in its own folder, newly open.
void FollowOwnLink(Target& target, const std::string& path, std::string_view name) {
    struct stat reached {};
    if (::fstatat(target.dirFd, target.name.c_str(), &reached, 0) != 0)
        Fail(OpenErrorCode(errno), "CreateRecordFile", name);
    if (reached.st_uid != target.st.st_uid || !S_ISREG(reached.st_mode)) Fail(kAccessDenied, "CreateRecordFile", name);
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr) Fail(OpenErrorCode(errno), "CreateRecordFile", name);
    // The later rename has to happen in the real file's folder; done in the link's folder, it
    // would replace the link itself.
    const int dirFd = OpenFolder(DirectoryOf(real));
    if (dirFd < 0) Fail(OpenErrorCode(errno), "CreateRecordFile", name);
    const std::string base = BaseOf(real);
    // The file under its own name must be the one the link reached.
    if (::fstatat(dirFd, base.c_str(), &target.st, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(target.st, reached)) {
        ::close(dirFd);
        Fail(kAccessDenied, "CreateRecordFile", name);
    }
    // Changed only after every check has passed. The caller still has to close the former folder
    // and store this descriptor.
    target.dirFd = dirFd;
    target.name = base;
}

// True when the name in the folder shows the content of the stamp (through a
// link when `flags` lets fstatat follow one).
bool ShowsContent(int dirFd, const std::string& name, const FileStamp& stamp, int flags) {
    struct stat st {};
    return ::fstatat(dirFd, name.c_str(), &st, flags) == 0 && S_ISREG(st.st_mode) && StampFrom(st) == stamp;
}

}  // namespace

void CreateRecordFile(RecordFile& file, std::string_view name, std::size_t recordSize,
                      std::optional<FileStamp> replaces) {
    file.Discard();
    file.name_ = std::string(name);
    file.recordSize_ = recordSize;
    file.position_ = file.size_ = 0;

    const std::string path = ResolveFileName(name);
    file.dirFd_ = OpenFolder(DirectoryOf(path));
    if (file.dirFd_ < 0) Fail(OpenErrorCode(errno), "CreateRecordFile", name);
    Target target{file.dirFd_, BaseOf(path)};
    // Links are not followed here, so that a link shows up as one and gets the owner check in
    // FollowOwnLink.
    target.exists = ::fstatat(target.dirFd, target.name.c_str(), &target.st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!target.exists && errno != ENOENT) Fail(OpenErrorCode(errno), "CreateRecordFile", name);
    // Flags 0 follow a link, because the stamp was taken from the file behind it. On a mismatch
    // the caller can write on as usual: WriteRecord only counts and CloseFile returns false.
    if (replaces && !(target.exists && ShowsContent(target.dirFd, target.name, *replaces, 0))) {
        // The file is no longer what was read: the newer content stays.
        file.keepsOld_ = true;
        return;
    }
    if (target.exists && S_ISLNK(target.st.st_mode)) {
        FollowOwnLink(target, path, name);
        ::close(file.dirFd_);
        file.dirFd_ = target.dirFd;
    }
    // A rename needs write permission on the folder, not on the file it replaces, so without this
    // test a read-only file would be overwritten.
    if (target.exists && (!S_ISREG(target.st.st_mode) || ::faccessat(target.dirFd, target.name.c_str(), W_OK, 0) != 0))
        Fail(kAccessDenied, "CreateRecordFile", name);
    file.targetName_ = target.name;
    file.replaces_ = replaces;

    // The mask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // An existing file passes on its permission bits; a new one gets the usual default, for
    // example 0644 under a mask of 022.
    const mode_t mode = target.exists ? (target.st.st_mode & 07777) : (0666 & ~mask);
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        // Named before it exists, so that an abrupt end in between removes it.
        std::string temp = "." + target.name + "." + RandomSuffix();
        SetPendingRemoval(file.dirFd_, temp.c_str());
        // O_EXCL refuses a name that already exists, links included. Mode 0600 keeps other users
        // out until owner and final mode are set below.
        fd = ::openat(file.dirFd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            file.tempName_ = std::move(temp);
            break;
        }
        const int err = errno;
        // On EEXIST the name belongs to another file, so it must not stay registered for removal.
        // errno is saved first, since this call may change it.
        ClearPendingRemoval();
        // A clash gets a new suffix, for up to 100 retries; any other error ends the create at
        // once.
        if (err == EEXIST && attempt < 100) continue;
        Fail(err == ENOSPC || err == EDQUOT ? kDiskWriteError : OpenErrorCode(err), "CreateRecordFile", name);
    }
    file.fd_ = fd;
    // With SIGXFSZ ignored, a write past the file size limit fails with an error that becomes
    // kDiskWriteError, instead of the signal ending the process. Discard restores the former
    // action.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    file.fileSizeSignalIgnored_ = ::sigaction(SIGXFSZ, &ignore, &file.oldFileSizeAction_) == 0;
    // Changing the owner usually needs privileges, so on failure the group alone is tried, and a
    // failure of that is accepted.
    if (target.exists && ::fchown(fd, target.st.st_uid, target.st.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), target.st.st_gid);
    // Comes after fchown, which may clear the set-id bits, and sets the mode exactly, since fchmod
    // is not subject to the umask.
    if (::fchmod(fd, mode) != 0) Fail(kAccessDenied, "CreateRecordFile", name);
}

bool RecordFile::FlushWrites() {
    const bool ok = buffer_.empty() || WriteAll(fd_, buffer_.data(), buffer_.size());
    // Emptied even after a failed write, so the same bytes are not written again by a later flush.
    buffer_.clear();
    return ok;
}

void ReadRecord(RecordFile& file, std::span<std::uint8_t> record) {
    // Once writing has begun, buffer_ holds output not yet on disk, so reading is refused until
    // the file is opened again.
    if (file.fd_ < 0 || record.size() != file.recordSize_ || file.writing_)
        Fail(kDiskReadError, "ReadRecord", file.name_);
    std::vector<std::uint8_t>& b = file.buffer_;
    // The unread tail moves to the front and the block is filled up behind it. With 100-byte
    // records a full block of 65536 bytes gives 655 records and leaves 36 bytes, so the next read
    // asks for 65500.
    if (b.size() - file.bufferPos_ < record.size()) {
        b.erase(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(file.bufferPos_));
        file.bufferPos_ = 0;
        while (b.size() < record.size()) {
            const std::size_t have = b.size();
            b.resize(std::max(kRecordBlock, record.size()));
            const ssize_t n = ::read(file.fd_, b.data() + have, b.size() - have);
            // Cut back to what really arrived before n is judged, so an interrupted read leaves
            // the buffer as it was and is simply repeated.
            b.resize(have + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
            if (n < 0 && errno == EINTR) continue;
            // The end of the file inside a record is an error as well, so callers ask AtFileEnd or
            // RecordsLeft first.
            if (n <= 0) Fail(kDiskReadError, "ReadRecord", file.name_);
        }
    }
    std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(file.bufferPos_), record.size(), record.begin());
    file.bufferPos_ += record.size();
    file.position_ += record.size();
}

void WriteRecord(RecordFile& file, std::span<const std::uint8_t> record) {
    if (file.keepsOld_ && record.size() == file.recordSize_) {
        file.position_ += record.size();
        return;
    }
    if (file.fd_ < 0 || record.size() != file.recordSize_) Fail(kDiskWriteError, "WriteRecord", file.name_);
    // The first write after reading: the descriptor is ahead of position_ by what was buffered.
    // After one 100-byte record from a full block it stands at 65536 and has to go back to 100.
    // With an empty buffer it already stands at position_.
    if (!file.writing_) {
        // Records read ahead go back: the write lands where reading stands.
        if (!file.buffer_.empty() && ::lseek(file.fd_, static_cast<off_t>(file.position_), SEEK_SET) < 0)
            Fail(kDiskWriteError, "WriteRecord", file.name_);
        file.buffer_.clear();
        file.bufferPos_ = 0;
        file.writing_ = true;
    }
    file.buffer_.insert(file.buffer_.end(), record.begin(), record.end());
    // Records gather until a block is full, so a full disk may show only several records later, or
    // in CloseFile.
    if (file.buffer_.size() >= kRecordBlock && !file.FlushWrites()) Fail(kDiskWriteError, "WriteRecord", file.name_);
    file.position_ += record.size();
    // Overwriting inside the file leaves the size alone; only a write past the end raises it.
    file.size_ = std::max(file.size_, file.position_);
}

bool AtFileEnd(RecordFile& file) {
    if (file.fd_ < 0) Fail(kDiskReadError, "AtFileEnd", file.name_);
    // Goes by the counted position, since the descriptor runs ahead of it while reading and behind
    // it while writing.
    return file.position_ >= file.size_;
}

std::uint64_t RecordsLeft(const RecordFile& file) {
    if (file.fd_ < 0 || file.recordSize_ == 0 || file.position_ >= file.size_) return 0;
    // Rounds down: 250 bytes left with 100-byte records give 2, although AtFileEnd stays false at
    // the last 50 bytes.
    return (file.size_ - file.position_) / file.recordSize_;
}

// Returns false only when the old file was kept because it no longer matched `replaces`. Failures
// throw, and a created file's temporary then stays until Discard removes it.
bool CloseFile(RecordFile& file) {
    if (file.keepsOld_) {
        file.Discard();
        return false;
    }
    if (file.fd_ < 0) return true;
    if (file.writing_ && !file.FlushWrites()) Fail(kDiskWriteError, "WriteRecord", file.name_);
    file.buffer_.clear();
    file.buffer_.shrink_to_fit();
    file.bufferPos_ = 0;
    file.writing_ = false;
    // No temporary name means the file came from OpenRecordFile and was changed in place, so there
    // is nothing to rename.
    if (file.tempName_.empty()) {
        ::close(file.fd_);
        file.fd_ = -1;
        return true;
    }
    // Commit a created file: its data on disk first, then the new name.
    if (::fsync(file.fd_) != 0) Fail(kDiskWriteError, "CloseFile", file.name_);
    // Checked as late as possible, just before the rename. targetName_ already names the real file
    // behind any link, so none is followed here.
    if (file.replaces_ && !ShowsContent(file.dirFd_, file.targetName_, *file.replaces_, AT_SYMLINK_NOFOLLOW)) {
        // Changed while the new content was written: the newer one stays.
        file.Discard();
        return false;
    }
    if (::renameat(file.dirFd_, file.tempName_.c_str(), file.dirFd_, file.targetName_.c_str()) != 0)
        Fail(errno == EACCES || errno == EPERM ? kAccessDenied : kDiskWriteError, "CloseFile", file.name_);
    // The temporary name is gone after the rename; clearing both records of it keeps Discard and
    // an abrupt end from removing anything under that name.
    ClearPendingRemoval();
    file.tempName_.clear();
    struct stat st {};
    // StampOf now describes the committed file. Discard leaves opened_ alone, so the stamp can
    // serve as `replaces` for the next create.
    if (::fstat(file.fd_, &st) == 0) file.opened_ = StampFrom(st);
    const int fd = file.fd_;
    // Cleared before the close, so that after a failed close the destructor does not close the
    // same descriptor number again.
    file.fd_ = -1;
    if (::close(fd) != 0) Fail(kDiskWriteError, "CloseFile", file.name_);
    (void)::fsync(file.dirFd_);
    // Must follow the folder's fsync, which makes the rename last through a crash, because this
    // closes dirFd_.
    file.Discard();
    return true;
}

}  // namespace zor
