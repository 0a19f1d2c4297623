// The About box with its distributor rows, the text entry and the
// properties of a recording, driven through their messages.

#include <gtest/gtest.h>

#include <string>

#include "app/window/AboutDialog.h"
#include "app/system/Application.h"
#include "app/files/RecordingPropertiesDialog.h"
#include "foundation/TextEntryDialog.h"
#include "audio/codecs/CodecRegistry.h"
#include "foundation/AboutLinks.h"
#include "foundation/Allocator.h"
#include "foundation/ControlClasses.h"
#include "foundation/RegKey.h"
#include "foundation/WebLink.h"
#include "resources/resource.h"
#include "support/DialogDriver.h"
#include "support/TestPlugins.h"

namespace {

using dialog_test::Command;
using dialog_test::TextOf;
using dialog_test::Utf8;
using dialog_test::WhenDialogRuns;

// --- Texts ---------------------------------------------------------------------------------

struct SizeCase {
  // 64 bits wide because the last case, 5000000000000, does not fit in 32.
  ULONGLONG bytes;
  const char* text;
};

// 999 and 1000 sit on either side of the first comma. The cases with zeros check that each group
// after the first keeps its three digits: 1000 must give "1,000", not "1,0".
TEST(RecordingProperties, SizesHaveGroupsOfThousands) {
  const SizeCase cases[] = {{0, "0 bytes"},
                            {999, "999 bytes"},
                            {1000, "1,000 bytes"},
                            {1234567, "1,234,567 bytes"},
                            {1000000000, "1,000,000,000 bytes"},
                            {3000000001ull, "3,000,000,001 bytes"},  // beyond 31 bits
                            {5000000000000ull, "5,000,000,000,000 bytes"}};
  for (const SizeCase& c : cases) {
    WCHAR text[64];
    FormatByteCount(c.bytes, u"bytes", text, 64);
    EXPECT_EQ(Utf8(text), c.text);
  }
}

// Milliseconds are cut off, not rounded, so 59999 stays at 59 seconds. Once a larger unit leads,
// the smaller ones take two digits and are shown even when zero: 60000 gives "1 minutes 00
// seconds". 3725000 is 3600 + 120 + 5 seconds, so all three units appear. The unit names stay
// plural after 1.
TEST(RecordingProperties, LengthsNameTheirUnits) {
  const struct {
    DWORD ms;
    const char* text;
  } cases[] = {{0, "0 seconds"},
               {59999, "59 seconds"},
               {60000, "1 minutes 00 seconds"},
               {125000, "2 minutes 05 seconds"},
               {3725000, "1 hours 02 minutes 05 seconds"}};
  for (const auto& c : cases) {
    WCHAR text[128];
    FormatDuration(c.ms, text, 128);
    EXPECT_EQ(Utf8(text), c.text);
  }
}

// --- Properties ----------------------------------------------------------------------------

struct Shown {
  // Copies of the dialog's texts, so they can be checked after its window is gone.
  std::string name, format, size, length, rate, bits, channels;
};

// Runs the dialog modally for one path and returns what its controls showed. DoModal blocks until
// the dialog ends, so the callback has to be set up first; it reads the controls while the window
// exists and then sends the command that ends the dialog. Without that command the call would not
// return.
Shown RunProperties(const WCHAR* path, CodecRegistry* registry) {
  RecordingPropertiesDialog dialog(nullptr, registry);
  dialog.SetFile(path, nullptr);
  Shown shown;
  WhenDialogRuns([&shown](HWND window) {
    // The initializers follow the order in which Shown declares its fields; all are strings, so a
    // swap would compile and only show up as a failed expectation.
    shown = {TextOf(GetDlgItem(window, IDC_PROPERTIES_NAME)),  TextOf(GetDlgItem(window, IDC_PROPERTIES_FORMAT)),
             TextOf(GetDlgItem(window, IDC_PROPERTIES_SIZE)),  TextOf(GetDlgItem(window, IDC_PROPERTIES_LENGTH)),
             TextOf(GetDlgItem(window, IDC_PROPERTIES_RATE)),  TextOf(GetDlgItem(window, IDC_PROPERTIES_BITS)),
             TextOf(GetDlgItem(window, IDC_PROPERTIES_CHANNELS))};
    Command(window, kDoneCommand);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  return shown;
}

TEST(RecordingProperties, ShowWhatTheDecoderTells) {
  ASSERT_TRUE(CreateAllocator());  // the file streams' blocks
  // The plugin has to be in place before the registry loads, because the "wav" format expected
  // below comes from it.
  ASSERT_FALSE(testing_support::InstallWavPlugin().empty());
  CodecRegistry* registry = CreateCodecRegistry();
  ASSERT_TRUE(registry->Load(GetFormatsKeyPath(), nullptr));
  // 2.5 s of 8000 Hz 16-bit mono.
  std::string file = "RIFF";
  // Appends the four bytes as they lie in memory; RIFF wants little-endian numbers, which is how
  // Windows stores a DWORD.
  auto put = [&file](DWORD value) { file.append(reinterpret_cast<const char*>(&value), 4); };
  // 2.5 s * 8000 samples * 2 bytes each = 40000.
  const DWORD data = 40000;
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 8 + 16 for the format chunk and
  // 8 for the data chunk's header make 36, plus the samples.
  put(36 + data);
  file += "WAVEfmt ";
  put(16);
  // In order: tag, channels, samples per second, bytes per second (8000 * 2), bytes per sample
  // frame, bits per sample and the extra size. The chunk is declared as 16 bytes, so the final
  // cbSize is not written.
  const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
  file.append(reinterpret_cast<const char*>(&format), 16);
  file += "data";
  put(data);
  file.append(data, '\0');
  HANDLE handle = CreateFileW(u"\\Talk.WAV", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(handle, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
  // The handle was opened with share mode 0, so nothing else could open the file until it is
  // closed; this has to come before the dialog runs.
  CloseHandle(handle);

  const Shown shown = RunProperties(u"\\Talk.WAV", registry);
  EXPECT_EQ(shown.name, "\\Talk.WAV");
  EXPECT_EQ(shown.format, "wav") << "the extension is matched without regard to case";
  // 44 bytes of headers plus 40000 of samples.
  EXPECT_EQ(shown.size, "40,044 bytes");
  // The half second of the 2.5 s is dropped.
  EXPECT_EQ(shown.length, "2 seconds");
  EXPECT_EQ(shown.rate, "8000 Hz");
  EXPECT_EQ(shown.bits, "16");
  EXPECT_EQ(shown.channels, "1");

  // A file nothing can read: no zeros that look read, the length unknown.
  const Shown missing = RunProperties(u"\\gone.xyz", registry);
  EXPECT_EQ(missing.format, "");
  EXPECT_EQ(missing.size, "0 bytes");
  EXPECT_EQ(missing.length, "unknown");
  EXPECT_EQ(missing.rate, "");
  EXPECT_EQ(missing.channels, "");
  // Released only after both dialogs have run, since each was given this pointer.
  registry->Release();
}

// --- Text entry ----------------------------------------------------------------------------

TEST(TextEntry, ShowsTheTextSelectedAndHandsItOutOnlyAfterDone) {
  // The same edit is made and ended both ways, so the only difference is whether the text may be
  // fetched.
  for (UINT end : {UINT(kDoneCommand), UINT(IDCANCEL)}) {
    TextEntryDialog dialog(nullptr, u"Rename file", u"Enter file name:", u"Memo 1");
    std::string title;
    std::string prompt;
    // Starts at a value the check below rejects, so a selection that was never reported cannot
    // pass as one starting at 0.
    DWORD start = 99;
    DWORD stop = 0;
    WhenDialogRuns([&](HWND window) {
      title = TextOf(window);
      prompt = TextOf(GetDlgItem(window, IDC_TEXT_ENTRY_PROMPT));
      HWND edit = GetDlgItem(window, IDC_TEXT_ENTRY_EDIT);
      MSG msg;
      // The selection arrives as a posted message, which this callback would otherwise overtake;
      // it is dispatched here before the selection is read.
      while (PeekMessageW(&msg, edit, 0, 0, PM_REMOVE))  // the posted selection
        DispatchMessageW(&msg);
      SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&stop));
      // Typed before Cancel as well, so that case has a changed text to hold back.
      dialog_test::TypeInto(edit, u"Call");
      Command(window, end);
    });
    const int result = dialog.DoModal();
    EXPECT_EQ(title, "Rename file");
    EXPECT_EQ(prompt, "Enter file name:");
    EXPECT_EQ(start, 0u);
    // "Memo 1" has six characters, so 0 to 6 covers all of it.
    EXPECT_EQ(stop, 6u);
    WCHAR text[MAX_PATH] = {};
    if (end == IDCANCEL) {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_FALSE(dialog.GetText(text)) << "Cancel hands no text out";
      // The buffer began zeroed and must still be empty after the refusal.
      EXPECT_EQ(text[0], 0);
    } else {
      EXPECT_EQ(result, IDOK);
      ASSERT_TRUE(dialog.GetText(text));
      EXPECT_EQ(Utf8(text), "Call") << "typing replaced the selected text";
    }
  }
}

// --- About ---------------------------------------------------------------------------------

const WCHAR kAppKey[] = u"\\Software\\Tarvo\\AboutTest";

// Writes one value below the test's own key: a string when text is given, and then number is
// ignored, otherwise the number. A failed ASSERT leaves only this helper, not the test that called
// it.
void Store(const WCHAR* subKey, const WCHAR* name, const WCHAR* text, DWORD number) {
  RegKey key(kAppKey, HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(subKey, TRUE));
  if (text)
    ASSERT_TRUE(key.SetString(name, text));
  else
    ASSERT_TRUE(key.SetDword(name, number));
}

struct LinkState {
  bool linkVisible;
  bool labelVisible;
  std::string title;
  std::string url;
};

// Reads one row of the dialog. IsWindowVisible also looks at the parent windows, so the dialog
// itself must be showing or both flags come back false. The address is asked for by message, since
// the link's window text is its title.
LinkState StateOf(HWND dialog, int link, int label) {
  WCHAR url[kWebLinkMaxUrl + 1] = {};
  SendMessageW(GetDlgItem(dialog, link), kWebLinkGetUrl, kWebLinkMaxUrl + 1, reinterpret_cast<LPARAM>(url));
  return {IsWindowVisible(GetDlgItem(dialog, link)) != FALSE, IsWindowVisible(GetDlgItem(dialog, label)) != FALSE,
          TextOf(GetDlgItem(dialog, link)), Utf8(url)};
}

// The language key wins over the general one; what it lacks comes from the
// general key.
TEST(AboutLinks, LanguageKeyFirstThenTheGeneralOne) {
  // The window class must exist before the dialog is created, as creation fails when a control's
  // class is unknown.
  ASSERT_TRUE(RegisterControlClasses(kWebLinkClassBit));
  // The two keys disagree on purpose: 0 here and 1 under 0409, so a hidden web row proves which
  // one was used. SupportURL is stored only in the general key, to test the fallback.
  Store(u"VersionInfo", u"WebLinkHide", nullptr, 0);
  Store(u"VersionInfo\\0409", u"WebLinkHide", nullptr, 1);
  Store(u"VersionInfo", u"SupportURL", u"http://help.example/", 0);
  Store(u"VersionInfo", u"SupportTitle", u"General title", 0);
  Store(u"VersionInfo\\0409", u"SupportTitle", u"Help desk", 0);
  Store(u"VersionInfo\\0409", u"HideGetUpdate", nullptr, 1);
  // Created without a dialog procedure, so the rows are filled by the SetupAboutLinks call alone.
  HWND dialog = CreateDialogParamW(nullptr, MAKEINTRESOURCEW(IDD_ABOUT), nullptr, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  BitmapHolder icon;
  BitmapHolder logo;
  DWORD hideGetUpdate = 0;
  SetupAboutLinks(dialog, kAppKey, &icon, &logo, &hideGetUpdate);
  const LinkState web = StateOf(dialog, kAboutWebLink, kAboutWebLabel);
  const LinkState support = StateOf(dialog, kAboutSupportLink, kAboutSupportLabel);
  DestroyWindow(dialog);
  // Follows DestroyWindow because a class cannot be unregistered while a window of it exists.
  UnregisterControlClasses();
  EXPECT_FALSE(web.linkVisible);
  EXPECT_FALSE(web.labelVisible);
  EXPECT_TRUE(support.linkVisible);
  EXPECT_EQ(support.title, "Help desk");
  EXPECT_EQ(support.url, "http://help.example/");
  EXPECT_EQ(hideGetUpdate, 1u);
}

TEST(AboutDialog, ShowsTheTitleWithTheVersion) {
  ASSERT_TRUE(RegisterControlClasses(kWebLinkClassBit));
  AboutDialog dialog(nullptr);
  std::string title;
  WhenDialogRuns([&title](HWND window) {
    title = TextOf(GetDlgItem(window, IDC_ABOUT_TITLE));
    Command(window, kDoneCommand);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  UnregisterControlClasses();
  // Compares just the last six characters, the length of " v4.01", so the name before it is left
  // open.
  EXPECT_EQ(title.substr(title.size() - 6), " v4.01");
}

// The program's icon shows; a link row with neither a title nor an address
// is left out, one that has an address stays.
TEST(AboutDialog, ShowsTheIconAndLeavesEmptyRowsOut) {
  ASSERT_TRUE(RegisterControlClasses(kWebLinkClassBit));
  RegKey key(TheApplication.GetRegistryKeyPath(), HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(key.Open(u"VersionInfo", TRUE));
  // The support row gets an address but no title, and the test stores nothing for the web row;
  // this makes one row of each kind.
  ASSERT_TRUE(key.SetString(u"SupportURL", u"http://help.example/"));
  AboutDialog dialog(nullptr);
  bool icon = false;
  LinkState web;
  LinkState support;
  WhenDialogRuns([&](HWND window) {
    // STM_GETIMAGE returns the image's handle, or zero when the control has none.
    icon = SendMessageW(GetDlgItem(window, IDC_ABOUT_ICON), STM_GETIMAGE, IMAGE_ICON, 0) != 0;
    web = StateOf(window, kAboutWebLink, kAboutWebLabel);
    support = StateOf(window, kAboutSupportLink, kAboutSupportLabel);
    Command(window, kDoneCommand);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  UnregisterControlClasses();
  EXPECT_TRUE(icon);
  EXPECT_FALSE(web.linkVisible);
  EXPECT_FALSE(web.labelVisible);
  EXPECT_TRUE(support.linkVisible);
  EXPECT_TRUE(support.labelVisible);
}

}  // namespace
