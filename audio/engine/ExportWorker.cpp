#include "audio/engine/ExportWorker.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "audio/codecs/CodecRegistry.h"
#include "audio/codecs/Decoder.h"
#include "audio/codecs/Encoder.h"
#include "audio/filters/ResampleFilter.h"
#include "audio/streams/StreamFactory.h"
#include "foundation/ErrorStack.h"
#include "foundation/LeftoverFiles.h"
#include "resources/resource.h"

namespace {

constexpr WCHAR kResampleFilterName[] = u"Resample Audio Filter";
// The slowest and best of the resampler's qualities: an export need not
// keep up with real time.
constexpr UINT_PTR kExportQuality = 2;
// A decoder that stops this much before the length it announced read a
// source that was cut short or became unreadable, not one whose length was
// a rounded estimate: half a second, or 2 % of long sources.
constexpr DWORD kShortfallMinMs = 500;
constexpr DWORD kShortfallFraction = 50;

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// p itself, or for a separator the last of a run of them; a trailing
// separator reads as the end.
const WCHAR* NextPathChar(const WCHAR* p) {
  if (!IsSeparator(*p))
    return p;
  while (IsSeparator(p[1]))
    ++p;
  return p[1] ? p : p + 1;
}

bool Exists(const WCHAR* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Makes every missing folder of the path's folder part.
BOOL MakeFolders(const WCHAR* path) {
  WCHAR prefix[MAX_PATH];
  const size_t length = wcslen(path);
  for (size_t end = 1; end < length; ++end) {
    if (path[end] != u'\\')
      continue;
    std::memcpy(prefix, path, end * sizeof(WCHAR));
    prefix[end] = 0;
    if (!Exists(prefix) && !CreateDirectoryW(prefix, nullptr)) {
      TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_DIRECTORY, u"%s (%d)", prefix,
                                  static_cast<int>(GetLastError()));
      return FALSE;
    }
  }
  return TRUE;
}

bool SamePcm(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  return a.nSamplesPerSec == b.nSamplesPerSec && a.nChannels == b.nChannels && a.wBitsPerSample == b.wBitsPerSample;
}

}  // namespace

BOOL IsSameDevicePath(const WCHAR* first, const WCHAR* second) {
  if (!first || !second)
    return FALSE;
  const WCHAR* a = NextPathChar(first);
  const WCHAR* b = NextPathChar(second);
  while (*a && *b) {
    const bool separators = IsSeparator(*a) && IsSeparator(*b);
    if (!separators && towupper(*a) != towupper(*b))
      return FALSE;
    a = NextPathChar(a + 1);
    b = NextPathChar(b + 1);
  }
  return *a == 0 && *b == 0;
}

// What the conversion holds; everything is released by ClosePipeline.
struct ExportWorker::Pipeline {
  HANDLE file = INVALID_HANDLE_VALUE;  // until the writer takes it over
  Stream* writer = nullptr;
  Encoder* encoder = nullptr;
  AudioFilter* resampler = nullptr;
  BYTE* buffer = nullptr;
  DWORD bufferSize = 0;
  BOOL claimed = FALSE;        // the partial file is listed in TheLeftoverFiles
  BOOL created = FALSE;        // the partial file was made by us
  BOOL encoderOpened = FALSE;
};

ExportWorker::~ExportWorker() { Cancel(); }

BOOL ExportWorker::CopyJob(const ExportJob& job) {
  if (!job.decoder || !job.registry || !job.targetPath || !job.encoderName || wcslen(job.targetPath) >= MAX_PATH ||
      wcslen(job.encoderName) >= MAX_PATH || (job.sourcePath && wcslen(job.sourcePath) >= MAX_PATH))
    return FALSE;
  m_job = job;
  wcscpy(m_target, job.targetPath);
  m_partial[0] = 0;
  if (wcslen(m_target) + wcslen(kPartialFileSuffix) < MAX_PATH) {
    wcscpy(m_partial, m_target);
    wcscat(m_partial, kPartialFileSuffix);
  }
  wcscpy(m_encoder, job.encoderName);
  if (job.sourcePath)
    wcscpy(m_source, job.sourcePath);
  else
    m_source[0] = 0;
  m_job.sourcePath = m_source[0] ? m_source : nullptr;
  m_job.targetPath = m_target;
  m_job.encoderName = m_encoder;
  return TRUE;
}

BOOL ExportWorker::Start(const ExportJob& job) {
  if (m_thread || !CopyJob(job))
    return FALSE;
  m_cancel.store(false);
  m_outcome.store(ExportOutcome::Failed);
  ++m_run;
  m_job.registry->AddRef();
  DWORD threadId = 0;
  m_thread = CreateThread(nullptr, 0, ThreadMain, this, 0, &threadId);
  if (!m_thread) {
    m_job.registry->Release();
    return FALSE;
  }
  return TRUE;
}

void ExportWorker::Cancel() {
  m_cancel.store(true);
  Join();
}

void ExportWorker::Join() {
  if (!m_thread)
    return;
  // Serving sent messages keeps a worker whose decoder is the player's
  // proxy from hanging us when the player's thread waits for this one.
  while (MsgWaitForMultipleObjects(1, &m_thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  }
  CloseHandle(m_thread);
  m_thread = nullptr;
  m_job.registry->Release();
}

DWORD WINAPI ExportWorker::ThreadMain(LPVOID parameter) {
  ExportWorker* worker = static_cast<ExportWorker*>(parameter);
  const ExportOutcome outcome = worker->ConvertCopiedJob();
  worker->m_outcome.store(outcome);
  if (outcome != ExportOutcome::Cancelled)
    worker->Post(kExportEndedMessage, static_cast<WPARAM>(outcome));
  return 0;
}

void ExportWorker::Post(UINT message, WPARAM wParam) const {
  if (m_job.notify)
    PostMessageW(m_job.notify, message, wParam, static_cast<LPARAM>(m_run));
}

ExportOutcome ExportWorker::Convert(const ExportJob& job) {
  if (m_thread || !CopyJob(job))
    return ExportOutcome::Failed;
  m_cancel.store(false);
  return ConvertCopiedJob();
}

ExportOutcome ExportWorker::ConvertCopiedJob() {
  Pipeline pipeline;
  BOOL cancelled = FALSE;
  BOOL converted = OpenPipeline(&pipeline) && Pump(&pipeline, &cancelled);
  converted = ClosePipeline(&pipeline, converted && !cancelled);
  if (cancelled)
    return ExportOutcome::Cancelled;
  return converted ? ExportOutcome::Converted : ExportOutcome::Failed;
}

BOOL ExportWorker::OpenPipeline(Pipeline* pipeline) {
  // The caller checks this too; here it guards the replacement at the end.
  if (IsSameDevicePath(m_job.sourcePath, m_target) || IsSameDevicePath(m_job.sourcePath, m_partial)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_EXPORT_TARGET_IS_SOURCE, u"%s", m_target);
    return FALSE;
  }
  if (!CreateTarget(pipeline))
    return FALSE;
  if (!m_job.registry->CreateEncoder(&pipeline->encoder, nullptr, m_encoder) || !pipeline->encoder) {
    pipeline->encoder = nullptr;
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_ENCODER, u"%s", m_encoder);
    return FALSE;
  }
  MediaInfo* info = nullptr;
  m_job.decoder->GetInfo(&info);
  if (!info || !OpenResampler(pipeline, info->format))
    return FALSE;
  if (!pipeline->encoder->Open(pipeline->writer, &m_job.format)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_OPEN_ENCODER, u"%s", m_encoder);
    return FALSE;
  }
  pipeline->encoderOpened = TRUE;

  // Room for what a block becomes; a nonsense answer leaves the block size,
  // and the resampler then refuses the first buffer.
  const UINT_PTR needed = pipeline->resampler->Control(kFilterOutputBytes, kBlockBytes, 0);
  pipeline->bufferSize = needed > kBlockBytes && needed < 0x7FFFFFFF ? static_cast<DWORD>(needed) : kBlockBytes;
  pipeline->buffer = new (std::nothrow) BYTE[pipeline->bufferSize];
  if (!pipeline->buffer) {
    TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_INIT_DSP_FILTER);
    return FALSE;
  }
  const DWORD seconds = info->durationMs / 1000;
  Post(kExportRunningMessage, seconds ? seconds : 1);
  return TRUE;
}

// The target's folders, then the partial file beside the target under a
// buffered writer. An existing target stays as it is until the conversion
// is complete. The partial file is listed before it is made, so that the
// next start removes it if this run never gets to.
BOOL ExportWorker::CreateTarget(Pipeline* pipeline) {
  if (!MakeFolders(m_target))
    return FALSE;
  BOOL listedBefore = FALSE;
  if (!m_partial[0] || !TheLeftoverFiles.Claim(m_partial, &listedBefore)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_FILE, u"%s", m_target);
    return FALSE;
  }
  pipeline->claimed = TRUE;
  // What an earlier export left there and could not remove went with the
  // claim, if it was still that export's file. Anything else at the name
  // belongs to someone else and stays: the export then fails.
  // Hidden until complete, so that nobody takes a half-written file for a
  // recording.
  pipeline->file = CreateFileW(m_partial, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN,
                               nullptr);
  if (pipeline->file == INVALID_HANDLE_VALUE) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_FILE, u"%s (%d)", m_partial,
                                static_cast<int>(GetLastError()));
    return FALSE;
  }
  pipeline->created = TRUE;
  // Held open without delete sharing, so the path names this file.
  (void)TheLeftoverFiles.Made(m_partial);
  if (OpenWriterOnHandle(&pipeline->writer, pipeline->file, kBlockBytes, 0, nullptr) != 0) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_FILE, u"%s", m_target);
    return FALSE;
  }
  pipeline->file = INVALID_HANDLE_VALUE;  // the writer's now
  return TRUE;
}

BOOL ExportWorker::OpenResampler(Pipeline* pipeline, const WAVEFORMATEX& sourceFormat) {
  if (!m_job.registry->CreateFilter(&pipeline->resampler, kResampleFilterName) || !pipeline->resampler ||
      !pipeline->resampler->Open(&sourceFormat)) {
    TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_INIT_DSP_FILTER);
    return FALSE;
  }
  pipeline->resampler->Control(kResampleSetQuality, kExportQuality, 0);
  pipeline->resampler->Control(kResampleSetOutFormat, reinterpret_cast<UINT_PTR>(&m_job.format.format), 0);
  // The filter keeps its format when it cannot take the one asked for; the
  // encoder would then be fed PCM of another format than it opened with.
  WAVEFORMATEX out = {};
  pipeline->resampler->GetOutFormat(&out);
  if (!SamePcm(out, m_job.format.format)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_INIT_DSP_FILTER, u"%u Hz %u ch %u bits",
                                m_job.format.format.nSamplesPerSec, m_job.format.format.nChannels,
                                m_job.format.format.wBitsPerSample);
    return FALSE;
  }
  return TRUE;
}

BOOL ExportWorker::Pump(Pipeline* pipeline, BOOL* cancelled) {
  Decoder* decoder = m_job.decoder;
  // The conversion always starts at the source's beginning, wherever the
  // player left the decoder.
  if (decoder->Seek(0, kPositionMilliseconds) < 0 && decoder->GetPosition(kPositionMilliseconds) != 0) {
    TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_OPEN_DECODER);
    return FALSE;
  }
  DWORD shownSeconds = 0;
  for (;;) {
    AudioBuffer buffer = {pipeline->buffer, kBlockBytes, 0};
    if (m_cancel.load() || !decoder->Read(&buffer))
      break;
    buffer.capacity = pipeline->bufferSize;
    if (!pipeline->resampler->Process(&buffer)) {
      TheErrorStack->PushCode(__FILE__, __LINE__, IDS_ERR_RECORD_FILTERING);
      return FALSE;
    }
    if (m_cancel.load())
      break;
    // An empty buffer would tell some encoders that the stream ends.
    if (buffer.length && !pipeline->encoder->Encode(&buffer)) {
      TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_ENCODE, u"%s", m_target);
      return FALSE;
    }
    if (!StorageStillThere())
      return FALSE;
    const DWORD seconds = decoder->GetPosition(kPositionMilliseconds) / 1000;
    if (seconds != shownSeconds) {
      shownSeconds = seconds;
      Post(kExportProgressMessage, seconds);
    }
  }
  if (m_cancel.load()) {
    *cancelled = TRUE;
    return FALSE;
  }
  if (!SourceReadWhole()) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_EXPORT_SOURCE, u"%s", m_source);
    return FALSE;
  }
  return StorageStillThere();
}

// A decoder's Read ends the same way at the end of the source and on a
// read error, so the position tells them apart: the decoder's against the
// length it gave, or, from a decoder that gave none, its stream's against
// the stream's size.
BOOL ExportWorker::SourceReadWhole() const {
  MediaInfo* info = nullptr;
  m_job.decoder->GetInfo(&info);
  const DWORD length = info ? info->durationMs : 0;
  if (length == 0)
    return SourceStreamReadWhole();
  const DWORD tolerance = length / kShortfallFraction > kShortfallMinMs ? length / kShortfallFraction : kShortfallMinMs;
  const DWORD position = m_job.decoder->GetPosition(kPositionMilliseconds);
  return length <= tolerance || position >= length - tolerance;
}

// Without a stream, or with one whose size is unknown, there is nothing to
// go by.
BOOL ExportWorker::SourceStreamReadWhole() const {
  Stream* source = m_job.source;
  const DWORD size = source ? source->GetSize() : kUnknownStreamSize;
  return size == kUnknownStreamSize || source->Tell() >= size;
}

// A storage card pulled in the middle fails every later call on the files
// opened on it, but the writer still holds up to a block, the decoder may
// have read ahead, and a failed read ends a decoder as the end of its
// source does: the paths tell at once that a card went, and which.
BOOL ExportWorker::StorageStillThere() const {
  if (m_job.sourcePath && !Exists(m_job.sourcePath)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_EXPORT_SOURCE, u"%s", m_source);
    return FALSE;
  }
  if (!Exists(m_partial)) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_FILE, u"%s", m_target);
    return FALSE;
  }
  return TRUE;
}

// The complete conversion is made visible, then takes the target's place
// in one step: a crash between the two leaves the old target and a
// complete file beside it, never a hidden file in the target's place.
BOOL ExportWorker::ReplaceTarget() {
  const BOOL replaced = SetFileAttributesW(m_partial, FILE_ATTRIBUTE_NORMAL) &&
                        (Exists(m_target) ? DeleteAndRenameFile(m_target, m_partial) : MoveFileW(m_partial, m_target));
  if (!replaced)
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_CREATE_FILE, u"%s (%d)", m_target,
                                static_cast<int>(GetLastError()));
  return replaced;
}

// The partial file of a failed run is deleted; one that cannot be (its
// storage card was pulled) stays listed and goes when the card comes back.
void ExportWorker::ReleasePartial(const Pipeline& pipeline, BOOL converted) {
  const BOOL leftBehind = pipeline.created && !converted && !DeleteFileW(m_partial);
  if (pipeline.claimed)
    TheLeftoverFiles.Release(m_partial, leftBehind);
}

// Ends the encoder, closes the file and lets it replace the target only
// when everything reached it; the result says whether the target is
// complete.
BOOL ExportWorker::ClosePipeline(Pipeline* pipeline, BOOL succeeded) {
  delete[] pipeline->buffer;
  if (pipeline->encoderOpened && !pipeline->encoder->Finish() && succeeded) {
    TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_ENCODE, u"%s", m_target);
    succeeded = FALSE;
  }
  if (pipeline->resampler)
    pipeline->resampler->Release();
  if (pipeline->encoder)
    pipeline->encoder->Release();
  if (pipeline->writer) {
    // The writer's Release cannot report its last flush; a seek flushes.
    if (succeeded && pipeline->writer->Seek(0, kSeekFromCurrent) == 0xFFFFFFFFu) {
      TheErrorStack->PushCodeText(__FILE__, __LINE__, IDS_ERR_ENCODE, u"%s", m_target);
      succeeded = FALSE;
    }
    pipeline->writer->Release();
  }
  if (pipeline->file != INVALID_HANDLE_VALUE)
    CloseHandle(pipeline->file);
  succeeded = pipeline->created && succeeded && ReplaceTarget();
  ReleasePartial(*pipeline, succeeded);
  return succeeded;
}
