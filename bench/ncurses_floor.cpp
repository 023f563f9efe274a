// The smallest ncursesw program: starts the library on the terminal, shows
// one line in colour and waits for a key. Its peak memory is the floor any
// program drawing through ncursesw stands on.
#include <curses.h>

#include <clocale>

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    start_color();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    attron(COLOR_PAIR(1));
    mvaddstr(0, 0, "ncursesw");
    refresh();
    getch();
    endwin();
    return 0;
}
