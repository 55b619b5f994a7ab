// Holds a file open as another program would (an editor, an emulator):
// opened for reading, shared for reading only ("read") or for reading and
// writing ("write"), never for deleting. Writes holding.txt once the file
// is open, and lets it go when release.txt appears (or after a minute).
// Run by windows_console_test.cc.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const DWORD sharing = std::strcmp(argv[2], "write") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
  const HANDLE held = CreateFileA(argv[1], GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  if (std::FILE* told = std::fopen("holding.txt", "w")) std::fclose(told);
  for (int waited = 0; waited < 1200 && GetFileAttributesA("release.txt") == INVALID_FILE_ATTRIBUTES; ++waited) {
    Sleep(50);
  }
  CloseHandle(held);
  return 0;
}
