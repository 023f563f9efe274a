/*
 * Plays the technician: a device on a virtual clock that hands the program random but guided keys
 * and throws when it stalls or goes on where it should have ended. WaitKey delivers the front of a
 * queue of planned keys; when the queue is empty, Plan recognises the screen from its text and
 * queues keys that suit it. Each delivered key leaves a mark, by which MayEndWith judges the exit
 * code. StartRun must precede every program run, while the clock, the budget and the item counts
 * carry on. One generator makes all the random choices, so a seed repeats its walk.
 */
#include "soak/soak_walker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "device/headless.h"
#include "screen/console.h"
#include "screen/menu.h"
#include "screen/pointer.h"
#include "screen/primitives.h"

namespace zor::soak {
namespace {

// The help text is what the bottom line shows while the item is selected. The hot key must be a
// capital, as PlanMenu derives the small letter by arithmetic.
struct KnownItem {
    char hotKey;
    std::string_view help;
};

// The items stand in the order of the screen from top to bottom, because their index gives both
// the row to click and the number of arrow presses. The name is used only in the labels of chosen
// items, such as "main/8".
struct KnownMenu {
    Screen screen;
    std::string_view name;
    std::string_view title;
    int titleRow;
    std::vector<KnownItem> items;
};

// Deepest first: a submenu is told apart from the menu under it by its title.
const std::vector<KnownMenu>& Menus() {
    // Built once and kept, so the pointers that MenuOf returns stay valid.
    static const std::vector<KnownMenu> menus = {
        {Screen::kAutotestMenu,
         "autotest",
         "Autoteste",
         13,
         {{'A', "Acompanha a simulacao do Autoteste"},
          {'F', "Encontra a possivel solucao de uma falha simulada"},
          {'M', "Retorna ao menu anterior"}}},
        {Screen::kCharacteristicsMenu,
         "characteristics",
         "Caracteristicas do Sistema",
         13,
         {{'T', "Mostra os limites das tabelas de facilidades."},
          {'R', "Mostra a designacao inicial dos ramais do sistema."},
          {'P', "Mostra os parametros default para as rotas."},
          {'D', "Mostra os procedimentos necessarios para a designacao de rotas."},
          {'O', "Informacoes sobre a programacao de OM por telefone."},
          {'S', "Explica as principais siglas existentes no sistema."},
          {'M', "Retorna ao Menu Principal."}}},
        {Screen::kAdditionalInfoMenu,
         "additional",
         "Informacoes Adicionais",
         12,
         {{'B', "Programando o sistema para bloquear o prefixo 900."},
          {'C', "Configuracao dos cabos de bilhetagem e tarifacao do ZOR 4870."},
          {'D', "Colocar circuitos fora de operacao."},
          {'R', "Chaveamento dos ramais atendedores."},
          {'F', "Designacao de uma linha exclusiva para o Fax."},
          {'O', "Modo de programacao de OM remotamente."},
          {'S', "Habilitacao do sistema para admitir servico noturno em grupo."},
          {'M', "Retorna ao Menu Principal."}}},
        {Screen::kFacilitiesMenu,
         "facilities",
         "Facilidades",
         8,
         {{'L', "Apresenta todas as facilidades e seus codigos."},
          {'C', "Procura a facilidade tendo como entrada o seu codigo."},
          {'F', "Procura a facilidade tendo como entrada sua funcao."},
          {'M', "Retorna ao menu principal."}}},
        {Screen::kOmMenu,
         "om",
         "Operacao e Manutencao",
         7,
         {{'G', "Consulta os grupos de procedimentos de OM."},
          {'F', "Procura por um procedimento de OM dada sua funcao."},
          {'C', "Procura por um procedimento de OM dado o seu codigo."},
          {'M', "Retorna ao menu principal."}}},
        {Screen::kFaultTestMenu,
         "faulttests",
         "Testes de Falhas",
         10,
         {{'A', "Simula o Autoteste do ZOR 4870."},
          {'S', "Simula o Teste SAS do Sistema ZOR 4870."},
          {'M', "Retorna ao menu principal."}}},
        {Screen::kMainMenu,
         "main",
         "Menu Principal",
         3,
         {{'O', "Consulta aos procedimentos de Operacao e Manutencao do Sistema."},
          {'E', "Apresentacao da tabela de numeracao dos ramais e troncos do ZOR 4870."},
          {'L', "Consulta as facilidades do Sistema."},
          {'T', "Simulacao dos testes de falhas do Sistema."},
          {'S', "Mostra as principais caracteristicas do sistema."},
          {'A', "Mostra informacoes adicionais sobre a programacao do Sistema."},
          {'I', "Informacoes sobre este software."},
          {'F', "Encerra operacoes e retorna ao DOS."}}},
    };
    return menus;
}

// Gives null for a screen that is not a menu.
const KnownMenu* MenuOf(Screen s) {
    for (const KnownMenu& m : Menus())
        if (m.screen == s) return &m;
    return nullptr;
}

// The result points into the argument, so the text must outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Columns count from 1 and string positions from 0: Text(24, 10, 16) takes positions 23 to 38 of
// row 10.
std::string Text(int column, int row, int length) {
    return RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

// The help line's text: columns 2-80 of row 25.
std::string HelpLine() { return RowText(25).substr(1); }

bool Starts(const std::string& s, std::string_view prefix) { return std::string_view(s).starts_with(prefix); }

// The menu item the help line names, 1-based, or 0.
int SelectedItem(const KnownMenu& menu, std::string_view help) {
    // The result counts from 1, like the targets in PlanMenu, which leaves 0 free for a help line
    // that belongs to no item of this menu.
    for (std::size_t i = 0; i < menu.items.size(); ++i)
        if (Trim(menu.items[i].help) == help) return static_cast<int>(i) + 1;
    return 0;
}

// ClassifyScreen looks for these two cell codes: the corner tells a result box from the bare
// prompt, and the block marks the screen saver.
constexpr std::uint8_t kTopLeft = 0xDA;
constexpr std::uint8_t kBlock = 0xDB;

}  // namespace

// The names follow the order of the Screen values. A new value needs its name at the same
// position, because a list that is too short leaves null pointers at its end.
const char* ScreenName(Screen s) {
    static constexpr std::array<const char*, static_cast<int>(Screen::kCount)> kNames{{
        "unknown",
        "password",
        "main menu",
        "fault-test menu",
        "O&M menu",
        "facilities menu",
        "autotest menu",
        "characteristics menu",
        "additional-info menu",
        "group list",
        "procedure list",
        "procedure sheet",
        "sheet help overlay",
        "reference panels",
        "O&M function prompt",
        "O&M code prompt",
        "facilities list",
        "facilities code prompt",
        "facilities function prompt",
        "facilities search result",
        "SAS panel",
        "SAS table",
        "autotest follow",
        "autotest paused",
        "autotest search",
        "autotest found",
        "autotest not found",
        "about (first wait)",
        "about (second wait)",
        "ENTER pause",
        "exit confirmation",
        "screen saver",
    }};
    return kNames[static_cast<std::size_t>(s)];
}

// Works from what is shown, not from the keys sent: the help line decides most cases, and captions
// or full slots split those that share one. The first match wins, so the order of the tests
// matters.
Screen ClassifyScreen() {
    if (SlotIsFull(8) && Text(24, 10, 16) == "Digite a Senha :") return Screen::kPassword;
    // Kept in a variable because the trimmed view points into it.
    const std::string help = HelpLine();
    const std::string_view trimmed = Trim(help);
    // Title and help line must both match. A title can still be visible under a submenu, and three
    // menus share the help "Retorna ao menu principal.", so neither is enough alone.
    for (const KnownMenu& menu : Menus())
        if (RowText(menu.titleRow).find(menu.title) != std::string::npos && SelectedItem(menu, trimmed) != 0)
            return menu.screen;
    if (Starts(help, " <ENTER> - Proximo")) {
        // Three screens share this help line. An empty slot 8 means the plain sheet; otherwise the
        // caption tells the help overlay from the reference panels.
        if (!SlotIsFull(8)) return Screen::kSheet;
        return Text(8, 6, 21) == "Grupo do Procedimento" ? Screen::kSheetHelp : Screen::kReferencePanels;
    }
    if (Starts(help, " Tecle <ENTER> para ver outras opcoes")) return Screen::kReferencePanels;
    if (Starts(help, " Pressione <ENTER> para continuar."))
        return SlotIsFull(3) ? Screen::kReferencePanels : Screen::kEnterPause;
    if (Starts(help, " Selecione o grupo")) return Screen::kGroupList;
    if (Starts(help, " Selecione o procedimento")) return Screen::kProcedureList;
    if (Starts(help, " Entre com a funcao desejada")) return Screen::kOmFunctionPrompt;
    if (Starts(help, " Entre com o codigo do procedimento")) return Screen::kOmCodePrompt;
    if (Starts(help, " Utilize as setas do cursor")) return Screen::kFacilitiesList;
    // The prompt's help line stays while a result is shown, so the box corner has to tell the two
    // apart.
    const bool resultBox = CellAt(9, 6).ch == kTopLeft;
    if (Starts(help, " Entre com o codigo da facilidade"))
        return resultBox ? Screen::kFacilitiesResult : Screen::kFacilitiesCodePrompt;
    if (Starts(help, " Entre com a funcao a ser procurada"))
        return resultBox ? Screen::kFacilitiesResult : Screen::kFacilitiesFunctionPrompt;
    // This help line and the one tested next begin alike, so the prefix must reach past <ENTER>.
    if (Starts(help, " Utilize as teclas de funcao.   <ENTER> - Tabela"))
        return SlotIsFull(4) ? Screen::kSasTable : Screen::kSasPanel;
    if (Starts(help, " Utilize as teclas de funcao.   <ENTER> - Procura")) {
        // Searching, found and not found have the same help line; only the message or heading on
        // the screen differs.
        if (Text(22, 17, 38) == "Sequencia nao pertencente ao AutoTeste") return Screen::kAutotestNotFound;
        if (RowText(14).find("Significado Correspondente") != std::string::npos)
            return Screen::kAutotestFound;
        return Screen::kAutotestSearch;
    }
    if (Starts(help, " Pressione <ENTER> para provocar uma pausa"))
        return Text(62, 10, 11) == "   Pausa   " ? Screen::kAutotestPaused : Screen::kAutotestFollow;
    if (Starts(help, " Pressione algo para continuar."))
        return RowText(8).find("O software ZOR HELP") != std::string::npos ? Screen::kAboutSecondWait
                                                                           : Screen::kAboutFirstWait;
    if (Starts(help, " Pressione \"S\"")) return Screen::kConfirmation;
    // The saver has no help line to go by, so a blank first row together with a block in row 9
    // must do, and it is tested last.
    if (RowText(1) == std::string(80, ' ') && RowText(9).find(static_cast<char>(kBlock)) != std::string::npos)
        return Screen::kScreenSaver;
    return Screen::kUnknown;
}

// Tracing is switched on by the mere presence of ZOR_SOAK_TRACE, even with an empty value.
WalkerDevice::WalkerDevice(std::uint64_t seed, long keyBudget, WalkData data, WalkLimits limits)
    : rng_(seed),
      budget_(keyBudget),
      data_(std::move(data)),
      limits_(limits),
      trace_(std::getenv("ZOR_SOAK_TRACE") != nullptr) {}

// Drops what was planned for the run before, or those keys would land in the next password prompt.
// The item counts stay, so rarely chosen items are still favoured in the new run.
void WalkerDevice::StartRun() {
    plan_.clear();
    pending_.reset();
    atPasswordPrompt_ = true;
    refusedPassword_ = false;
    lastMark_ = Mark::kNone;
}

// Judges by the last key delivered: code 0 needs a yes at the confirmation or the ENTER after a
// wrong password, and code 255 needs the break key. Anything else is a failure for the caller.
bool WalkerDevice::MayEndWith(int code) const {
    if (code == 0) return lastMark_ == Mark::kExitAnswer || lastMark_ == Mark::kRefusedPasswordEnd;
    if (code == 255) return lastMark_ == Mark::kBreak;
    return false;
}

// Called by every device operation. WaitKey resets the count on delivering a key, so a loop that
// draws, sleeps or polls without ever getting one ends here.
void WalkerDevice::Count() {
    if (++ops_ > limits_.operationsPerKey)
        throw WalkFailure("more than " + std::to_string(limits_.operationsPerKey) +
                          " device operations without a key read (a hang)");
}

// The clock never runs backwards: a time already past leaves it unchanged. The limit covers the
// span since the last key, planned delays included.
void WalkerDevice::AdvanceTo(Millis when) {
    now_ = std::max(now_, when);
    if (now_ - lastKeyAt_ > limits_.virtualMsPerKey)
        throw WalkFailure("more than " + std::to_string(limits_.virtualMsPerKey) +
                          " virtual ms without a key read (a hang)");
}

// The picture is not needed, as the screen is read from the console itself; only the call is
// counted.
void WalkerDevice::Present(const ScreenCells&, int, int) { Count(); }

// Nothing really sleeps; the clock jumps to the wanted time, so long animations cost no real time.
void WalkerDevice::SleepUntil(Millis when) {
    Count();
    AdvanceTo(when);
}

// The break key is delivered through WaitKey alone. Polling is still counted, so that a loop
// around this call is noticed.
bool WalkerDevice::BreakPending() {
    Count();
    return false;
}

// Delivers the next planned key, or nothing when the deadline comes first. The order of the steps
// matters: budget, save check, recognition of the screen, then the bookkeeping for the key.
std::optional<KeyEvent> WalkerDevice::WaitKey(std::optional<Millis> deadline) {
    Count();
    // Both marks stand for a key after which the program must end, so a further read is already
    // the failure.
    if (lastMark_ == Mark::kExitAnswer) throw WalkFailure("the program read a key after a confirmed exit");
    if (lastMark_ == Mark::kRefusedPasswordEnd) throw WalkFailure("a refused password let the program go on");
    // A key that has not fallen due survives the timeouts. With a delay of 2500 ms planned at
    // 1000, it is due at 3500; waits with deadlines 1800, 2600 and 3400 return nothing, and the
    // one until 4200 delivers it.
    if (!pending_) {
        if (plan_.empty()) Plan();
        pending_ = std::move(plan_.front());
        plan_.pop_front();
        pendingAt_ = now_ + pending_->delay;
    }
    // A key due exactly at the deadline is still delivered.
    if (deadline && pendingAt_ > *deadline) {
        AdvanceTo(*deadline);
        return std::nullopt;
    }
    AdvanceTo(pendingAt_);
    // Thrown before the key is counted, so the number of keys delivered ends exactly at the
    // budget.
    if (keys_ >= budget_) throw BudgetSpent{};
    if (beforeKey) beforeKey();
    // The screen is recognised at delivery, because a key planned in a batch may arrive on a
    // different screen from the one it was planned for.
    const Screen screen = ClassifyScreen();
    ++seen_[static_cast<std::size_t>(screen)];
    Planned key = std::move(*pending_);
    // A click stands for the first key it gives here, if any.
    std::uint8_t ch = key.key.ch;
    if (key.key.IsMouse()) {
        ++clicks_;
        // The same click may mean a key on one screen and nothing on another, so this too is asked
        // at the moment of delivery.
        const KeyList keys = KeysForMouse(key.key);
        if (!keys.empty()) ++meaningfulClicks_;
        ch = keys.empty() ? 0 : keys.front().ch;
    }
    // Whatever burst it came in, a yes at the confirmation ends the program.
    if (screen == Screen::kConfirmation && (ch == 's' || ch == 'S' || ch == kKeyEnter))
        key.mark = Mark::kExitAnswer;
    // The counter is raised only further down, hence the + 1.
    if (trace_)
        std::fprintf(stderr, "key %ld at %lld ms on %s: %d/%d%s mouse %d at %d,%d\n", keys_ + 1,
                     static_cast<long long>(now_), ScreenName(screen), key.key.ch, key.key.scan,
                     key.key.isBreak ? " break" : "", static_cast<int>(key.key.mouse), key.key.column,
                     key.key.row);
    pending_.reset();
    ++keys_;
    // The maxima are taken before the counters start again for the next key.
    maxOps_ = std::max(maxOps_, ops_);
    maxMs_ = std::max(maxMs_, now_ - lastKeyAt_);
    ops_ = 0;
    lastKeyAt_ = now_;
    // Every key replaces the mark, so an ordinary key after a marked one clears it.
    lastMark_ = key.mark;
    // An item is credited when its key is delivered, not when it is planned, so keys dropped by
    // StartRun do not count.
    if (!key.item.empty()) chosen_.insert(key.item);
    return key.key;
}

// ------------------------------------------------------------------ planning

bool WalkerDevice::Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }

// Gives 0 to n - 1. For n of 1 or less the answer is 0 without a draw, since the distribution
// needs an upper bound that is not below the lower one.
int WalkerDevice::Below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }

// Returns a reference, so the value for an empty list must be static.
const std::string& WalkerDevice::Pick(const std::vector<std::string>& from) {
    static const std::string kNone = "1000";
    return from.empty() ? kNone : from[static_cast<std::size_t>(Below(static_cast<int>(from.size())))];
}

// Three keys in ten come without any delay, the rest after 1 to 150 ms, so bursts and slower
// typing mix.
Millis WalkerDevice::SmallDelay() {
    if (Chance(0.3)) return 0;
    return std::uniform_int_distribution<Millis>(1, 150)(rng_);
}

// A negative delay asks for a random small one, while 0 is a real delay that puts keys in one
// burst.
void WalkerDevice::Add(KeyEvent key, Millis delay, Mark mark, std::string item) {
    plan_.push_back({key, delay < 0 ? SmallDelay() : delay, mark, std::move(item)});
}

// Draws one key of 18 weighted kinds, from letters to mouse actions. The break key is among them,
// so callers that cannot use it must filter it out.
KeyEvent WalkerDevice::NoiseKey() {
    // Leaves out ';' and '<', which have kinds of their own below.
    static constexpr std::string_view kPunctuation = "!\"#$%&'()*+,-./:=>?@[\\]^_`{|}~";
    // The extended keys, by their names in the key table.
    static constexpr std::array<std::string_view, 12> kFunctionKeys{
        {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"}};
    static constexpr std::array<std::string_view, 4> kArrows{{"Up", "Down", "Left", "Right"}};
    static constexpr std::array<std::string_view, 7> kEditing{
        {"Home", "End", "PgUp", "PgDn", "Insert", "Delete", "Shift+Tab"}};
    static constexpr std::array<std::uint8_t, 24> kControls{
        {1, 2, 4, 5, 6, 7, 9, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 31}};
    // Weights of the kinds below, in order.
    static constexpr std::array<int, 18> kWeights{{12, 8, 8, 3, 3, 4, 4, 8, 6, 4, 2, 12, 10, 8, 3, 2, 10, 1}};
    // The position of a weight is its case number, so the two lists must be changed together. The
    // weights add up to 108: the mouse comes up 10 times in 108, the break key once.
    std::discrete_distribution<int> kind(kWeights.begin(), kWeights.end());
    auto ch = [](int c) { return KeyEvent::Char(static_cast<std::uint8_t>(c)); };
    switch (kind(rng_)) {
        case 0: return ch('a' + Below(26));
        case 1: return ch('A' + Below(26));
        case 2: return ch('0' + Below(10));
        case 3: return ch('<');
        case 4: return ch(';');
        case 5: return ch(' ');
        case 6:
            return ch(kPunctuation[static_cast<std::size_t>(Below(static_cast<int>(kPunctuation.size())))]);
        case 7: return ch(kKeyEnter);
        case 8: return ch(kKeyEsc);
        case 9: return ch(kKeyBackspace);
        case 10: return ch(kKeyTab);
        case 11: return KeyNamed(kFunctionKeys[static_cast<std::size_t>(Below(12))]);
        case 12: return KeyNamed(kArrows[static_cast<std::size_t>(Below(4))]);
        case 13: return KeyNamed(kEditing[static_cast<std::size_t>(Below(7))]);
        case 14: return ch(128 + Below(128));
        case 15: return ch(kControls[static_cast<std::size_t>(Below(static_cast<int>(kControls.size())))]);
        case 16: return NoiseMouse();
        default: return KeyEvent::Break();
    }
}

KeyEvent WalkerDevice::NoiseMouse() {
    // Positions count from 1, and any cell of the screen can be hit.
    const int column = 1 + Below(kScreenColumns), row = 1 + Below(kScreenRows);
    if (Chance(0.75)) return KeyEvent::Click(column, row);
    return KeyEvent::Wheel(Chance(0.5), column, row);
}

// Looks for the text on the current screen, picks one of its occurrences and clicks a random
// character of it. "<ENTER>" found at position 20 gives a column from 21 to 27. When the text is
// not shown, it queues nothing and returns false, so the caller has to queue something else.
bool WalkerDevice::AddClickOn(std::string_view text, std::string item) {
    std::vector<std::pair<int, int>> places;  // column, row of each occurrence
    for (int row = 1; row <= kScreenRows; ++row) {
        const std::string line = RowText(row);
        for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1))
            places.emplace_back(static_cast<int>(at) + 1, row);
    }
    if (places.empty()) return false;
    const auto [column, row] = places[static_cast<std::size_t>(Below(static_cast<int>(places.size())))];
    Add(KeyEvent::Click(column + Below(static_cast<int>(text.size())), row), -1, Mark::kNone, std::move(item));
    return true;
}

void WalkerDevice::AddNoise(int count) {
    for (int i = 0; i < count; ++i) {
        // Exactly one key is queued for each count, whatever is drawn; PlanMenu relies on this
        // when it changes the delay of the last one. A break survives in 1 of 108 x 20 = 2160
        // draws.
        const KeyEvent key = NoiseKey();
        // The break key ends the program; keep it rare.
        if (key.isBreak && !Chance(0.05)) {
            Add(KeyEvent::Char(kKeyEnter));
            continue;
        }
        Add(key, -1, key.isBreak ? Mark::kBreak : Mark::kNone);
    }
}

// Types a text as a line editor would see it: with slips put right by
// BACKSPACE, or a false start wiped by ESC.
void WalkerDevice::PlanText(const std::string& text, bool edits) {
    // A false start is 1 to 4 noise keys and then ESC. With edits off, the text is queued exactly
    // as given.
    if (edits && Chance(0.15)) {
        for (int i = Below(4); i >= 0; --i) {
            KeyEvent k = NoiseKey();
            if (k.isBreak || k.ch == kKeyEnter || k.IsMouse()) k = KeyEvent::Char('x');  // these could end the line
            Add(k);
        }
        Add(KeyEvent::Char(kKeyEsc));
    }
    for (char c : text) {
        // The wrong letter and its BACKSPACE are queued as a pair, so the text comes out
        // unchanged.
        if (edits && Chance(0.04)) {
            Add(KeyEvent::Char(static_cast<std::uint8_t>('a' + Below(26))));
            Add(KeyEvent::Char(kKeyBackspace));
        }
        // A function key in the middle must not alter the line either: the right password is typed
        // with such slips too, and Plan then insists on the main menu.
        if (edits && Chance(0.02)) Add(KeyEvent::Extended(ScanOfFunctionKey(1 + Below(10))));
        Add(KeyEvent::Char(static_cast<std::uint8_t>(c)));
    }
}

void WalkerDevice::PlanPassword() {
    // Cleared at once, although the keys are still queued: Plan is not called again until they
    // have all been delivered.
    atPasswordPrompt_ = false;
    // One draw decides two things: below 0.95 the password is right, and above 0.5 it is typed
    // with slips.
    const double r = std::uniform_real_distribution<double>(0, 1)(rng_);
    std::string wrong;
    if (r < 0.95) {
        PlanText("5908", /*edits=*/r > 0.5);
        Add(KeyEvent::Char(kKeyEnter), -1, Mark::kPasswordEnd);
        return;
    }
    switch (Below(6)) {
        case 0: break;  // ENTER alone
        case 1: wrong = "5909"; break;
        case 2: wrong = " 5908"; break;
        case 3: wrong = "5908 "; break;
        // Makes 126 to 135 characters, to run up against the end of the input line.
        case 4: wrong = "5908" + std::string(122 + Below(10), '8'); break;  // up to the 126 typed
        default:
            // The literal is split because a hexadecimal escape takes in every hex digit that
            // follows; joined up, the 8 would become part of it.
            wrong =
                "59\x87"
                "8";
            break;
    }
    PlanText(wrong, false);
    // Together with the mark below, this makes both WaitKey and Plan fail if the program reads on
    // after the refusal.
    refusedPassword_ = true;
    Add(KeyEvent::Char(kKeyEnter), -1, Mark::kRefusedPasswordEnd);
}

// The screen must be one of the menus, as the pointer from MenuOf is used without a test. One draw
// then picks the way: click 12%, hot key 33%, arrows 27%, ESC 10%, idling 2%, noise 16%.
void WalkerDevice::PlanMenu(Screen screen) {
    const KnownMenu& menu = *MenuOf(screen);
    const int n = static_cast<int>(menu.items.size());
    // Not 0 here, since ClassifyScreen called this a menu only because the help line matched one
    // of its items.
    const int selected = SelectedItem(menu, Trim(HelpLine()));
    auto& counts = itemCounts_[static_cast<std::size_t>(screen)];
    // Mostly the item chosen least so far, so that every item comes round;
    // "Fim" less often, so that a run lasts.
    int target = 1 + Below(n);
    // The search starts from the random target and moves only to a strictly smaller count. With
    // counts 2, 1, 1 a target of 3 stays, while a target of 1 moves to 2.
    if (Chance(0.6)) {
        for (int k = 1; k <= n; ++k)
            if (counts[static_cast<std::size_t>(k - 1)] < counts[static_cast<std::size_t>(target - 1)])
                target = k;
    }
    // Item 8 is "Fim", so both numbers depend on the length of the main menu above.
    if (screen == Screen::kMainMenu && target == 8 && Chance(0.7)) target = 1 + Below(7);
    const std::string item = std::string(menu.name) + "/" + std::to_string(target);

    const double r = std::uniform_real_distribution<double>(0, 1)(rng_);
    if (r < 0.12) {
        // A click on the item's row: anywhere under the title is inside the box.
        ++counts[static_cast<std::size_t>(target - 1)];
        const std::size_t title = RowText(menu.titleRow).find(menu.title);
        const int column = static_cast<int>(title) + 1 + Below(static_cast<int>(menu.title.size()));
        // The first item is two rows below the title: in the main menu, with its title on row 3,
        // item 1 is on row 5 and item 8 on row 12.
        Add(KeyEvent::Click(column, menu.titleRow + 1 + target), -1, Mark::kNone, item);
    } else if (r < 0.45) {
        ++counts[static_cast<std::size_t>(target - 1)];
        const char hot = menu.items[static_cast<std::size_t>(target - 1)].hotKey;
        Add(KeyEvent::Char(static_cast<std::uint8_t>(Chance(0.5) ? hot : hot - 'A' + 'a')), -1, Mark::kNone,
            item);
    } else if (r < 0.72) {
        ++counts[static_cast<std::size_t>(target - 1)];
        // Counts the steps down, going round the end of the list. With 8 items, from item 7 to
        // item 2, it is 3 down or 5 up; both ways rely on the selection wrapping.
        int down = (target - selected + n) % n;
        if (down > 0 && Chance(0.5)) {
            for (int i = 0; i < n - down; ++i) Add(KeyEvent::Extended(kScanUp));
        } else {
            for (int i = 0; i < down; ++i) Add(KeyEvent::Extended(kScanDown));
        }
        if (Chance(0.1))
            AddNoise(1);  // a key that is neither moves nor chooses, or is
        else
            Add(KeyEvent::Char(kKeyEnter), -1, Mark::kNone, item);
    } else if (r < 0.82) {
        Add(KeyEvent::Char(kKeyEsc));
    } else if (r < 0.84) {
        // Left alone for a minute: the screen saver, ended by any key.
        AddNoise(1);
        // Overrides the delay of the one key just queued, so that it comes up to 3 s after the
        // idle limit. The limit on virtual time per key has to be larger than this.
        plan_.back().delay = kIdleLimit + std::uniform_int_distribution<Millis>(0, 3000)(rng_);
    } else {
        AddNoise(1 + Below(3));
    }
}

// Six texts in ten come from the loaded data, so that searches find something; the others are
// digits, arbitrary characters, an overlong line or nothing.
void WalkerDevice::PlanPrompt(Screen prompt) {
    std::string text;
    const double r = std::uniform_real_distribution<double>(0, 1)(rng_);
    // Takes 1 to 6 characters from a random place, fewer near the end: "DESIGNACAO" from position
    // 8 gives at most "AO". About half of the capitals become small letters, so searches meet
    // mixed case.
    auto fragment = [&](const std::string& whole) {
        if (whole.empty()) return std::string();
        const int start = Below(static_cast<int>(whole.size()));
        std::string s = whole.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(1 + Below(6)));
        for (char& c : s)
            if (c >= 'A' && c <= 'Z' && Chance(0.5)) c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    if (r < 0.6) {
        switch (prompt) {
            case Screen::kOmCodePrompt: text = Pick(data_.procedureCodes); break;
            case Screen::kOmFunctionPrompt: text = fragment(Pick(data_.procedureFunctions)); break;
            case Screen::kFacilitiesCodePrompt:
                // The first 1 to 3 characters only, so a code is often typed incompletely.
                text = Pick(data_.facilityCodes).substr(0, 1 + Below(3));
                break;
            default: text = fragment(Pick(data_.facilityNames)); break;
        }
    } else if (r < 0.75) {
        for (int i = Below(8); i >= 0; --i) text.push_back(static_cast<char>('0' + Below(10)));
    } else if (r < 0.85) {
        // Character codes 33 to 254: no control characters and no blank.
        for (int i = Below(8); i >= 0; --i) text.push_back(static_cast<char>(33 + Below(222)));
    } else if (r < 0.9) {
        // Makes 120 to 139 copies of one letter, to fill the line to its end.
        text = std::string(120 + Below(20), static_cast<char>('a' + Below(26)));
    }  // otherwise ENTER alone
    // Slips are allowed for an empty text too, so a false start wiped by ESC may still come before
    // the ENTER.
    PlanText(text, true);
    Add(KeyEvent::Char(kKeyEnter));
}

// Called by WaitKey when no key is left, and must queue at least one on every path, because
// WaitKey takes the front of the queue without testing it.
void WalkerDevice::Plan() {
    // The first plan of a run is made without looking at the screen; the program is taken to ask
    // for the password.
    if (atPasswordPrompt_) {
        PlanPassword();
        return;
    }
    if (refusedPassword_) throw WalkFailure("a refused password let the program go on");
    const Screen screen = ClassifyScreen();
    // The last key delivered was the ENTER after the right password, so any other screen now is a
    // failure.
    if (lastMark_ == Mark::kPasswordEnd && screen != Screen::kMainMenu)
        throw WalkFailure(std::string("the right password led to the ") + ScreenName(screen));
    // Runs one action by its probability. Whatever the shares leave short of 1 goes to a single
    // noise key: with 0.5 and 0.1, a draw of 0.7 passes both and queues noise.
    auto some = [&](std::initializer_list<std::pair<double, std::function<void()>>> choices) {
        double r = std::uniform_real_distribution<double>(0, 1)(rng_);
        for (const auto& [p, action] : choices) {
            if (r < p) {
                action();
                return;
            }
            r -= p;
        }
        AddNoise(1);
    };
    auto key = [&](KeyEvent k) { return [this, k] { Add(k); }; };
    const KeyEvent enter = KeyEvent::Char(kKeyEnter), esc = KeyEvent::Char(kKeyEsc);
    // The count is captured by value, since the returned function runs after this parameter is
    // gone.
    auto ledKey = [&](int count) {
        return [this, count] { Add(KeyEvent::Extended(ScanOfFunctionKey(1 + Below(count)))); };
    };
    switch (screen) {
        case Screen::kMainMenu:
        case Screen::kFaultTestMenu:
        case Screen::kOmMenu:
        case Screen::kFacilitiesMenu:
        case Screen::kAutotestMenu:
        case Screen::kCharacteristicsMenu:
        case Screen::kAdditionalInfoMenu: PlanMenu(screen); break;
        case Screen::kGroupList:
        case Screen::kProcedureList:
            some({{0.55,
                   [&] {
                       // Moves 0 to 8 lines down before choosing, so the first entry is chosen as
                       // well.
                       for (int i = Below(9); i > 0; --i) Add(KeyEvent::Extended(kScanDown));
                       Add(enter);
                   }},
                  {0.1, key(KeyEvent::Extended(kScanUp))},
                  {0.2, key(esc)},
                  {0.1,
                   [&] {
                       // A click somewhere in the list's columns: a move, then a choice.
                       const KeyEvent click = KeyEvent::Click(20 + Below(40), 2 + Below(23));
                       Add(click);
                       if (Chance(0.5)) Add(click);
                   }},
                  {0.05, key(KeyEvent::Wheel(Chance(0.7), 40, 12))}});
            break;
        case Screen::kSheet:
            // The character codes of ';' and '<', 59 and 60, are also the PC scan codes of F1 and
            // F2, so these characters try whether the program keeps the two kinds of key apart.
            some({{0.2, key(KeyEvent::Extended(kScanF1))},
                  {0.1, key(KeyEvent::Extended(kScanF2))},
                  {0.15,
                   [&] {
                       static constexpr std::array<std::string_view, 6> kLabels{
                           {"<ENTER>", "<ESC>", "<F1>", "<F2>", "Tabela", "Ajuda"}};
                       // A label may not be on the screen, and noise then keeps the plan from
                       // staying empty.
                       if (!AddClickOn(kLabels[static_cast<std::size_t>(Below(6))])) AddNoise(1);
                   }},
                  {0.05, key(KeyEvent::Char(';'))},
                  {0.05, key(KeyEvent::Char('<'))},
                  {0.2, key(enter)},
                  {0.15, key(esc)}});
            break;
        case Screen::kOmCodePrompt:
        case Screen::kOmFunctionPrompt:
        case Screen::kFacilitiesCodePrompt:
        case Screen::kFacilitiesFunctionPrompt: PlanPrompt(screen); break;
        case Screen::kFacilitiesList:
            some({{0.5,
                   [&] {
                       const std::uint8_t scan = Chance(0.6) ? kScanDown : kScanUp;
                       // Up to 30 arrows without delay, so they all fall due at the same moment.
                       for (int i = 1 + Below(30); i > 0; --i) Add(KeyEvent::Extended(scan), 0);
                   }},
                  {0.15, key(enter)},
                  {0.15, key(esc)},
                  {0.1, key(KeyEvent::Wheel(Chance(0.4), 30, 15))}});
            break;
        case Screen::kSasPanel:
        case Screen::kAutotestSearch: {
            const bool sas = screen == Screen::kSasPanel;
            auto ledClick = [&, sas] {
                const int led = Below(sas ? 5 : 6) + 1;
                // The legends are spelled differently on the two screens: for the third key it is
                // "F3 : v4" on the SAS panel and "F3 - v4" in the search. A mismatch finds no text
                // and falls back to noise.
                const std::string legend = "F" + std::to_string(led) + (sas ? " : v" : " - v") + std::to_string(led + 1);
                if (!AddClickOn(legend)) AddNoise(1);
            };
            auto enterClick = [&] {
                if (!AddClickOn("<ENTER>")) AddNoise(1);
            };
            if (sas)
                some({{0.4, ledKey(6)}, {0.2, ledClick}, {0.1, key(enter)}, {0.05, enterClick}, {0.1, key(esc)}});
            else
                some({{0.4, ledKey(6)}, {0.15, ledClick}, {0.2, key(enter)}, {0.05, enterClick}, {0.08, key(esc)}});
            break;
        }
        case Screen::kAutotestFollow: {
            // Keys are looked at after each 800 ms step.
            some({{0.4, key(enter)}, {0.3, key(esc)}});
            // Changes the last key queued, whether ENTER, ESC or noise, so that it arrives at any
            // point within the first five steps.
            plan_.back().delay = std::uniform_int_distribution<Millis>(0, 4000)(rng_);
            break;
        }
        case Screen::kFacilitiesResult:
        case Screen::kReferencePanels:
        case Screen::kSasTable:
        case Screen::kEnterPause:
            some({{0.5, key(enter)}, {0.1, [&] {
                                          if (!AddClickOn("<ENTER>")) AddNoise(1);
                                      }}});
            break;
        case Screen::kConfirmation: {
            static constexpr std::array<std::uint8_t, 3> kYes{{'s', 'S', 13}};
            // No mark is given here: WaitKey sets it from the character delivered, so a yes that
            // comes up as noise or by a click counts too.
            if (Chance(0.35))
                Add(KeyEvent::Char(kYes[static_cast<std::size_t>(Below(3))]));
            else
                AddNoise(1);
            break;
        }
        // On a screen that is not recognised, mostly noise is sent, with some ENTER and ESC to
        // find a way out.
        case Screen::kUnknown: some({{0.3, key(enter)}, {0.1, key(esc)}}); break;
        default: AddNoise(1); break;  // any key goes on
    }
}

}  // namespace zor::soak
