// The program's entry point: the application object does all of it.
#include <windows.h>

#include "app/system/Application.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  return TheApplication.Run(instance, commandLine);
}
