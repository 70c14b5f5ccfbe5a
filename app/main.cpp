#include <cstdio>

// Start-up is not built yet: the program folder exists, the program says so instead of pretending.
int main() {
    std::fputs("Pellavine: the start-up sequence and the main window are not built yet; "
               "this program folder holds only the platform library.\n",
               stderr);
    return 2;
}
