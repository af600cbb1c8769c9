#include "launcher/launcher.h"

// The narrow command line and the show state are not used: the sequence reads the wide command
// line itself, and the host window always opens maximised.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return runLauncher();
}
