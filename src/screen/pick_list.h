// The pick list: a boxed vertical list of texts built at run time, chosen
// from with Up, Down and ENTER, or given up with ESC. The plain sibling of
// the hot-key menu: no hot keys, no help line, no screen saver.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zor {

// Any number of numbered texts, 1-based like a TextBlock: an entry that was
// never set reads as an empty text, and setting entry n makes room for it
// (entry 0 or below cannot be set).
class TextList {
public:
    std::string& operator[](int n) {
        if (n < 1) throw std::out_of_range("TextList entries are numbered from 1");
        const auto index = static_cast<std::size_t>(n - 1);
        if (index >= entries_.size()) entries_.resize(index + 1);
        return entries_[index];
    }
    const std::string& operator[](int n) const {
        static const std::string kEmpty;
        if (n < 1 || static_cast<std::size_t>(n) > entries_.size()) return kEmpty;
        return entries_[static_cast<std::size_t>(n - 1)];
    }
    void Append(std::string text) { entries_.push_back(std::move(text)); }
    int Count() const { return static_cast<int>(entries_.size()); }
    void Clear() { entries_.clear(); }

private:
    std::vector<std::string> entries_;
};

// How many items a list with items from row y + 1 shows at once: its box's
// bottom edge, and the shadow below it when it has one, end on row 24 at most.
constexpr int PickListItemsThatFit(int y, bool shadowed) { return 24 - y - (shadowed ? 2 : 1); }

// Shows the entries in a box and returns the chosen item (1..n), or 0 after
// ESC. n is the entry count, less one when titled: the title is then entry
// number `entryCount`, written on the box's top edge. Item k stands at column
// x, row y + k. The box has a shadow unless the frame colour equals the
// background colour or the background colour - 8. Its width comes from
// entry 1; every entry is expected to have that length, starting and ending
// with a blank.
//
// While the box and its shadow fit on rows 1-24 every item is on screen and
// the list wraps from the last item to the first and back. A longer list
// stops its box at the last row that fits and scrolls inside it as the
// selection moves; the right border then shows an arrow on its first and last
// item rows while items lie hidden above or below.
//
// Nothing is saved or restored; the colours of the last drawing stay in force.
int RunPickList(TextList entries, int entryCount, int x, int y, int textColour, int backgroundColour,
                int shadowColour, int frameColour, bool titled);

}  // namespace zor
