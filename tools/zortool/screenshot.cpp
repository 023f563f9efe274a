/*
 * Takes pictures of the program's screen by running it on a headless device that feeds it a key
 * script, and writes each screen as SVG and as text. ScreenshotCommand turns the arguments into
 * entries, one from the command line or many from a list; WriteScreenshots runs TakeScreenshot for
 * each and saves the result. A run changes the current directory, the attached device and the
 * slots, which belong to the whole process, so runs go one after another and each puts back or
 * clears what it touched.
 */
#include "screenshot.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "runtime/cp437.h"
#include "device/headless.h"
#include "screen/console.h"
#include "screen/primitives.h"
#include "screen_picture.h"
#include "shell/access_password.h"
#include "shell/program.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

// Undoes a change of the current directory when it goes out of scope.
class DirectoryChange {
public:
    explicit DirectoryChange(const fs::path& to) : from_(fs::current_path()) { fs::current_path(to); }
    ~DirectoryChange() {
        // The error_code overload keeps the destructor from throwing, which would end the process,
        // above all while another exception is unwinding the stack.
        std::error_code ignored;
        fs::current_path(from_, ignored);
    }
    DirectoryChange(const DirectoryChange&) = delete;
    DirectoryChange& operator=(const DirectoryChange&) = delete;

private:
    fs::path from_;
};

// A fresh folder under the system's temporary folder, removed with its
// contents when it goes out of scope.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the six X's in place, so it needs a writable string, and the finished
        // name is read back from the same buffer.
        std::string pattern = (fs::temp_directory_path() / "zortool-screenshot-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw fs::filesystem_error("cannot make a scratch folder",
                                       std::error_code(errno, std::generic_category()));
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The data files of a folder: its regular files, hidden ones left out.
void CopyDataFiles(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        if (!e.is_regular_file() || e.path().filename().string().starts_with(".")) continue;
        fs::copy_file(e.path(), to / e.path().filename());
    }
}

bool WriteFileText(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Closing flushes the buffer, so a write that fails only at that point, as on a full disk,
    // still shows in fail().
    file.close();
    return !file.fail();
}

void Usage(std::ostream& err) {
    err << "usage: zortool screenshot [--data DIR] SCRIPT BASE\n"
           "       zortool screenshot [--data DIR] --list LIST OUTDIR\n";
}

}  // namespace

std::optional<ScreenCells> TakeScreenshot(std::string_view script, const fs::path& dataDir,
                                          std::string& error) {
    // Declared outside the try blocks so that it is still alive when the code after them detaches
    // it.
    HeadlessDevice device;
    try {
        device.Keys(Utf8ToCp437(script));
    } catch (const std::invalid_argument& e) {
        error = std::string("bad key script: ") + e.what();
        return std::nullopt;
    }
    try {
        // The order matters twice. The copy comes before the change of directory, because a
        // relative dataDir such as the default "." would otherwise name the scratch folder itself.
        // And `change`, built after `scratch`, is destroyed first, so the process has left the
        // folder before it is removed.
        const ScratchFolder scratch;
        CopyDataFiles(dataDir, scratch.Path());
        const DirectoryChange change(scratch.Path());
        AttachDevice(&device);
        ClearAllSlots();
        std::string report;
        try {
            // A normal return is the failing case here: a picture is taken only when
            // ScriptExhausted cuts the run short. Code 0 with three keys left gives "the program
            // ended with exit code 0 before the keys ran out, 3 of them unread".
            const int code = RunProgram(report);
            const std::size_t unread = device.KeysLeft();
            error = "the program ended with exit code " + std::to_string(code) +
                    (report.empty() ? std::string() : " (" + report + ")") +
                    (unread == 0 ? " with the script's last key"
                                 : " before the keys ran out, " + std::to_string(unread) + " of them unread");
        } catch (const ScriptExhausted&) {
            // The screen is copied out before the device is detached and the slots are cleared.
            const ScreenCells cells = Screen();
            AttachDevice(nullptr);
            ClearAllSlots();
            return cells;
        }
    } catch (const fs::filesystem_error& e) {
        error = std::string("data folder ") + dataDir.string() + ": " + e.code().message();
    } catch (const std::exception& e) {
        error = std::string("the program failed: ") + e.what();
    }
    // Reached when the program returned by itself or an exception was caught above; `error` is
    // already set.
    AttachDevice(nullptr);
    ClearAllSlots();
    return std::nullopt;
}

bool WriteScreenshots(const std::vector<ScreenListEntry>& entries, const fs::path& dataDir,
                      const fs::path& outDir, std::ostream& out, std::ostream& err) {
    std::error_code made;
    fs::create_directories(outDir, made);
    if (made) {
        err << "zortool: cannot make the folder " << outDir.string() << ": " << made.message() << "\n";
        return false;
    }
    bool ok = true;
    for (const ScreenListEntry& e : entries) {
        std::string error;
        const std::optional<ScreenCells> cells = TakeScreenshot(e.script, dataDir, error);
        if (!cells) {
            err << "zortool: " << e.name << ": " << error << "\n";
            ok = false;
            // One failed entry doesn't stop the others; it only makes the final result false.
            continue;
        }
        const fs::path base = outDir / e.name;
        // concat changes its path, hence the copies of `base`. It appends, so a name with a dot
        // keeps all of it: "a.b" becomes "a.b.svg".
        if (!WriteFileText(fs::path(base).concat(".svg"), ScreenToSvg(*cells, "ZOR HELP: " + e.name)) ||
            !WriteFileText(fs::path(base).concat(".txt"), ScreenToText(*cells))) {
            err << "zortool: cannot write " << base.string() << ".svg or .txt\n";
            ok = false;
            continue;
        }
        out << base.string() << ".svg\n";
    }
    return ok;
}

int ScreenshotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    fs::path dataDir = ".";
    std::optional<std::string> list;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // An option that is the last word has no value to take and counts as a plain word; a
        // repeated option overrides the earlier one.
        if ((args[i] == "--data" || args[i] == "--list") && i + 1 < args.size()) {
            if (args[i] == "--data") dataDir = args[i + 1];
            else list = args[i + 1];
            ++i;
        } else {
            words.push_back(args[i]);
        }
    }
    if (words.size() != (list ? 1u : 2u)) {
        Usage(err);
        return 2;
    }
    const PasswordSetting setting = ReadPasswordSetting();
    if (!setting.error.empty()) {
        err << "zortool: " << setting.error << "\n";
        return 1;
    }
    // Set once, ahead of the first run, as the program runs with this hash in force.
    SetAccessPasswordHash(setting.hash);

    std::vector<ScreenListEntry> entries;
    fs::path outDir;
    if (list) {
        std::ifstream file(*list, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        // A file that couldn't be opened is caught here. An empty one passes, since inserting
        // nothing marks `text` as failed, not `file`.
        if (!file) {
            err << "zortool: cannot read " << *list << "\n";
            return 1;
        }
        std::vector<std::string> errors;
        entries = ParseScreenList(text.str(), errors);
        for (const std::string& e : errors) err << "zortool: " << *list << ": " << e << "\n";
        // All the errors of the list are shown first, and a single one stops the command before
        // any picture is taken.
        if (!errors.empty()) return 1;
        outDir = words[0];
    } else {
        // "shots/menu" gives the entry "menu" in the folder "shots"; a bare "menu" has no parent
        // path and goes to ".".
        const fs::path base = words[1];
        entries.push_back({base.filename().string(), words[0]});
        outDir = base.parent_path().empty() ? fs::path(".") : base.parent_path();
    }
    return WriteScreenshots(entries, dataDir, outDir, out, err) ? 0 : 1;
}

}  // namespace zor
