// The Export dialog: converts one recording into another format and sample
// rate. It shows the source's properties, proposes a target name beside the
// source, lets the user pick the target format and file, checks the target
// and runs the conversion on an ExportWorker with a progress bar and
// cancel. UI thread only; the worker reaches the dialog by posted messages.
#pragma once

#include "app/settings/QualityPreset.h"
#include "audio/engine/ExportWorker.h"
#include "foundation/Dialog.h"

class CodecRegistry;
class Decoder;
class Stream;

// DoModal's results besides IDOK/IDCANCEL (nothing converted): the target
// was written and the caller refreshes its file list; or the conversion
// failed, its message was shown and no target is left.
constexpr int kExportConverted = 13028;
constexpr int kExportFailed = IDABORT;

class ExportDialog : public Dialog {
 public:
  // registry: borrowed (a reference is taken); null means the engine's.
  ExportDialog(HWND parent, CodecRegistry* registry = nullptr);
  ~ExportDialog() override;

  // The recording to export. With a decoder (the player's, already open on
  // the file) that gives the source's length the dialog borrows it; the
  // caller keeps it alive until the dialog is gone. Otherwise the dialog
  // opens the file itself and owns what it opened; when that fails the
  // reason is on the error stack and the dialog shows it instead of opening.
  void SetSource(const WCHAR* path, Decoder* decoder);
  // SetSource, then DoModal.
  int Run(const WCHAR* path, Decoder* decoder = nullptr);
  // A target format chosen beforehand, as the change-format dialog would
  // give it; bitRateKbps 0 means unknown (no size estimate).
  void SetTargetFormat(const QualityPreset& preset, DWORD bitRateKbps);
  BOOL HasSource() const { return m_decoder != nullptr; }
  BOOL IsConverting() const { return m_worker.IsStarted(); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void UpdateMenu(HMENU menu) override;
  void OnDestroy() override;
  void Layout() override;
  // Every way of ending the dialog stops a running conversion first.
  BOOL EndDialog(int result) override;

 protected:
  // Lets the user pick the target file in the file manager's Save dialog:
  // path (MAX_PATH characters) holds the proposed path and receives the
  // chosen one; filter is a list of "name\0patterns\0" pairs ended by an
  // empty name. FALSE = nothing chosen.
  virtual BOOL ChooseTargetFile(WCHAR* path, const WCHAR* title, const WCHAR* filter);
  // Lets the user pick the target format, editing *preset in place; FALSE
  // = cancelled. *bitRateKbps receives the format's bit rate.
  virtual BOOL ChooseTargetFormat(QualityPreset* preset, DWORD* bitRateKbps);

 private:
  static BOOL HasLength(Decoder* decoder);
  BOOL OpenSource(const WCHAR* path);
  void ReleaseSource();
  void ShowSourceInfo();
  void ShowTargetInfo();
  void ProposeTarget();
  void UpdateTargetExtension();
  BOOL TargetExtension(WCHAR* out) const;
  void BrowseTarget();
  void ChangeProperties();
  void Save();
  BOOL CheckTarget();
  BOOL AskOverwrite();
  BOOL EnoughFreeSpace() const;
  void StartConversion();
  void StopConversion();
  void OnConversionRunning(WPARAM seconds);
  void OnConversionEnded(WPARAM outcome);
  void ShowConverting(BOOL converting);
  void SetSaveKey(BOOL converting);
  void FocusTarget();
  void ShowError(UINT textId);

  CodecRegistry* m_registry;
  Decoder* m_decoder = nullptr;
  Stream* m_stream = nullptr;
  BOOL m_ownsSource = FALSE;
  QualityPreset m_format = {};
  BOOL m_hasFormat = FALSE;
  WCHAR m_path[MAX_PATH] = {};  // the source's; the target is in the edit
  WCHAR m_target[MAX_PATH] = {};
  DWORD m_bitRate = 0;
  ULONGLONG m_sourceSize = 0;
  ULONGLONG m_estimate = 0;  // bytes; 0 = unknown
  ExportWorker m_worker;
};

// "Exp." before the extension of the path's file name: "\A\Rec01.wav" ->
// "\A\Rec01Exp.wav". A file name without '.' is kept as it is. out holds
// MAX_PATH characters; a result that would not fit keeps the path.
void ProposeExportName(const WCHAR* path, WCHAR* out);
// The file name's extension (from its last '.') replaced by "." + ext, or
// removed for a null ext; blanks around the path are dropped. In place in
// a MAX_PATH buffer; a result that would not fit is cut.
void ReplaceFileExtension(WCHAR* path, const WCHAR* ext);
// The count of the largest decimal unit that is at least 1, truncated:
// "%d GB", "%d MB", "%d kB" or "%d B".
void FormatSizeText(ULONGLONG bytes, WCHAR* out, int outChars);
