// The pauses, submenus and returns of the reference screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/reference_screens.h"
#include "screen/menu.h"
#include "support/cases.h"
#include "support/console_fixture.h"

namespace zor {
namespace {

using testing::ForEachCase;

using ReferenceScreens = testing::ConsoleTest;

// A screen no routine draws: every cell a different character and colour.
void FillScreenWithPattern() {
    for (int r = 1; r <= kScreenRows; ++r)
        for (int c = 1; c <= kScreenColumns; ++c)
            SetCellAt(c, r,
                      Cell{static_cast<std::uint8_t>('A' + (c + r) % 26), static_cast<std::uint8_t>(c * r)});
}

struct Pause {
    const char* name;
    void (*routine)();
    // The keys that lead to the pause, ENTER ending each earlier one.
    std::vector<std::string> leadIn;
};

// Reaching a pause with other keys pressed at it and at every earlier pause
// gives the same screen as reaching it without them: the keys are read and
// dropped, and only ENTER moves on.
TEST_F(ReferenceScreens, OnlyEnterEndsAPause) {
    const std::string noise = "a{Esc}{F1}{Down} 7";
    const Pause pauses[] = {
        {"address tables, first", ShowAddressTables, {""}},
        {"address tables, example", ShowAddressTables, {"", ""}},
        {"address tables, second screen", ShowAddressTables, {"", "", ""}},
        {"route table, first page", RunCharacteristicsMenu, {"P"}},
        {"route table, second page", RunCharacteristicsMenu, {"P", ""}},
        {"acronyms", RunCharacteristicsMenu, {"S"}},
        {"cables, first page", RunAdditionalInfoMenu, {"C"}},
        {"cables, second page", RunAdditionalInfoMenu, {"C", ""}},
        {"circuit deactivation", RunAdditionalInfoMenu, {"D"}},
    };
    ForEachCase(pauses, &Pause::name, [&](const Pause& p) {
        ScreenCells plain{};
        ForEachCase({false, true}, [&](const bool& withNoise) {
            AttachDevice(&device);
            ClearAllSlots();
            std::string keys;
            for (std::size_t i = 0; i < p.leadIn.size(); ++i) {
                if (i > 0) keys += "{Enter}";
                keys += p.leadIn[i];
                if (withNoise) keys += noise;
            }
            device.Keys(keys);
            EXPECT_THROW(p.routine(), ScriptExhausted);
            if (withNoise)
                EXPECT_EQ(Screen(), plain);
            else
                plain = Screen();
        });
    });
}

TEST_F(ReferenceScreens, AddressTablesPutTheScreenBackInWhiteOnBlack) {
    FillScreenWithPattern();
    const ScreenCells before = Screen();
    device.Keys("{Enter}{Enter}{Enter}");
    ShowAddressTables();
    EXPECT_EQ(Screen(), before);
    EXPECT_FALSE(SlotIsFull(1));
    EXPECT_EQ(CurrentAttribute(), 0x0F);
    EXPECT_EQ(WindowLeft(), 1);
    EXPECT_EQ(WindowTop(), 1);
    EXPECT_EQ(WindowRight(), 80);
    EXPECT_EQ(WindowBottom(), 25);
    EXPECT_EQ(device.KeysLeft(), 0u);
}

struct Submenu {
    const char* name;
    void (*routine)();
    std::vector<std::string> items;
    std::string title;
    int firstItemRow;
};

const Submenu kSubmenus[] = {
    {"characteristics",
     RunCharacteristicsMenu,
     {"  Tabela de Facilidades          ", "  Ramais Pre-Determinados        ",
      "  Parametros de Rotas            ", "  Designacao de Rotas            ",
      "  OM por telefone                ", "  Siglas Utilizadas no Sistema   ",
      "  Menu Principal                 "},
     "Caracteristicas do Sistema",
     15},
    {"additional information",
     RunAdditionalInfoMenu,
     {"  Bloqueio do Prefixo 900              ", "  Configuracao dos cabos               ",
      "  Desativacao de Circuitos             ", "  Ramais Atendedores (Diurno/Noturno)  ",
      "  Conexao direta com Fax               ", "  Operacao e Manutencao Remota         ",
      "  Servico Noturno em Grupo             ", "  Menu Principal                       "},
     "Informacoes Adicionais",
     14},
};

TEST_F(ReferenceScreens, SubmenuShowsItsItemsUnderItsTitle) {
    ForEachCase(kSubmenus, &Submenu::name, [&](const Submenu& m) {
        AttachDevice(&device);
        ClearAllSlots();
        EXPECT_THROW(m.routine(), ScriptExhausted);
        const int width = static_cast<int>(m.items[0].size());
        const int titleColumn = 25 + (width - static_cast<int>(m.title.size())) / 2;
        EXPECT_EQ(TextAt(titleColumn, m.firstItemRow - 2, static_cast<int>(m.title.size())), m.title);
        for (std::size_t k = 0; k < m.items.size(); ++k)
            EXPECT_EQ(TextAt(25, m.firstItemRow + static_cast<int>(k), width), m.items[k]);
        // The box closes under the last item.
        EXPECT_EQ(CellAt(24, m.firstItemRow + static_cast<int>(m.items.size())).ch, 0xC0);
    });
}

// ESC and "Menu Principal" leave at once, and so they do after a screen: the
// screen comes back as it was and the menu arrays keep the submenu.
TEST_F(ReferenceScreens, SubmenuLeavesOnEscOrMenuPrincipal) {
    const std::vector<std::string> leaving{"{Esc}",    "M", "m", "{Up}{Enter}", "{Enter}{Enter}{Esc}",
                                           "S{Enter}M"};
    ForEachCase(kSubmenus, &Submenu::name, [&](const Submenu& m) {
        ForEachCase(leaving, [&](const std::string& keys) {
            AttachDevice(&device);
            ClearAllSlots();
            FillScreenWithPattern();
            const ScreenCells before = Screen();
            device.Keys(keys);
            m.routine();
            EXPECT_EQ(device.KeysLeft(), 0u);
            EXPECT_EQ(Screen(), before);
            EXPECT_FALSE(SlotIsFull(2));
            EXPECT_EQ(SharedMenu().items[static_cast<int>(m.items.size()) + 1], m.title);
            EXPECT_EQ(SharedMenu().items[1], m.items[0]);
        });
    });
}

// Back in the submenu after a screen, its box covers the middle of the panel
// and the rest of the panel stays.
TEST_F(ReferenceScreens, SubmenuComesBackOverTheLastPanel) {
    device.Keys("T{Enter}");
    EXPECT_THROW(RunCharacteristicsMenu(), ScriptExhausted);
    EXPECT_EQ(TextAt(7, 10, 46), "Numero de Grupos Chefe-Secretaria        :  10");
    EXPECT_EQ(TextAt(7, 14, 17), "Numero de Rotas  ");
    EXPECT_EQ(TextAt(25, 15, 33), "  Tabela de Facilidades          ");
    EXPECT_EQ(TextAt(5, 3, 52), "                 Caracteristicas do Sistema ZOR 4870");
    EXPECT_EQ(CellAt(76, 14).ch, 0xB3) << "the panel's right border";
}

}  // namespace
}  // namespace zor
