// The file-encryption library "TCrypting.dll" beside the program, which the
// Encrypt and Decrypt commands use when it is there. The library is loaded
// for one command (from the operation set-up to its end) and reached only
// through its eight functions; how it encrypts, names the files and asks
// for the password is its own. A device without it offers neither command.
#pragma once

#include <windows.h>

class CommandState;
class FileOp;

// Result codes of the library's file functions that the program acts on;
// any other code is a failure described by the library's own text.
constexpr DWORD kCryptDone = 0;
constexpr DWORD kCryptNotEncrypted = 1;      // decrypting a file that is not encrypted: skipped
constexpr DWORD kCryptEncryptedBefore = 2;   // encrypting a file that is encrypted: skipped
constexpr DWORD kCryptSourceKept = 7;        // done, but the source could not be deleted
constexpr DWORD kCryptCancelled = 12000;     // the user cancelled

// "TCrypting.dll" exists in the program's folder (the path is built once).
BOOL CryptingAvailable();
// The encryption step of the set-up: loads the library and asks for the
// password. 1 ready (the library is the state's encryption context); 0
// refused: the library is missing or incomplete (after the box "The
// encryption module is missing.") or the user gave no password.
int BeginEncryption(CommandState& state, HWND owner, BOOL encrypt);
// Encrypts or decrypts one file of the walk, counting it as done or
// skipped; 1 go on, 0 stop (a failure shown, or the user cancelled).
int CryptOne(FileOp& operation, const WCHAR* path, BOOL encrypt);
// When files were skipped: the box that tells how many were done and how
// many skipped. Call before EndEncryption.
void ShowEncryptionSummary(const CommandState& state);
// The end of an encryption command: the library goes.
void EndEncryption(CommandState& state);
