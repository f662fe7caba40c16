// The program's main sequence: white on green, then the main menu in a loop
// that opens the input dialog, runs the computation or ends the program.
#pragma once

#include <cstdint>

namespace prunik::dialogue {

// The main menu's choice; 0 before the first read.
extern std::int32_t MenuChoice;

// The main menu's titles.
inline constexpr const char* kMenuTitle1 = "P R O G R A M    P R U N I K";
inline constexpr const char* kMenuTitle2 = "P r o g r a m   n a l e z a   p r u n i k";
inline constexpr const char* kMenuTitle3 =
    "g e o i d u,  k u z e l e    a   r o t a c n i h o    e l i p s o i d u.";

// Rows the screens need: the input dialog's menu stands on rows 21 and 22, and
// the Enter that answers it takes the cursor to row 23. A console with fewer
// rows would scroll the screen under the dialog's own texts.
inline constexpr std::int16_t kScreenRowsNeeded = 23;

// Program start after the console's initialisation: refuses a console narrower
// than 80 columns or with fewer rows than kScreenRowsNeeded, then sets white on
// green and runs the main loop until the program ends.
[[noreturn]] void RunProgram();

// Clears the screen, draws the menu with its three titles and reads the choice.
void ShowMenu(const char* title1, const char* title2, const char* title3, std::int32_t& choice);

}  // namespace prunik::dialogue
