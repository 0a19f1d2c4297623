// Converts one recording into another format on a thread of its own:
// decoder -> "Resample Audio Filter" -> encoder -> buffered file writer.
// The export dialog starts it and hears from it only through posted
// messages, so the worker never touches a window; the dialog cancels it
// through an atomic flag and waits for it to finish, so the encoder, the
// filter and the writer are always released by the worker itself.
//
// The conversion is written into a hidden file beside the target (its name
// + kPartialFileSuffix), which replaces the target only when it is
// complete: a failed or cancelled export leaves an existing target as it
// was and deletes its partial file. TheLeftoverFiles lists the partial file
// while it exists, so that one a pulled storage card or the program's end
// left behind is removed later.
#pragma once

#include <windows.h>

#include <atomic>

#include "audio/codecs/FormatBlock.h"

class CodecRegistry;
class Decoder;
class Stream;

// Posted to ExportJob::notify with lParam = the run's number (RunNumber),
// so that a message still queued from a cancelled run can be told apart.
// None of them is posted after a cancel.
// The worker has opened everything and converts: wParam = the source's
// length in whole seconds (at least 1), the range of a progress bar.
constexpr UINT kExportRunningMessage = WM_USER + 2;
// wParam = seconds of the source converted so far; posted when it changes.
constexpr UINT kExportProgressMessage = WM_USER + 3;
// The worker has ended by itself: wParam = ExportOutcome. The thread may
// still be finishing: Join it before reading anything else.
constexpr UINT kExportEndedMessage = WM_USER + 1;

enum class ExportOutcome : int {
  Converted = 0,  // the target is complete and visible
  Failed = 1,     // a message is on the error stack; the target is as it was
  Cancelled = 2,  // the target is as it was
};

// What to convert. Texts are copied by Start.
struct ExportJob {
  // Borrowed; used by the worker thread alone from Start to Join. Its
  // MediaInfo gives the source's PCM format and length.
  Decoder* decoder;
  // Borrowed; a reference is held while the worker runs.
  CodecRegistry* registry;
  // The file the decoder reads, or null when unknown: it must still be
  // there when the conversion ends, and the target may not be it.
  const WCHAR* sourcePath;
  const WCHAR* targetPath;  // a full device path; its folders are made
  // Borrowed, may be null: the stream the decoder reads. A decoder that
  // gives no length cannot tell the end of its source from a failed read;
  // its stream, read short of its size, can.
  Stream* source;
  const WCHAR* encoderName;
  FormatBlock format;  // the target's PCM format and quality level
  HWND notify;         // receives the messages above; may be null
};

class ExportWorker {
 public:
  // The buffer the decoder fills at a time, and the writer's block.
  static constexpr DWORD kBlockBytes = 32768;

  ExportWorker() = default;
  // Cancels and joins a worker that still runs.
  ~ExportWorker();
  ExportWorker(const ExportWorker&) = delete;
  ExportWorker& operator=(const ExportWorker&) = delete;

  // Starts the worker; FALSE when one runs already, the job lacks a
  // decoder, registry, target or encoder name, or no thread could start
  // (the job then never ran).
  [[nodiscard]] BOOL Start(const ExportJob& job);
  // Asks a running worker to stop after the buffer at hand and waits until
  // it has cleaned up. Messages sent to the calling thread are served
  // meanwhile, so a worker waiting for the caller's thread cannot hang it.
  void Cancel();
  // Waits for the worker to end by itself (after kExportEndedMessage) and
  // forgets the thread; nothing when none was started.
  void Join();
  BOOL IsStarted() const { return m_thread != nullptr; }
  // Counts the runs started; the messages of the current one carry it.
  DWORD RunNumber() const { return m_run; }
  // The last conversion's outcome; valid after Join or Cancel.
  ExportOutcome Outcome() const { return m_outcome.load(); }

  // The conversion itself, on the calling thread: what the worker thread
  // runs. Failed for a job Start would refuse.
  ExportOutcome Convert(const ExportJob& job);

 private:
  struct Pipeline;

  static DWORD WINAPI ThreadMain(LPVOID parameter);
  BOOL CopyJob(const ExportJob& job);
  ExportOutcome ConvertCopiedJob();
  BOOL OpenPipeline(Pipeline* pipeline);
  BOOL CreateTarget(Pipeline* pipeline);
  BOOL OpenResampler(Pipeline* pipeline, const WAVEFORMATEX& sourceFormat);
  BOOL Pump(Pipeline* pipeline, BOOL* cancelled);
  BOOL ClosePipeline(Pipeline* pipeline, BOOL succeeded);
  BOOL ReplaceTarget();
  void ReleasePartial(const Pipeline& pipeline, BOOL converted);
  BOOL SourceReadWhole() const;
  BOOL SourceStreamReadWhole() const;
  BOOL StorageStillThere() const;
  void Post(UINT message, WPARAM wParam) const;

  ExportJob m_job = {};
  WCHAR m_source[MAX_PATH] = {};
  WCHAR m_target[MAX_PATH] = {};
  WCHAR m_partial[MAX_PATH] = {};  // the hidden file the conversion is written to
  WCHAR m_encoder[MAX_PATH] = {};
  HANDLE m_thread = nullptr;
  DWORD m_run = 0;
  std::atomic<bool> m_cancel{false};
  std::atomic<ExportOutcome> m_outcome{ExportOutcome::Failed};
};

// The two device paths name one file: equal without case, with either
// separator, repeated and trailing separators ignored.
BOOL IsSameDevicePath(const WCHAR* first, const WCHAR* second);
