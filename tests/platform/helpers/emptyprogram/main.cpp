// emptyprogram: a device program that does nothing, built as every program
// is; bench/startup.sh times its start against a plain C program's.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPWSTR, int) { return 0; }
