#include "screenshot.h"

#include <stdlib.h>

#include <array>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "screen/console.h"
#include "device/cp437.h"
#include "device/headless.h"
#include "screen/primitives.h"
#include "shell/access_password.h"
#include "shell/program.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

// Cell size and font: a 15-pixel monospace font fills a 9x18 cell, box
// lines of neighbouring cells meeting.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;
constexpr int kFontSize = 15;
constexpr int kBaseline = 14;

constexpr std::array<std::string_view, 16> kPalette{{
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
}};

int Foreground(const Cell& c) { return c.attr & 0x0F; }
int Background(const Cell& c) { return (c.attr >> 4) & 0x07; }
bool Blinks(const Cell& c) { return (c.attr & 0x80) != 0; }
bool IsBlank(const Cell& c) { return c.ch == 0 || c.ch == ' ' || c.ch == 255; }

const Cell& CellOf(const ScreenCells& cells, int column, int row) {
    return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

// The part of its cell a block glyph fills, as x, y, width, height in
// pixels from the cell's corner; drawn as a rectangle too, so that rows of
// blocks join without the font's seams.
struct BlockShape {
    std::uint8_t ch;
    int x, y, width, height;
};
constexpr std::array<BlockShape, 5> kBlocks{{
    {219, 0, 0, kCellWidth, kCellHeight},
    {220, 0, kCellHeight / 2, kCellWidth, kCellHeight / 2},
    {221, 0, 0, (kCellWidth + 1) / 2, kCellHeight},
    {222, kCellWidth / 2, 0, kCellWidth - kCellWidth / 2, kCellHeight},
    {223, 0, 0, kCellWidth, kCellHeight / 2},
}};

const BlockShape* BlockOf(std::uint8_t ch) {
    for (const BlockShape& b : kBlocks)
        if (b.ch == ch) return &b;
    return nullptr;
}

void AppendEscaped(std::string& out, char32_t u) {
    switch (u) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: AppendUtf8(out, u); break;
    }
}

std::string Escaped(std::string_view utf8) {
    std::string out;
    for (char c : utf8) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out.push_back(c);
    }
    return out;
}

void Rect(std::ostream& svg, int x, int y, int width, int height, int colour, bool blink) {
    svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << width << "\" height=\"" << height
        << "\" class=\"c" << colour << (blink ? " b" : "") << "\"/>\n";
}

// Undoes a change of the current directory when it goes out of scope.
class DirectoryChange {
public:
    explicit DirectoryChange(const fs::path& to) : from_(fs::current_path()) { fs::current_path(to); }
    ~DirectoryChange() {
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

bool ValidName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

bool WriteFileText(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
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
    HeadlessDevice device;
    try {
        device.Keys(Utf8ToCp437(script));
    } catch (const std::invalid_argument& e) {
        error = std::string("bad key script: ") + e.what();
        return std::nullopt;
    }
    try {
        const ScratchFolder scratch;
        CopyDataFiles(dataDir, scratch.Path());
        const DirectoryChange change(scratch.Path());
        AttachDevice(&device);
        ClearAllSlots();
        std::string report;
        try {
            const int code = RunProgram(report);
            error = "the program ended with exit code " + std::to_string(code) +
                    (report.empty() ? std::string() : " (" + report + ")") + " before the keys ran out";
        } catch (const ScriptExhausted&) {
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
    AttachDevice(nullptr);
    ClearAllSlots();
    return std::nullopt;
}

std::string ScreenToSvg(const ScreenCells& cells, std::string_view title) {
    const int width = kScreenColumns * kCellWidth;
    const int height = kScreenRows * kCellHeight;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
    svg << "<title>" << Escaped(title) << "</title>\n<style>\n"
        << "text{font-family:'DejaVu Sans Mono','Liberation Mono',Consolas,Menlo,monospace;"
        << "font-size:" << kFontSize << "px}\n";
    for (std::size_t c = 0; c < kPalette.size(); ++c) svg << ".c" << c << "{fill:" << kPalette[c] << "}\n";
    // Blinking cells: the glyph goes and comes back, the background stays.
    svg << ".b{animation:blink 1.06s step-end infinite}\n@keyframes blink{50%{opacity:0}}\n</style>\n";
    Rect(svg, 0, 0, width, height, 0, false);

    // Backgrounds, a rectangle for each run of one colour other than black.
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenColumns;) {
            const int bg = Background(CellOf(cells, col, row));
            int end = col;
            while (end <= kScreenColumns && Background(CellOf(cells, end, row)) == bg) ++end;
            if (bg != 0)
                Rect(svg, (col - 1) * kCellWidth, (row - 1) * kCellHeight, (end - col) * kCellWidth,
                     kCellHeight, bg, false);
            col = end;
        }
    }
    // Block glyphs as rectangles in their foreground colour; runs of full
    // blocks of one colour as one.
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenColumns;) {
            const Cell& cell = CellOf(cells, col, row);
            const BlockShape* block = BlockOf(cell.ch);
            if (block == nullptr) {
                ++col;
                continue;
            }
            int end = col + 1;
            if (cell.ch == 219)
                while (end <= kScreenColumns && CellOf(cells, end, row) == cell) ++end;
            const int span = (end - col - 1) * kCellWidth;
            Rect(svg, (col - 1) * kCellWidth + block->x, (row - 1) * kCellHeight + block->y,
                 block->width + span, block->height, Foreground(cell), Blinks(cell));
            col = end;
        }
    }
    // Glyphs, a text for each run of non-blank cells in one foreground and
    // blink; every glyph placed at its cell.
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int col = 1; col <= kScreenColumns;) {
            const Cell& first = CellOf(cells, col, row);
            if (IsBlank(first)) {
                ++col;
                continue;
            }
            std::string xs;
            std::string text;
            int end = col;
            for (; end <= kScreenColumns; ++end) {
                const Cell& c = CellOf(cells, end, row);
                if (IsBlank(c) || Foreground(c) != Foreground(first) || Blinks(c) != Blinks(first)) break;
                if (!xs.empty()) xs += ' ';
                xs += std::to_string((end - 1) * kCellWidth);
                AppendEscaped(text, Cp437ToUnicode(c.ch));
            }
            svg << "<text x=\"" << xs << "\" y=\"" << (row - 1) * kCellHeight + kBaseline << "\" class=\"c"
                << Foreground(first) << (Blinks(first) ? " b" : "") << "\">" << text << "</text>\n";
            col = end;
        }
    }
    svg << "</svg>\n";
    return svg.str();
}

std::string ScreenToText(const ScreenCells& cells) {
    std::string out;
    for (int row = 1; row <= kScreenRows; ++row) {
        std::string line;
        for (int col = 1; col <= kScreenColumns; ++col)
            line.push_back(static_cast<char>(CellOf(cells, col, row).ch));
        const std::size_t last = line.find_last_not_of(std::string_view(" \0\xFF", 3));
        line.resize(last == std::string::npos ? 0 : last + 1);
        out += Cp437ToUtf8(line);
        out += '\n';
    }
    return out;
}

std::vector<ScreenListEntry> ParseScreenList(std::string_view text, std::vector<std::string>& errors) {
    std::vector<ScreenListEntry> entries;
    std::set<std::string> names;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        line.remove_prefix(first);
        const std::size_t gap = line.find_first_of(" \t");
        const std::string name(line.substr(0, gap));
        std::string_view script = gap == std::string_view::npos ? std::string_view() : line.substr(gap);
        const std::size_t from = script.find_first_not_of(" \t");
        script = from == std::string_view::npos ? std::string_view() : script.substr(from);
        script = script.substr(0, script.find_last_not_of(" \t") + 1);
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!ValidName(name)) {
            errors.push_back(where + "\"" + name + "\" is not a picture name (letters, digits, - and _)");
        } else if (!names.insert(name).second) {
            errors.push_back(where + "the name " + name + " is there twice");
        } else {
            entries.push_back({name, std::string(script)});
        }
    }
    return entries;
}

bool WriteScreenshots(const std::vector<ScreenListEntry>& entries, const fs::path& dataDir,
                      const fs::path& outDir, std::ostream& out, std::ostream& err) {
    bool ok = true;
    for (const ScreenListEntry& e : entries) {
        std::string error;
        const std::optional<ScreenCells> cells = TakeScreenshot(e.script, dataDir, error);
        if (!cells) {
            err << "zortool: " << e.name << ": " << error << "\n";
            ok = false;
            continue;
        }
        const fs::path base = outDir / e.name;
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
    SetAccessPasswordHash(setting.hash);

    std::vector<ScreenListEntry> entries;
    fs::path outDir;
    if (list) {
        std::ifstream file(*list, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        if (!file) {
            err << "zortool: cannot read " << *list << "\n";
            return 1;
        }
        std::vector<std::string> errors;
        entries = ParseScreenList(text.str(), errors);
        for (const std::string& e : errors) err << "zortool: " << *list << ": " << e << "\n";
        if (!errors.empty()) return 1;
        outDir = words[0];
    } else {
        const fs::path base = words[1];
        entries.push_back({base.filename().string(), words[0]});
        outDir = base.parent_path().empty() ? fs::path(".") : base.parent_path();
    }
    return WriteScreenshots(entries, dataDir, outDir, out, err) ? 0 : 1;
}

}  // namespace zor
