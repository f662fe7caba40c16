// Prunik: the points where a prolate spheroid, a cone with its apex at one of
// the spheroid's foci, and the geoid meet, computed at a text console.
#include "console/ConsoleCrt.h"
#include "dialogue/MainMenu.h"

int main() {
    InitConsole();
    RunProgram();
}
