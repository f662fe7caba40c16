// The input dialog and the variable table, on the test console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/TestConsole.h"
#include "dialogue/InputDialog.h"
#include "tests/dialogue/SessionFixture.h"

namespace prunik::dialogue {

using namespace prunik::cases;
using namespace prunik::console;
using namespace prunik::dialogue;

namespace {

// The dialog's screen right after it is drawn, without its menu.
ExpectedScreen DialogList() {
    ExpectedScreen screen;
    screen.Put(13, 3, "Z A D A N I    V S T U P N I C H    H O D N O T.")
        .Put(4, 5, "Hodnoty zadavejte v libovolnem poradi. Nejdrive napiste poradove cislo")
        .Put(4, 6, "promenne a odeslete klavesou ENTER,pak vepiste a odeslete jeji hodnotu.")
        .Put(4, 7, "Pritom se zadavaji souradnice F1[i] a F2[i] ohnisek F1,F2, elipsoidu,")
        .Put(4, 8, "i=1,2,3, velikost \"a\" jeho hlavni poloosy, souradnice u1,u2,u3 vektoru")
        .Put(4, 9, "osy kuzele,odchylka fi jeho povrsek a osy a poloosy geoidu \"ag\" a \"bg\".")
        .Put(26, 11, "S e z n a m   p r o m e n n y c h.")
        .Put(5, 13, " 1. F1[1]")
        .Put(42, 13, " 8. u1")
        .Put(5, 14, " 2. F1[2]")
        .Put(42, 14, " 9. u2")
        .Put(5, 15, " 3. F1[3]")
        .Put(42, 15, "10. u3")
        .Put(5, 16, " 4. F2[1]")
        .Put(42, 16, "11. fi")
        .Put(5, 17, " 5. F2[2]")
        .Put(42, 17, "12. ag")
        .Put(5, 18, " 6. F2[3]")
        .Put(42, 18, "13. bg")
        .Put(5, 19, " 7. a");
    return screen;
}

// The dialog's menu on rows 21 and 22, waiting for the sub-choice.
ExpectedScreen& WithMenu(ExpectedScreen& screen) {
    screen.Put(5, 21, "Moznosti: 1. Zadani promenne")
        .Put(1, 22, "              2. Konec zadavani                 Zvolena moznost:");
    return screen;
}

ExpectedScreen DialogScreen() {
    ExpectedScreen screen = DialogList();
    return WithMenu(screen);
}

TEST(InputDialog, ScreenWithItsParagraphListAndMenu) {
    ASSERT_TRUE(RunSession({"1"}).waiting);
    ExpectedScreen screen = DialogScreen();
    ASSERT_EQ(screen.cursorColumn, 65);
    ASSERT_EQ(screen.cursorRow, 22);
    ExpectScreen(screen);
}

TEST(InputDialog, TheVariableNumberPrompt) {
    ASSERT_TRUE(RunSession({"1", "1"}).waiting);
    ExpectedScreen screen = DialogList();
    // Rows 21 and 22 blanked in columns 1 to 79; the dialog's echo of "1" at
    // column 65 of row 22 went with them.
    screen.Put(5, 21, "         Cislo promenne:");
    ASSERT_EQ(screen.cursorColumn, 29);
    ExpectScreen(screen);
}

TEST(InputDialog, ValuesAreTypedInTheirFields) {
    struct Case {
        const char* number;
        int column, row;
    };
    const Case cases[] = {{"7", 15, 19}, {"8", 52, 13}, {"13", 52, 18}, {"1", 15, 13}};
    for (const Case& row : cases) {
        ASSERT_TRUE(RunSession({"1", "1", row.number}).waiting);
        ExpectedScreen screen = DialogList();
        // The value prompt covers columns 5 to 32 and so the start of the
        // echoed number on row 21.
        screen.Put(5, 21, "         Cislo promenne:" + std::string(row.number))
            .Put(5, 21, "      Hodnota promenne      ");
        screen.cursorColumn = row.column;
        screen.cursorRow = row.row;
        SCOPED_TRACE(row.number);
        ExpectScreen(screen);
    }
}

TEST(InputDialog, AnEntryStoresTheValueAndSetsTheFlag) {
    ASSERT_TRUE(RunSession({"1", "1", "7", "2.5"}).waiting);
    EXPECT_EQ(VariableTable.value[7], 2.5);
    EXPECT_TRUE(VariableTable.assigned[7]);
    for (int k = 1; k <= kVariableCount; ++k)
        if (k != 7) {
            EXPECT_FALSE(VariableTable.assigned[k]) << k;
        }
    ExpectedScreen screen = DialogList();
    screen.Put(5, 21, "         Cislo promenne:7").Put(5, 21, "      Hodnota promenne      ");
    screen.Put(15, 19, "2.5\n");
    // The menu comes back over the prompt.
    WithMenu(screen);
    ExpectScreen(screen);
}

TEST(InputDialog, AWholeEntryTypedOnTheMenusLine) {
    // The 7 and the 2.5 are taken from the line already typed: nothing waits,
    // and nothing is echoed in the prompt or the field.
    ASSERT_TRUE(RunSession({"1", "1 7 2.5"}).waiting);
    EXPECT_EQ(TestConsoleLinesRead(), 2);
    EXPECT_EQ(VariableTable.value[7], 2.5);
    EXPECT_TRUE(VariableTable.assigned[7]);
    ExpectedScreen screen = DialogList();
    // The line's echo at column 65 of row 22 was blanked with the row; the
    // value prompt left the number prompt's tail.
    screen.Put(5, 21, "         Cislo promenne:").Put(5, 21, "      Hodnota promenne      ");
    WithMenu(screen);
    ExpectScreen(screen);
}

TEST(InputDialog, AVariableEnteredTwiceKeepsTheLaterValue) {
    ASSERT_TRUE(RunSession({"1", "1", "3", "1.5", "1", "3"}).waiting);
    EXPECT_EQ(VariableTable.value[3], 1.5);
    // The field was blanked before the second value is typed.
    EXPECT_EQ(TestConsoleRowText(15).substr(14, 24), std::string(24, ' '));
    ASSERT_TRUE(RunSession({"1", "1", "3", "1.5", "1", "3", "2.5"}).waiting);
    EXPECT_EQ(VariableTable.value[3], 2.5);
    EXPECT_TRUE(VariableTable.assigned[3]);
    EXPECT_EQ(TestConsoleRowText(15).substr(14, 24), "2.5" + std::string(21, ' '));
}

TEST(InputDialog, UnlistedSubChoicesRewriteTheMenuAndKeepTheEcho) {
    for (const char* entry : {"0", "3", "-4", "abc"}) {
        ASSERT_TRUE(RunSession({"1", entry}).waiting);
        ExpectedScreen screen = DialogList();
        WithMenu(screen).Put(65, 22, std::string(entry) + "\n");
        WithMenu(screen);
        SCOPED_TRACE(entry);
        ExpectScreen(screen);
    }
}

TEST(InputDialog, AVariableNumberOutsideOneToThirteenPlacesNoField) {
    for (const char* number : {"0", "14", "-1", "x", "7.5"}) {
        ASSERT_TRUE(RunSession({"1", "1", number}).waiting);
        EXPECT_EQ(TestConsoleLinesRead(), 3);
        ExpectedScreen screen = DialogList();
        screen.Put(5, 21, "         Cislo promenne:" + std::string(number) + "\n");
        WithMenu(screen);
        SCOPED_TRACE(number);
        ExpectScreen(screen);
        for (int k = 1; k <= kVariableCount; ++k)
            EXPECT_FALSE(VariableTable.assigned[k]);
    }
}

TEST(InputDialog, ARejectedValueStoresNothingAndSaysWhy) {
    for (const char* value : {"3,5", "1e999", "nan", "-inf", "abc"}) {
        ASSERT_TRUE(RunSession({"1", "1", "7", "8", "1", "7", value}).waiting);
        SCOPED_TRACE(value);
        EXPECT_EQ(VariableTable.value[7], 8.0);
        EXPECT_TRUE(VariableTable.assigned[7]);
        ExpectedScreen screen = DialogList();
        screen.Put(5, 21, "         Cislo promenne:7").Put(5, 21, "      Hodnota promenne      ");
        // The field shows again the value it showed, not the rejected text.
        screen.Put(15, 19, "8");
        screen.Put(kMessageColumn, kMessageRow, kValueRejectedMessage);
        WithMenu(screen);
        ExpectScreen(screen);
    }
    // A variable never assigned stays unassigned.
    ASSERT_TRUE(RunSession({"1", "1", "9", "3,5"}).waiting);
    EXPECT_FALSE(VariableTable.assigned[9]);
    EXPECT_EQ(VariableTable.value[9], 0.0);
}

TEST(InputDialog, ARejectedValueLeavesItsFieldAsItWasBeforeTheEntry) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* field;  // what variable 9's field shows afterwards
    };
    const Case cases[] = {
        {"nothing entered", {"1", "1", "9", "3,5"}, ""},
        {"a value typed in the field", {"1", "1", "9", "2.5", "1", "9", "x"}, "2.5"},
        {"the later of two values",
         {"1", "1", "9", "2.5", "1", "9", "-1e3", "1", "9", "x"},
         "-1e3"},
        {"two rejections", {"1", "1", "9", "2.5", "1", "9", "x", "1", "9", "y"}, "2.5"},
        // A value typed with the entry on the menu's row was never shown in the
        // field, and a rejected one typed there leaves the field blank too.
        {"a value typed on the menu's row", {"1", "1 9 2.5", "1", "9", "x"}, ""},
        {"a rejected value typed on the menu's row", {"1", "1", "9", "2.5", "1 9 x"}, "2.5"},
        // Typed below an empty line, the value's echo stood on the next row.
        {"a value typed below an empty line", {"1", "1", "9", "", "2.5", "1", "9", "x"}, ""},
        // A new visit starts with empty fields.
        {"a value of the last visit", {"1", "1", "9", "2.5", "2", "1", "1", "9", "x"}, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(RunSession(row.lines).waiting);
        std::string field = row.field;
        EXPECT_EQ(TestConsoleRowText(14).substr(51, 24),
                  field + std::string(24 - field.size(), ' '));
        EXPECT_EQ(TestConsoleRowText(kMessageRow)
                      .substr(kMessageColumn - 1, kValueRejectedMessage.size()),
                  kValueRejectedMessage);
    }
}

TEST(InputDialog, TheNextEntryRemovesTheMessage) {
    ASSERT_TRUE(RunSession({"1", "1", "7", "3,5", "0"}).waiting);
    EXPECT_EQ(TestConsoleRowText(kMessageRow), std::string(80, ' '));
    EXPECT_EQ(TestConsoleRowText(21).substr(4, 28), "Moznosti: 1. Zadani promenne");
}

TEST(InputDialog, ASecondVisitShowsEmptyFieldsAndKeepsTheValues) {
    ASSERT_TRUE(RunSession({"1", "1", "1", "2", "1", "12", "6", "2", "1"}).waiting);
    EXPECT_EQ(VariableTable.value[1], 2.0);
    EXPECT_EQ(VariableTable.value[12], 6.0);
    EXPECT_TRUE(VariableTable.assigned[1]);
    EXPECT_TRUE(VariableTable.assigned[12]);
    ExpectScreen(DialogScreen());
}

TEST(InputDialog, TheEndOfInputLeavesTheDialogAndEndsTheProgram) {
    struct Case {
        std::vector<std::string> lines;
    };
    // At the dialog's menu, at the variable number and at the value.
    const Case cases[] = {{{"1"}}, {{"1", "1"}}, {{"1", "1", "5"}}, {{"1", "0", "0"}}};
    for (const Case& row : cases) {
        SessionEnd end = RunSession(row.lines, ScriptEnd::EndOfInput);
        SCOPED_TRACE(row.lines.size());
        EXPECT_TRUE(end.exited);
        EXPECT_EQ(end.status, 0);
        // The end of the input stores no value.
        for (int k = 1; k <= kVariableCount; ++k)
            EXPECT_FALSE(VariableTable.assigned[k]);
    }
}

}  // namespace

}  // namespace prunik::dialogue
