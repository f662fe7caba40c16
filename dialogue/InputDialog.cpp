#include "dialogue/InputDialog.h"

#include <string>

#include "console/ConsoleCrt.h"
#include "console/StandardStreams.h"
#include "dialogue/DialogueOperations.h"
#include "dialogue/NumberReading.h"

namespace prunik::dialogue {

using namespace cases;
using namespace console;

VariableTableRecord VariableTable;

namespace {

// The dialog's own menu choices.
constexpr std::int32_t kChoiceEntry = 1;
constexpr std::int32_t kChoiceEnd = 2;

// The variables of the left column of the list; the rest stand in the right one.
constexpr int kLeftColumnCount = 7;
constexpr int kFieldWidth = 24;

void DrawScreen() {
    ClearScreen();
    MoveCursor(7, 3);
    WriteText("      Z A D A N I    V S T U P N I C H    H O D N O T.");
    WriteText("\n");
    // One paragraph that the console's wrap at column 80 lays out on rows 5 to
    // 9; the runs of blanks inside the texts place the words on those rows.
    MoveCursor(4, 5);
    WriteText("Hodnoty zadavejte v libovolnem poradi. Nejdrive napiste poradove");
    WriteText(
        " cislo          promenne a odeslete klavesou ENTER,pak vepiste a odeslete jeji"
        " hodnotu.");
    WriteText("         Pritom se zadavaji souradnice F1[i] a F2[i] ohnisek F1,F2, elipsoidu,");
    WriteText(
        "           i=1,2,3, velikost \"a\" jeho hlavni poloosy, souradnice u1,u2,u3"
        " vektoru          osy kuzele,");
    WriteText("odchylka fi jeho povrsek a osy a poloosy geoidu \"ag\" a \"bg\".");
    WriteBlankLine();
    WriteText("                               S e z n a m   p r o m e n n y c h.");
    for (int k = 1; k <= kLeftColumnCount; ++k) {
        auto row = static_cast<std::int16_t>(k + 12);
        MoveCursor(5, row);
        WriteText(VariableTable.label[k]);
        MoveCursor(42, row);
        WriteText(VariableTable.label[k + kLeftColumnCount]);
    }
}

void DrawMenu() {
    MoveCursor(5, 21);
    WriteText("Moznosti: 1. Zadani promenne");
    WriteText("\n");
    WriteText("              2. Konec zadavani                 Zvolena moznost:");
}

// The value field of variable k: ten columns right of its label.
void FieldOf(int k, std::int16_t& column, std::int16_t& row) {
    if (k <= kLeftColumnCount) {
        column = 15;
        row = static_cast<std::int16_t>(k + 12);
    } else {
        column = 52;
        row = static_cast<std::int16_t>(k + 5);
    }
}

// What the dialog has on its screen besides its fixed texts.
struct DialogScreenState {
    // The text that each value field shows: the value as the user typed it in
    // the field, or blank when it was typed elsewhere or none was accepted on
    // this visit.
    std::string field[kVariableCount + 1];
    // The message about a rejected value stands on its row.
    bool messageShown;
};

// Shows in variable k's field what it showed before the entry that blanked it.
void RedrawField(int k, std::int16_t column, std::int16_t row, const DialogScreenState& screen) {
    MoveCursor(column, row);
    WriteText(std::string(kFieldWidth, ' '));
    MoveCursor(column, row);
    WriteText(screen.field[k]);
}

// One entry: the variable's number, then its value in its field. Returns false
// when the input ended during it.
bool TakeEntry(DialogScreenState& screen) {
    ClearRows(21, 22);
    MoveCursor(5, 21);
    WriteText("         Cislo promenne:");
    std::int32_t k = ReadWholeNumber();
    if (LastReadStatus() == ReadStatus::InputEnded)
        return false;
    // Only 1 to 13 name variables; anything else places no field.
    if (k < 1 || k > kVariableCount)
        return true;

    std::int16_t column = 0, row = 0;
    FieldOf(k, column, row);
    MoveCursor(column, row);
    WriteText(std::string(kFieldWidth, ' '));
    MoveCursor(5, 21);
    WriteText("      Hodnota promenne      ");
    MoveCursor(column, row);
    double value = ReadRealNumber();
    switch (LastReadStatus()) {
        case ReadStatus::InputEnded:
            return false;
        case ReadStatus::NotANumber:
            // Nothing is stored: the variable keeps its value and its flag,
            // and its field no longer shows the rejected text as though it
            // were the value.
            RedrawField(k, column, row, screen);
            MoveCursor(kMessageColumn, kMessageRow);
            WriteText(kValueRejectedMessage);
            screen.messageShown = true;
            return true;
        case ReadStatus::Number:
            VariableTable.value[k] = value;
            VariableTable.assigned[k] = true;
            screen.field[k] = LastTokenOpenedALine() ? std::string(LastToken()) : std::string();
            return true;
    }
    return true;
}

}  // namespace

void RunInputDialog() {
    DrawScreen();
    DialogScreenState screen{};
    for (;;) {
        DrawMenu();
        std::int32_t choice = ReadWholeNumber();
        // The input has ended: every read would give 0 from now on.
        if (LastReadStatus() == ReadStatus::InputEnded)
            return;
        if (screen.messageShown) {
            // The next entry removes the message about a rejected value.
            ClearRows(kMessageRow, kMessageRow);
            screen.messageShown = false;
        }
        if (choice == kChoiceEnd)
            return;
        if (choice == kChoiceEntry && !TakeEntry(screen))
            return;
    }
}

}  // namespace prunik::dialogue
