// The one list of audio components the system can create: the built-in
// filters and every component a plug-in library registers under
// HKLM "\Software\Tarvo\Formats". Decoders are created by file extension,
// encoders and filters by name; a plug-in library is loaded only when one of
// its components is first needed and stays loaded until the registry goes.
//
// Shared by the UI, the player, the recorder and the export worker: one lock
// serialises every operation, factory calls and library loading included.
// Rows move when a library load appends new ones, so no look-up hands out a
// pointer into them: callers get a copy (CodecInfo) filled under the lock.
#pragma once

#include <windows.h>

#include "audio/filters/AudioFilter.h"
#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/Decoder.h"
#include "audio/codecs/Encoder.h"
#include "audio/codecs/MediaInfo.h"
#include "foundation/RecordArray.h"

// The registry's row for one component, as factories receive it. Strings are
// owned by the registry.
struct CodecEntry {
  WCHAR* name;
  WCHAR* extensions;  // double-NUL list without dots; null for most filters
  DWORD type;         // kCodecType...
  DWORD iconId;       // 0 = none
  CodecFactoryFn factory;  // null until the component's library is bound
  int moduleIndex;         // row of the library list; -1 = built in
};

// One plug-in library.
struct CodecModule {
  WCHAR* path;     // the registration's "Dll" value
  HMODULE module;  // null until loaded
};

// What a look-up tells about a row: a copy, valid after the lock is gone.
constexpr int kCodecNameChars = MAX_PATH;
constexpr int kCodecExtensionChars = MAX_PATH + 2;
struct CodecInfo {
  WCHAR name[kCodecNameChars];
  // Double-NUL list; a list longer than the buffer is cut after its last
  // whole extension.
  WCHAR extensions[kCodecExtensionChars];
  DWORD type;
  DWORD iconId;
  int moduleIndex;
  BOOL hasFactory;  // the component can be created without loading anything
};

class CodecRegistry {
 public:
  // Reads the registration key (when keyPath is given) and then merges the
  // built-in table (when builtin is given); TRUE when either step succeeded.
  virtual BOOL Load(const WCHAR* keyPath, GetFormatsFn builtin);
  // By name when name is given (exact), else by the extension of path.
  virtual BOOL CreateDecoder(Decoder** out, const WCHAR* path, const WCHAR* name);
  virtual BOOL CreateEncoder(Encoder** out, const WCHAR* path, const WCHAR* name);
  virtual BOOL CreateFilter(AudioFilter** out, const WCHAR* name);
  virtual int GetCount();
  // FALSE (and *out zeroed) when index is outside 0 .. count-1.
  virtual BOOL GetEntry(CodecInfo* out, int index);
  // The first row of any type with exactly that name. out and index may be
  // null; when absent *index is -1 and *out is zeroed.
  virtual BOOL FindByName(const WCHAR* name, CodecInfo* out, int* index);
  // The first row of the type whose extension list holds ext (any case).
  virtual BOOL FindByExtension(const WCHAR* ext, DWORD type, CodecInfo* out, int* index);
  // The small icon of a file type: from the program's own module when it has
  // the icon id, else from the component's library. modulePathOut holds
  // MAX_PATH characters.
  virtual HICON LoadIcon(const WCHAR* ext, WCHAR* modulePathOut, DWORD* iconIdOut);
  // Opens the file with a decoder chosen by its extension and fills out.
  virtual BOOL ReadMediaInfo(const WCHAR* path, MediaInfo* out);
  virtual LONG AddRef();
  virtual LONG Release();

 protected:
  virtual ~CodecRegistry();

 private:
  friend CodecRegistry* CreateCodecRegistry();
  CodecRegistry();

  BOOL ReadRegistrations(const WCHAR* keyPath);
  BOOL ReadRegistration(const WCHAR* keyPath, const WCHAR* subKey, BOOL* allocated);
  int FindOrAddModule(const WCHAR* path);
  BOOL AppendRow(const WCHAR* name, const WCHAR* extensions, DWORD type, DWORD iconId, int moduleIndex);
  BOOL Merge(GetFormatsFn getFormats, int moduleIndex);
  BOOL FillRow(int row, const CodecDescriptor& descriptor, int moduleIndex);
  BOOL BindModule(int moduleIndex);
  BOOL EnsureBound(int row);
  int FindRowByName(const WCHAR* name, DWORD type) const;
  int FindRowByExtension(const WCHAR* ext, DWORD type) const;
  // ext need not end after length characters.
  int FindRowByExtension(const WCHAR* ext, size_t length, DWORD type) const;
  // By the extension of a path or address (see ExtensionOf).
  int FindRowByPath(const WCHAR* path, DWORD type) const;
  BOOL CreateCodec(void** out, const WCHAR* path, const WCHAR* name, DWORD type);
  void CopyRow(int row, CodecInfo* out) const;
  // What a finder answers for row (-1: none found): the row's index, a copy
  // of it (an empty one for none), and whether there was one. Under m_lock.
  BOOL AnswerRow(int row, CodecInfo* out, int* index) const;

  volatile LONG m_refCount;
  CRITICAL_SECTION m_lock;
  RecordArray<CodecEntry> m_entries;
  RecordArray<CodecModule> m_modules;
};

// A new, empty registry with one reference; null when out of memory.
CodecRegistry* CreateCodecRegistry();

// "\Software\Tarvo\Formats".
const WCHAR* GetFormatsKeyPath();
