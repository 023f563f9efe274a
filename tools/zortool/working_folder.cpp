#include "working_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "runtime/text.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

// The names in a folder by their letter-case-folded form, as the program
// matches them.
std::map<std::string, std::string> NamesIn(const fs::path& folder) {
    std::map<std::string, std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        names.emplace(LowerCase(name), name);
    }
    return names;
}

// The shipped data files, in name order: regular files, hidden ones (such
// as the program's unfinished rewrites) left out.
std::vector<fs::path> ShippedFiles(const fs::path& shipped) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::directory_iterator(shipped))
        if (e.is_regular_file() && !e.path().filename().string().starts_with(".")) files.push_back(e.path());
    // A directory iterator promises no order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// Writes a new file with the bytes; never replaces one, whatever appeared
// under the name since the folder was looked at. The file gets the user's
// usual permissions, not those of the shipped copy, so that the program can
// rewrite it.
bool CreateNewFile(const fs::path& path, const std::string& bytes, std::string& error) {
    // O_EXCL makes the open fail when the name exists, even as a dangling link. The umask takes
    // its bits off 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked: if 4 of 10 go out, the next call starts at byte
        // 4 with the 6 left.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Saved at once, because close may overwrite errno.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (done == bytes.size() && closed) return true;
    // With all bytes written the error is that of close, otherwise that of write. The text is
    // copied before unlink can change errno. The partial file has to go, or the next run would
    // keep it as already there.
    error = std::strerror(done == bytes.size() ? errno : writeErrno);
    ::unlink(path.c_str());
    return false;
}

bool ReadBytes(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    bytes = buffer.str();
    // A file that did not open has the fail bit alone and gives false. An empty one gives true
    // with no bytes, as the failed copy marks `buffer` and not `in`.
    return in.good() || in.eof();
}

// A path as the shell takes it: quoted only when it holds more than letters,
// digits and / . _ - + :
std::string Quoted(const fs::path& p) {
    static constexpr std::string_view kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-+:";
    const std::string s = p.string();
    if (!s.empty() && s.find_first_not_of(kPlain) == std::string::npos) return s;
    std::string out = "'";
    for (char c : s) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new one opened: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
    }
    return out + "'";
}

}  // namespace

int InitCommand(const fs::path& shipped, const fs::path& folder, const fs::path& program, std::ostream& out,
                std::ostream& err) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder)) {
        err << "zortool: cannot make the folder " << folder.string() << ": "
            << (ec ? ec.message() : std::string("a file of that name is in the way")) << "\n";
        return 1;
    }
    std::map<std::string, std::string> present;
    std::vector<fs::path> files;
    try {
        present = NamesIn(folder);
        files = ShippedFiles(shipped);
    } catch (const fs::filesystem_error& e) {
        err << "zortool: " << e.path1().string() << ": " << e.code().message() << "\n";
        return 1;
    }
    out << "Shipped data:   " << shipped.string() << "\n"
        << "Working folder: " << folder.string() << "\n";
    const bool same = fs::equivalent(shipped, folder, ec);
    int failures = 0;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        const auto there = present.find(LowerCase(name));
        if (there != present.end()) {
            out << "  kept    " << there->second
                << (there->second == name ? "" : " (stands for " + name + ")") << ", already there\n";
            continue;
        }
        std::string bytes;
        std::string error;
        if (!ReadBytes(file, bytes)) {
            err << "zortool: cannot read " << file.string() << "\n";
            ++failures;
        } else if (!CreateNewFile(folder / name, bytes, error)) {
            err << "zortool: cannot write " << (folder / name).string() << ": " << error << "\n";
            ++failures;
        } else {
            out << "  copied  " << name << "\n";
        }
    }
    if (same) out << "This is the folder the installation fills: a new installation replaces its files.\n";
    if (failures > 0) return 1;
    out << "Start the program there:  cd " << Quoted(folder) << " && " << Quoted(program) << "\n";
    return 0;
}

}  // namespace zor
