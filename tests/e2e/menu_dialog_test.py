"""The real program in a real terminal (tmux, 80 x 25): the main menu, the input
dialog with an entry, leaving it, and the closing read with exit code 0.

    menu_dialog_test.py <command starting the program> [width height]

A larger terminal must show the same screens in its first 80 columns and 25
rows, and no text anywhere else."""

import sys

from tmux_screen import Screen, Terminal, compare


def main_menu():
    return (Screen()
            .put(20, 5, "P R O G R A M    P R U N I K")
            .put(5, 7, "P r o g r a m   n a l e z a   p r u n i k")
            .put(5, 9, "g e o i d u,  k u z e l e    a   r o t a c n i h o    e l i p s o i d u.")
            .put(5, 15, "Program se ovlada volbou z nabidnutych moznosti - napiseme jeji cislo")
            .put(5, 16, "a odesleme klavesou ENTER.")
            .put(5, 17, "Moznosti: 1. Zadani vstupnich hodnot.")
            .put(15, 18, "2. Vypocet.")
            .put(15, 19, "3. Konec.")
            .put(44, 20, "Zvolena moznost:"))


def dialog():
    screen = (Screen()
              .put(13, 3, "Z A D A N I    V S T U P N I C H    H O D N O T.")
              .put(4, 5, "Hodnoty zadavejte v libovolnem poradi. Nejdrive napiste poradove cislo")
              .put(4, 6, "promenne a odeslete klavesou ENTER,pak vepiste a odeslete jeji hodnotu.")
              .put(4, 7, "Pritom se zadavaji souradnice F1[i] a F2[i] ohnisek F1,F2, elipsoidu,")
              .put(4, 8, 'i=1,2,3, velikost "a" jeho hlavni poloosy, souradnice u1,u2,u3 vektoru')
              .put(4, 9, 'osy kuzele,odchylka fi jeho povrsek a osy a poloosy geoidu "ag" a "bg".')
              .put(26, 11, "S e z n a m   p r o m e n n y c h."))
    labels = [" 1. F1[1]", " 2. F1[2]", " 3. F1[3]", " 4. F2[1]", " 5. F2[2]", " 6. F2[3]",
              " 7. a", " 8. u1", " 9. u2", "10. u3", "11. fi", "12. ag", "13. bg"]
    for k, label in enumerate(labels, start=1):
        screen.put(5 if k <= 7 else 42, k + 12 if k <= 7 else k + 5, label)
    return screen


def with_menu(screen):
    return (screen.put(5, 21, "Moznosti: 1. Zadani promenne")
            .put(1, 22, "              2. Konec zadavani                 Zvolena moznost:"))


def check(terminal, expected, what):
    problems = compare(terminal, expected)
    if problems:
        print("%s differs:\n%s" % (what, "\n".join(problems)))
        return False
    return True


def run(program, width=80, height=25):
    terminal = Terminal(program, width, height)
    try:
        ok = True
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:")
        ok &= check(terminal, main_menu(), "main menu")

        terminal.type_line("1")
        terminal.wait_for_cursor(65, 22, "S e z n a m")
        ok &= check(terminal, with_menu(dialog()), "input dialog")

        terminal.type_line("1")
        terminal.wait_for_cursor(29, 21, "Cislo promenne:")
        terminal.type_line("7")
        terminal.wait_for_cursor(15, 19, "Hodnota promenne")
        terminal.type_line("2.5")
        terminal.wait_for_cursor(65, 22, "Moznosti: 1.")
        expected = dialog().put(5, 21, "         Cislo promenne:7")
        expected.put(5, 21, "      Hodnota promenne      ").put(15, 19, "2.5")
        ok &= check(terminal, with_menu(expected), "input dialog after an entry")

        terminal.type_line("2")
        terminal.wait_for_cursor(60, 20, "Zvolena moznost:")
        ok &= check(terminal, main_menu(), "main menu again")

        terminal.type_line("3")
        terminal.wait_for_cursor(1, 21)
        ok &= terminal.finish("0")
        return ok
    finally:
        terminal.close()


if __name__ == "__main__":
    sys.exit(0 if run(sys.argv[1], *map(int, sys.argv[2:4])) else 1)
