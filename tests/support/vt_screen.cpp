/*
 * Turns a byte stream into a grid of cells with a state machine that keeps its place between
 * calls. Feed sorts each byte: text goes to Print, which writes it with the current pen, and a
 * finished control sequence goes to Csi, which moves the cursor, shifts or erases cells, or leaves
 * colours to Sgr. Cursor and scrolling region count from 0 inside, while the reading methods count
 * from 1. Scrolling and erasing both fill with Blank, so the pen's background reaches the new
 * cells.
 */
#include "support/vt_screen.h"

#include <algorithm>
#include <sstream>

namespace zor::testing {
namespace {

// The DEC special graphics set, as ESC ( 0 selects it.
std::string LineDrawing(char c) {
    switch (c) {
        case 'j': return "┘";
        case 'k': return "┐";
        case 'l': return "┌";
        case 'm': return "└";
        case 'n': return "┼";
        case 'q': return "─";
        case 't': return "├";
        case 'u': return "┤";
        case 'v': return "┴";
        case 'w': return "┬";
        case 'x': return "│";
        case 'a': return "▒";
        case '0': return "█";
        case '`': return "◆";
        case '~': return "·";
        default: return std::string(1, c);
    }
}

}  // namespace

int AnsiFromDos(int dos) {
    // DOS has blue in bit 0 and red in bit 2, ANSI the reverse, so the table swaps those bits. The
    // bright half keeps its offset of 8: DOS 12 gives kLow[4] + 8 = 9.
    static constexpr int kLow[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kLow[dos % 8] + (dos % 16 >= 8 ? 8 : 0);
}

VtScreen::VtScreen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(rows, std::vector<VtCell>(columns)), bottom_(rows - 1) {}

const VtCell& VtScreen::At(int column, int row) const { return cells_.at(row - 1).at(column - 1); }

std::string VtScreen::Row(int row) const { return Text(1, row, columns_); }

// Stops at the right edge, so too long a length gives a shorter string. The length counts cells,
// not bytes: ten line-drawing cells come back as thirty bytes.
std::string VtScreen::Text(int column, int row, int length) const {
    std::string text;
    for (int c = column; c < column + length && c <= columns_; ++c) text += At(c, row).ch;
    return text;
}

bool VtScreen::Contains(std::string_view text) const {
    for (int r = 1; r <= rows_; ++r)
        if (Row(r).find(text) != std::string::npos) return true;
    return false;
}

std::string VtScreen::Dump() const {
    std::string dump;
    for (int r = 1; r <= rows_; ++r) dump += Row(r) + "\n";
    return dump;
}

// Only the background comes from the pen, as in terminals that erase with the current background
// colour; the other attributes are the defaults.
VtCell VtScreen::Blank() const {
    VtCell blank;
    blank.bg = pen_.bg;
    return blank;
}

void VtScreen::Feed(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        // Every state but Ground uses up the byte here; only Ground leaves the switch for the text
        // handling below. The state and its partial data are members, so a sequence cut between
        // two calls resumes.
        switch (state_) {
            case State::Escape:
                state_ = State::Ground;
                if (b == '[') {
                    state_ = State::Csi;
                    params_.clear();
                } else if (b == ']') {
                    state_ = State::Osc;
                } else if (b == 'P' || b == '_' || b == '^') {
                    state_ = State::String;
                } else if (b == '(' ) {
                    state_ = State::EscapeCharset;
                } else if (b == ')' || b == '*' || b == '+') {
                    state_ = State::EscapeCharset;
                    // Marks G1, G2 or G3, whose charset byte must be read but must not switch line
                    // drawing. A CSI cannot leave this word in params_, because a letter ends its
                    // parameters.
                    params_ = "other";
                } else if (b == '7') {
                    savedX_ = x_;
                    savedY_ = y_;
                } else if (b == '8') {
                    x_ = savedX_;
                    y_ = savedY_;
                    wrapPending_ = false;
                } else if (b == 'M') {
                    if (y_ == top_) ScrollDown(top_, bottom_, 1);
                    else if (y_ > 0) --y_;
                } else if (b == 'D') {
                    LineFeed();
                } else if (b == 'c') {
                    *this = VtScreen(columns_, rows_);
                }
                continue;
            case State::EscapeCharset:
                if (params_ != "other") lineDrawing_ = b == '0';
                params_.clear();
                state_ = State::Ground;
                continue;
            case State::Csi:
                if (b >= 0x40 && b <= 0x7E) {
                    state_ = State::Ground;
                    // The prefix must go before Param runs, or atoi would read ?1049 as 0.
                    const bool privateMode = !params_.empty() && (params_[0] == '?' || params_[0] == '>');
                    if (privateMode) params_.erase(0, 1);
                    Csi(static_cast<char>(b), privateMode);
                } else {
                    params_ += static_cast<char>(b);
                }
                continue;
            case State::Osc:
                if (b == 0x07) state_ = State::Ground;
                else if (b == 0x1B) state_ = State::OscEscape;
                continue;
            case State::OscEscape:
            case State::String:
                // After an ESC a backslash ends the string, another ESC keeps waiting for one, and
                // any other byte goes back to the string's content.
                if (b == 0x1B) state_ = State::OscEscape;
                else if (state_ == State::OscEscape) state_ = b == '\\' ? State::Ground : State::String;
                continue;
            case State::Ground:
                break;
        }
        // For example, E2 94 80 sets utf8Left_ to 2, counts down over the next two bytes and then
        // prints all three as one cell.
        if (utf8Left_ > 0) {
            if ((b & 0xC0) == 0x80) {
                utf8_ += static_cast<char>(b);
                if (--utf8Left_ == 0) Print(utf8_);
                continue;
            }
            // The character was cut short. A replacement character stands for it, and the current
            // byte is then handled on its own, so an ESC here still starts a sequence.
            utf8Left_ = 0;
            Print("\xEF\xBF\xBD");
        }
        if (b == 0x1B) {
            state_ = State::Escape;
        } else if (b == '\r') {
            x_ = 0;
            wrapPending_ = false;
        } else if (b == '\n' || b == 0x0B || b == 0x0C) {
            LineFeed();
        } else if (b == '\b') {
            if (x_ > 0) --x_;
            wrapPending_ = false;
        } else if (b == '\t') {
            // Stops are 8 columns apart: x_ 3 goes to 8 and 8 to 16, but not past the last column.
            x_ = std::min(columns_ - 1, (x_ / 8 + 1) * 8);
        } else if (b < 0x20 || b == 0x7F) {
            // BEL, shifts and the rest: nothing to show.
        } else if (b < 0x80) {
            Print(lineDrawing_ ? LineDrawing(static_cast<char>(b)) : std::string(1, static_cast<char>(b)));
        } else if (b >= 0xC0 && b < 0xF8) {
            utf8_ = std::string(1, static_cast<char>(b));
            utf8Left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        } else {
            Print("\xEF\xBF\xBD");
        }
    }
}

void VtScreen::Print(std::string ch) {
    // A character in the last column leaves the cursor there and only notes the wrap, which
    // happens when the next one comes. Wrapping at once would scroll the screen as soon as its
    // bottom-right cell was filled.
    if (wrapPending_) {
        x_ = 0;
        LineFeed();
    }
    VtCell cell = pen_;
    cell.ch = ch;
    cells_[y_][x_] = cell;
    lastPrinted_ = std::move(ch);
    if (x_ == columns_ - 1) wrapPending_ = true;
    else ++x_;
}

void VtScreen::LineFeed() {
    wrapPending_ = false;
    // Only the region's bottom row scrolls; elsewhere the cursor moves down and stops at the last
    // row. The column stays, so a new line needs a CR too.
    if (y_ == bottom_) ScrollUp(top_, bottom_, 1);
    else if (y_ < rows_ - 1) ++y_;
}

void VtScreen::ScrollUp(int top, int bottom, int count) {
    for (int n = 0; n < count; ++n) {
        // Erasing first moves the later rows up, so the insertion puts the rows beyond the region
        // back in place. With top 1 and bottom 3, row 2 becomes row 1 and row 3 is blank.
        cells_.erase(cells_.begin() + top);
        cells_.insert(cells_.begin() + bottom, std::vector<VtCell>(columns_, Blank()));
    }
}

void VtScreen::ScrollDown(int top, int bottom, int count) {
    for (int n = 0; n < count; ++n) {
        cells_.erase(cells_.begin() + bottom);
        cells_.insert(cells_.begin() + top, std::vector<VtCell>(columns_, Blank()));
    }
}

void VtScreen::EraseCells(int row, int from, int to) {
    for (int c = std::max(0, from); c <= std::min(columns_ - 1, to); ++c) cells_[row][c] = Blank();
}

int VtScreen::Param(std::size_t index, int fallback) const {
    // A missing field and an empty one both give the fallback: with ;7 as parameters, Param(0, 1)
    // is 1 and Param(1, 1) is 7.
    std::vector<std::string> fields;
    std::stringstream in(params_);
    std::string field;
    while (std::getline(in, field, ';')) fields.push_back(field);
    if (index >= fields.size() || fields[index].empty()) return fallback;
    return std::atoi(fields[index].c_str());
}

void VtScreen::Csi(char final, bool privateMode) {
    if (privateMode) {
        // Modes: the alternate screen starts clear; the rest changes no cell.
        if ((final == 'h' || final == 'l') && Param(0, 0) == 1049)
            for (int r = 0; r < rows_; ++r) EraseCells(r, 0, columns_ - 1);
        return;
    }
    // A count of 0 means 1, as does a missing one. J and K read the parameter again, because 0 is
    // a mode of its own there.
    const int n = std::max(1, Param(0, 1));
    wrapPending_ = false;
    switch (final) {
        case 'A': y_ = std::max(0, y_ - n); break;
        case 'B': y_ = std::min(rows_ - 1, y_ + n); break;
        case 'C': x_ = std::min(columns_ - 1, x_ + n); break;
        case 'D': x_ = std::max(0, x_ - n); break;
        case 'G': case '`': x_ = std::clamp(n - 1, 0, columns_ - 1); break;
        case 'd': y_ = std::clamp(n - 1, 0, rows_ - 1); break;
        case 'H': case 'f':
            y_ = std::clamp(Param(0, 1) - 1, 0, rows_ - 1);
            x_ = std::clamp(Param(1, 1) - 1, 0, columns_ - 1);
            break;
        case 'J': {
            const int mode = Param(0, 0);
            if (mode == 0) {
                EraseCells(y_, x_, columns_ - 1);
                for (int r = y_ + 1; r < rows_; ++r) EraseCells(r, 0, columns_ - 1);
            } else if (mode == 1) {
                for (int r = 0; r < y_; ++r) EraseCells(r, 0, columns_ - 1);
                EraseCells(y_, 0, x_);
            } else {
                for (int r = 0; r < rows_; ++r) EraseCells(r, 0, columns_ - 1);
            }
            break;
        }
        case 'K': {
            const int mode = Param(0, 0);
            if (mode == 0) EraseCells(y_, x_, columns_ - 1);
            else if (mode == 1) EraseCells(y_, 0, x_);
            else EraseCells(y_, 0, columns_ - 1);
            break;
        }
        case 'X': EraseCells(y_, x_, x_ + n - 1); break;
        case 'P': {
            auto& row = cells_[y_];
            // Limited to the cells from the cursor to the edge: at x_ 77 of 80, a count of 10
            // becomes 3. More would erase past the row's end.
            const int count = std::min(n, columns_ - x_);
            row.erase(row.begin() + x_, row.begin() + x_ + count);
            row.insert(row.end(), count, Blank());
            break;
        }
        case '@': {
            auto& row = cells_[y_];
            const int count = std::min(n, columns_ - x_);
            // Pushes the rest of the row right; resize then cuts what passed the edge, which keeps
            // the row at columns_ cells.
            row.insert(row.begin() + x_, count, Blank());
            row.resize(columns_);
            break;
        }
        // Lines are inserted and deleted between the cursor's row and the region's bottom; with
        // the cursor outside the region nothing happens.
        case 'L': if (y_ >= top_ && y_ <= bottom_) ScrollDown(y_, bottom_, n); break;
        case 'M': if (y_ >= top_ && y_ <= bottom_) ScrollUp(y_, bottom_, n); break;
        case 'S': ScrollUp(top_, bottom_, n); break;
        case 'T': ScrollDown(top_, bottom_, n); break;
        case 'b': for (int i = 0; i < n; ++i) Print(lastPrinted_); break;
        case 'r':
            // top_ is set first because it is the lower bound for bottom_, so the region has at
            // least one row. 2;24 gives rows 1 to 23, no parameters the whole screen.
            top_ = std::clamp(Param(0, 1) - 1, 0, rows_ - 1);
            bottom_ = std::clamp(Param(1, rows_) - 1, top_, rows_ - 1);
            x_ = 0;
            y_ = 0;
            break;
        case 's': savedX_ = x_; savedY_ = y_; break;
        case 'u': x_ = savedX_; y_ = savedY_; break;
        case 'm': Sgr(); break;
        default: break;
    }
}

void VtScreen::Sgr() {
    std::vector<int> codes;
    std::stringstream in(params_);
    std::string field;
    while (std::getline(in, field, ';')) codes.push_back(field.empty() ? 0 : std::atoi(field.c_str()));
    if (codes.empty()) codes.push_back(0);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        if (code == 0) pen_ = VtCell();
        else if (code == 1) pen_.bold = true;
        else if (code == 5 || code == 6) pen_.blink = true;
        else if (code == 7) pen_.reverse = true;
        else if (code == 22) pen_.bold = false;
        else if (code == 25) pen_.blink = false;
        else if (code == 27) pen_.reverse = false;
        else if (code >= 30 && code <= 37) pen_.fg = code - 30;
        else if (code == 39) pen_.fg = -1;
        else if (code >= 40 && code <= 47) pen_.bg = code - 40;
        else if (code == 49) pen_.bg = -1;
        else if (code >= 90 && code <= 97) pen_.fg = code - 90 + 8;
        else if (code >= 100 && code <= 107) pen_.bg = code - 100 + 8;
        else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
            (code == 38 ? pen_.fg : pen_.bg) = codes[i + 2];
            // Skips the 5 and the colour number, which would otherwise count as codes: 38;5;1
            // would also turn on blink and bold.
            i += 2;
        }
    }
}

}  // namespace zor::testing
