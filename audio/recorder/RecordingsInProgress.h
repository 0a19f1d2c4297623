// The recordings being made, wherever they are made: the recorder lists a
// recording's file once it has created it and takes it off the list once
// the file is settled (made visible, or deleted). A crash, a power cut or
// a pulled card thus leaves exactly the unsettled ones listed, also those
// in folders nobody would search (a folder or a full path given on the
// command line or by a scheduled event, date folders at any depth).
//
// The list is a registry key (HKLM "\Software\Tarvo\Recordings"), one
// value per recording, named by its path and holding the identity of the
// file the recorder made there (foundation/FileIdentity): shared by every
// process of the device, and each change its own transaction. Only a file
// that is still that very file is ever mended, shown or removed.
#pragma once

#include <windows.h>

#include "foundation/FileIdentity.h"

// The list's key, under HKEY_LOCAL_MACHINE.
extern const WCHAR kRecordingsInProgressKey[];

// Lists the file the caller has just made at path, with its identity;
// FALSE when its identity cannot be read or the registry would not take
// it. The recording goes on either way: it is then not recovered after a
// crash.
[[nodiscard]] BOOL ListRecording(const WCHAR* path);
// The same with the identity the caller read from its handle: the file
// may not hold path's name yet. FALSE when the registry would not take it.
[[nodiscard]] BOOL ListRecordingAs(const WCHAR* path, const FileIdentity& identity);
// Takes path off the list (nothing when it is not listed).
BOOL UnlistRecording(const WCHAR* path);
// Takes path off the list only while the listing still names identity's
// file: one that another process made for the same path since stays.
BOOL UnlistRecordingOf(const WCHAR* path, const FileIdentity& identity);

// Settles every listed recording (audio/recorder/RecordingRepair) that
// lies in folder (null: all) and is not skipPath (the one being made).
// Taken off the list: those settled, those whose file is gone while its
// top folder is there, and those already shown (settled before a crash
// took the listing off). Taken off and their file left as it is: a
// listing without an identity, one whose path names another file now, and
// one whose file is read-only or a system file. Left listed: those out of
// reach (their card is out, their file in use). Returns how many
// recordings were recovered.
int SettleListedRecordings(const WCHAR* folder, const WCHAR* skipPath);
