// The Record and Play actions of scheduled events: their parameter blocks
// byte by byte, refused blocks, the type descriptors and the properties
// dialogs.
#include "audio/codecs/CodecDescriptor.h"
#include "audio/codecs/CodecRegistry.h"
#include "resources/resource.h"
#include "scheduler/PlayEventAction.h"
#include "scheduler/PlayEventDialog.h"
#include "scheduler/RecordEventAction.h"
#include "scheduler/RecordEventDialog.h"
#include "support/DialogDriver.h"
#include "support/ScreenSupport.h"
#include "support/TestPlugins.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Fetches an action's block in the two usual steps, first the size with a null buffer and then the
// data. The 0xEE fill makes a byte that GetParams left unwritten show up in the caller's
// comparison.
Bytes ParamsOf(EventAction* action) {
  DWORD size = 0;
  EXPECT_TRUE(action->GetParams(nullptr, &size));
  Bytes bytes(size, 0xEE);
  DWORD room = size;
  EXPECT_TRUE(action->GetParams(bytes.data(), &room));
  // The assignment yields room itself, so its address can be passed in the same expression. The
  // bytes are returned after this refused call, so a partial write by it would be noticed too.
  EXPECT_FALSE(action->GetParams(bytes.data(), &(room = size - 1))) << "one byte short";
  return bytes;
}

// One choice with its expected block. Each item in the block is a two-byte little-endian length
// followed by its data, so {1, 0, 1} is one byte with the value 1. The first item goes with
// ExitsProgram and the second with PowersOff.
struct RecordBlobCase {
  AfterRecording after;
  Bytes blob;
  BOOL exits;
  BOOL powersOff;
};

class RecordBlob : public testing::TestWithParam<RecordBlobCase> {};

TEST_P(RecordBlob, IsTwoOneByteItemsAndReadsBack) {
  RecordEventAction action;
  action.SetAfterRecording(GetParam().after);
  EXPECT_EQ(ParamsOf(&action), GetParam().blob);
  EXPECT_EQ(action.ExitsProgram(), GetParam().exits);
  EXPECT_EQ(action.PowersOff(), GetParam().powersOff);

  // A fresh action reads the block, so the choice can come only from the bytes.
  RecordEventAction loaded;
  ASSERT_TRUE(loaded.SetParams(GetParam().blob.data(), static_cast<DWORD>(GetParam().blob.size())));
  EXPECT_EQ(loaded.GetAfterRecording(), GetParam().after);
}

// The two flags are never set together. ExitAndPowerOff stores 0 in the first item and 1 in the
// second, and ExitsProgram answers FALSE for it.
INSTANTIATE_TEST_SUITE_P(Rows, RecordBlob,
                         testing::Values(RecordBlobCase{AfterRecording::Nothing, {1, 0, 0, 1, 0, 0}, FALSE, FALSE},
                                         RecordBlobCase{AfterRecording::ExitProgram, {1, 0, 1, 1, 0, 0}, TRUE, FALSE},
                                         RecordBlobCase{AfterRecording::ExitAndPowerOff, {1, 0, 0, 1, 0, 1}, FALSE,
                                                        TRUE}));

struct RefusedCase {
  const char* what;
  Bytes blob;
};

void PrintTo(const RefusedCase& row, std::ostream* out) { *out << row.what; }

class RecordBlobRefused : public testing::TestWithParam<RefusedCase> {};

// Nothing of a refused block is taken, not even a good first item.
TEST_P(RecordBlobRefused, LeavesTheActionAsItWas) {
  RecordEventAction action;
  // The starting choice differs from what the refused blocks carry. Taking over just a first item
  // of 1 would change it, and the check below would see that.
  action.SetAfterRecording(AfterRecording::ExitAndPowerOff);
  EXPECT_FALSE(action.SetParams(GetParam().blob.data(), static_cast<DWORD>(GetParam().blob.size())));
  EXPECT_EQ(action.GetAfterRecording(), AfterRecording::ExitAndPowerOff);
}

// The rows with two-byte items are complete and not cut off, so they must be refused for the item
// length alone. The others run out of data before the second item ends.
INSTANTIATE_TEST_SUITE_P(Blocks, RecordBlobRefused,
                         testing::Values(RefusedCase{"empty", {}}, RefusedCase{"one item", {1, 0, 1}},
                                         RefusedCase{"second item cut", {1, 0, 1, 1, 0}},
                                         RefusedCase{"second item of two bytes", {1, 0, 1, 2, 0, 1, 1}},
                                         RefusedCase{"first item of two bytes", {2, 0, 1, 0, 1, 0, 0}}));

TEST(RecordEventAction, NullBlockOrSizeIsRefused) {
  RecordEventAction action;
  // 6 is the size of a valid block, so only the null pointer can be the reason for the refusal.
  EXPECT_FALSE(action.SetParams(nullptr, 6));
  EXPECT_FALSE(action.GetParams(nullptr, nullptr));
}

// Builds the expected block by hand: a little-endian length word, then the path as UTF-16 units,
// low byte first, in a zero-filled buffer. The announced length changes only the first two bytes
// and not the size of the block. A path may have at most MAX_PATH units, or it would run past the
// end.
Bytes PlayBlob(const std::u16string& path, WORD announced = kPlayEventPathBytes) {
  Bytes blob(2 + kPlayEventPathBytes, 0);
  blob[0] = static_cast<BYTE>(announced & 0xFF);
  blob[1] = static_cast<BYTE>(announced >> 8);
  for (size_t i = 0; i < path.size(); ++i) {
    blob[2 + 2 * i] = static_cast<BYTE>(path[i] & 0xFF);
    blob[3 + 2 * i] = static_cast<BYTE>(path[i] >> 8);
  }
  return blob;
}

TEST(PlayEventAction, BlockHoldsTheWholePathBufferZeroFilled) {
  PlayEventAction action;
  EXPECT_EQ(std::u16string(action.GetFilePath()), u"");
  EXPECT_EQ(ParamsOf(&action), PlayBlob(u""));
  action.SetFilePath(u"\\My Documents\\a long name.wav");
  action.SetFilePath(u"\\B\\\u00e9.wav");  // a shorter path leaves no trace of the longer one
  const Bytes blob = ParamsOf(&action);
  // 2 bytes of length and 520 for the path buffer, which is 260 units of two bytes. The size does
  // not depend on how long the path is.
  ASSERT_EQ(blob.size(), 522u);
  EXPECT_EQ(blob, PlayBlob(u"\\B\\\u00e9.wav"));

  PlayEventAction loaded;
  ASSERT_TRUE(loaded.SetParams(blob.data(), static_cast<DWORD>(blob.size())));
  EXPECT_EQ(std::u16string(loaded.GetFilePath()), u"\\B\\\u00e9.wav");
}

TEST(PlayEventAction, BlocksOfTheWrongShapeAreRefusedWhole) {
  PlayEventAction action;
  action.SetFilePath(u"\\kept.wav");
  Bytes announces518 = PlayBlob(u"\\new.wav", 518);
  // Shortening the data to match the announced 518 makes the block consistent in itself, so it can
  // be refused only because the length is not 520.
  announces518.resize(2 + 518);
  // This one announces the right 520 bytes but holds only 519.
  Bytes cut = PlayBlob(u"\\new.wav");
  cut.pop_back();
  // Bytes{8, 2} is a length word without data: 8 + 2 * 256 = 520. The empty block lacks even the
  // length.
  for (const Bytes& blob : {announces518, cut, Bytes{}, Bytes{8, 2}}) {
    EXPECT_FALSE(action.SetParams(blob.data(), static_cast<DWORD>(blob.size())));
    EXPECT_EQ(std::u16string(action.GetFilePath()), u"\\kept.wav");
  }
}

TEST(PlayEventAction, PathWithoutTerminatorEndsAt259Units) {
  PlayEventAction action;
  // The path fills all 260 units and leaves no room for a terminator, so loading must give up the
  // last unit to end the string.
  const Bytes blob = PlayBlob(std::u16string(MAX_PATH, u'x'));
  ASSERT_TRUE(action.SetParams(blob.data(), static_cast<DWORD>(blob.size())));
  EXPECT_EQ(std::u16string(action.GetFilePath()), std::u16string(MAX_PATH - 1, u'x'));
  // The setter has the same limit as loading: 400 units are cut to 259 and not refused.
  action.SetFilePath(std::u16string(400, u'y').c_str());
  EXPECT_EQ(std::u16string(action.GetFilePath()).size(), static_cast<size_t>(MAX_PATH - 1));
}

// Checks both descriptors against their fixed ids and names, then creates an action from each to
// see that the type and the action agree.
TEST(EventActionTypes, DescribeRecordAndPlay) {
  struct Row {
    const EventActionType* type;
    DWORD id;
    const char16_t* name;
    BYTE hasLength;
  };
  for (const Row& row : {Row{GetRecordEventActionType(), 1218, u"Record", 1},
                         Row{GetPlayEventActionType(), 1219, u"Play", 0}}) {
    ASSERT_NE(row.type, nullptr);
    EXPECT_EQ(row.type->typeId, row.id);
    EXPECT_EQ(std::u16string(row.type->displayName), row.name);
    EXPECT_EQ(std::u16string(row.type->description), u"");
    EXPECT_EQ(row.type->hasLength, row.hasLength);
    EXPECT_EQ(row.type->hasProperties, 1);
    EventAction* action = nullptr;
    ASSERT_TRUE(row.type->create(&action));
    EXPECT_EQ(action->TypeId(), row.id);
    DWORD size = 0;
    EXPECT_TRUE(action->GetParams(nullptr, &size));
    // The sizes match the blocks tested above: two items of 3 bytes for Record, and 2 + 520 bytes
    // for Play.
    EXPECT_EQ(size, row.id == 1218 ? 6u : 522u);
    action->Release();
  }
  EXPECT_EQ(GetRecordEventActionType(), GetRecordEventActionType()) << "one descriptor";
}

// Sends the dialog over the test the commands, once its modal loop runs.
struct DialogScript {
  const char16_t* caption;
  int row;  // -1: leave the list alone
  const char16_t* path;  // null: leave the edit alone
  UINT command;
};

// Edits an action through its modal dialog. The script must be registered before EditProperties,
// because that call returns only when the dialog has closed. The callback checks the caption,
// fills in what the script names and posts the closing command.
void EditWith(EventAction* action, DialogScript script) {
  bool found = false;
  dialog_test::WhenDialogRuns([&](HWND dialog) {
    WCHAR caption[64] = {};
    GetWindowTextW(dialog, caption, 64);
    found = std::u16string(caption) == script.caption;
    // An unexpected dialog is cancelled, as the modal loop would otherwise never end and the test
    // would hang.
    if (!found) {
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    if (script.row >= 0)
      SendDlgItemMessageW(dialog, IDC_RECORD_EVENT_AFTER, LB_SETCURSEL, script.row, 0);
    if (script.path)
      SetDlgItemTextW(dialog, IDC_PLAY_EVENT_PATH, script.path);
    // The command is posted and not sent, so the dialog handles it only after this callback has
    // returned.
    PostMessageW(dialog, WM_COMMAND, script.command, 0);
  });
  action->EditProperties(nullptr);
  // Fails both when the caption was wrong and when no dialog ran at all, since found starts as
  // false.
  EXPECT_TRUE(found);
  EXPECT_EQ(dialog_test::PendingScripts(), 0u);
}

TEST(RecordEventDialog, OpensOnTheStoredChoiceAndKeepsItsRowsInOrder) {
  RecordEventDialog dialog(nullptr, AfterRecording::ExitAndPowerOff);
  ASSERT_TRUE(dialog.CreateModeless());
  HWND list = GetDlgItem(dialog.Handle(), IDC_RECORD_EVENT_AFTER);
  ASSERT_NE(list, nullptr);
  // The rows follow the order of the choices: 0 does nothing, 1 exits the program, 2 exits and
  // turns the device off. A new order in the list would change what a selected row means.
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 3);
  WCHAR text[64];
  SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"Do nothing");
  SendMessageW(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::u16string(text), u"Exit program and turn device off");
  EXPECT_NE(GetDlgItem(dialog.Handle(), IDC_RECORD_EVENT_AFTER_SPIN), nullptr);
  RECT listBox, labelBox;
  GetWindowRect(list, &listBox);
  GetWindowRect(GetDlgItem(dialog.Handle(), IDC_EVENT_ACTION_LABEL), &labelBox);
  EXPECT_GT(listBox.top, labelBox.bottom) << "the list sits below the label";
  dialog.EndDialog(IDCANCEL);
}

// The three runs share one action, so each starts from the result of the one before. Row 2 with
// Cancel must leave ExitProgram in place, and IDOK must take the row just as kDoneCommand does.
TEST(RecordEventDialog, DoneTakesTheRowCancelKeepsTheAction) {
  RecordEventAction action;
  EditWith(&action, {u"Record event properties", 1, nullptr, kDoneCommand});
  EXPECT_EQ(action.GetAfterRecording(), AfterRecording::ExitProgram);
  EditWith(&action, {u"Record event properties", 2, nullptr, IDCANCEL});
  EXPECT_EQ(action.GetAfterRecording(), AfterRecording::ExitProgram);
  EditWith(&action, {u"Record event properties", 0, nullptr, IDOK});
  EXPECT_EQ(action.GetAfterRecording(), AfterRecording::Nothing);
}

TEST(PlayEventDialog, DoneTakesTheEditedPathCancelKeepsIt) {
  PlayEventAction action;
  action.SetFilePath(u"\\old.wav");
  EditWith(&action, {u"Play event properties", -1, u"\\My Documents\\new.wav", kDoneCommand});
  EXPECT_EQ(std::u16string(action.GetFilePath()), u"\\My Documents\\new.wav");
  // A different path is typed before Cancel, so the check shows that the edit's text is dropped
  // and not merely unchanged.
  EditWith(&action, {u"Play event properties", -1, u"\\other.wav", IDCANCEL});
  EXPECT_EQ(std::u16string(action.GetFilePath()), u"\\My Documents\\new.wav");
}

// Browse runs the open dialog on the edit's text with the decoders' filter:
// a chosen file goes into the edit, Cancel keeps the text.
TEST(PlayEventDialog, BrowseTakesTheFileChosenInTheOpenDialog) {
  using testing_support::PluginRegistration;
  // With wav as the only registered extension the filter lets through just one of the two files
  // created below.
  ASSERT_TRUE(testing_support::RegisterComponent(PluginRegistration{u"A", u"a.dll", u"wav", u"wav", kCodecTypeDecoder}));
  ASSERT_TRUE(CreateDirectoryW(u"\\Alarms", nullptr));
  for (const char16_t* path : {u"\\Alarms\\wake.wav", u"\\Alarms\\notes.txt"}) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  // The dialog starts on the file that the filter hides, so a result of wake.wav can come only
  // from the selection.
  PlayEventDialog dialog(nullptr, u"\\Alarms\\notes.txt");
  ASSERT_TRUE(dialog.CreateModeless());
  int rows = -1;
  std::string title;
  // The open dialog is the active window (the foreground stays elsewhere).
  dialog_test::WhenDialogRuns([&](HWND) {
    HWND open = GetActiveWindow();
    HWND list = GetDlgItem(open, IDC_OPEN_LIST);
    rows = ListView_GetItemCount(list);
    title = dialog_test::TextOf(GetDlgItem(open, IDC_OPEN_TITLE));
    // Only one row passes the filter, so row 0 is wake.wav.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PostMessageW(open, WM_COMMAND, IDOK, 0);
    PostMessageW(open, WM_COMMAND, IDCANCEL, 0);  // ends the dialog if OK did not
  });
  EXPECT_TRUE(dialog.Browse());
  EXPECT_EQ(rows, 1) << "only the decoders' files";
  EXPECT_EQ(title, "Open file");
  WCHAR text[MAX_PATH];
  GetDlgItemTextW(dialog.Handle(), IDC_PLAY_EVENT_PATH, text, MAX_PATH);
  EXPECT_EQ(std::u16string(text), u"\\Alarms\\wake.wav");

  // The edit now holds wake.wav from the first run, and a cancelled second run must return FALSE
  // and keep it.
  dialog_test::WhenDialogRuns([](HWND) { PostMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
  EXPECT_FALSE(dialog.Browse());
  GetDlgItemTextW(dialog.Handle(), IDC_PLAY_EVENT_PATH, text, MAX_PATH);
  EXPECT_EQ(std::u16string(text), u"\\Alarms\\wake.wav");
  dialog.EndDialog(IDCANCEL);
  EXPECT_EQ(dialog_test::PendingScripts(), 0u);
}

TEST(EventActionDialogs, LookAsDesignedAt240x320) {
  // The expected picture belongs to this screen size, so on other sizes the test ends here without
  // checking anything.
  if (!testing_support::RunsOnScreen(240, 320))
    return;
  testing_support::ClearScreen(RGB(0, 0, 0));
  RecordEventDialog record(nullptr, AfterRecording::ExitProgram);
  ASSERT_TRUE(record.CreateModeless());
  ShowWindow(record.Handle(), SW_SHOW);
  // Painting is driven by messages, so the queue has to run empty before the screen is compared.
  testing_support::PumpUntilIdle();
  testing_support::ExpectScreen("record_event_dialog", 0x90091c79e121fc6bull);
  record.EndDialog(IDCANCEL);
  // The first dialog must be gone from the screen before the second is drawn and compared.
  testing_support::PumpUntilIdle();
  PlayEventDialog play(nullptr, u"\\My Documents\\Wake up.wav");
  ASSERT_TRUE(play.CreateModeless());
  ShowWindow(play.Handle(), SW_SHOW);
  testing_support::PumpUntilIdle();
  testing_support::ExpectScreen("play_event_dialog", 0xfa5d3ac4e32873dfull);
  play.EndDialog(IDCANCEL);
}

// The filter lists every decoder's extensions, whatever their number.
TEST(PlayEventDialog, FilterHoldsEveryDecoderExtension) {
  std::u16string many;
  std::u16string expectedMany;
  for (int i = 0; i < 60; ++i) {
    // Makes 60 different extensions by varying the second letter fastest: 0 gives xaa, 1 gives
    // xba, and 26 gives xab.
    const std::u16string extension = u"x" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                     std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
    // The registered list has semicolons only between its extensions, while the filter puts one
    // after each, the last included.
    many += (i ? u";" : u"") + extension;
    expectedMany += u"*." + extension + u";";
  }
  using testing_support::PluginRegistration;
  using testing_support::RegisterComponent;
  ASSERT_TRUE(RegisterComponent(PluginRegistration{u"A", u"a.dll", u"wav", u"wav", kCodecTypeDecoder}));
  // An encoder is registered between the two decoders, and its ogg must not appear in the filter.
  ASSERT_TRUE(RegisterComponent(PluginRegistration{u"B", u"b.dll", u"enc", u"ogg", kCodecTypeEncoder}));
  ASSERT_TRUE(RegisterComponent(PluginRegistration{u"C", u"c.dll", u"many", many.c_str(), kCodecTypeDecoder}));
  CodecRegistry* registry = CreateCodecRegistry();
  ASSERT_NE(registry, nullptr);
  ASSERT_TRUE(registry->Load(GetFormatsKeyPath(), nullptr));

  size_t chars = 0;
  WCHAR* filter = PlayEventDialog::BuildFilter(registry, &chars);
  ASSERT_NE(filter, nullptr);
  // The filter is a label, a pattern list and an extra terminator. The nulls are added as single
  // characters because a string literal would end at the first one.
  const std::u16string expected = std::u16string(u"Audio Formats") + u'\0' + u"*.wav;" + expectedMany + u'\0' + u'\0';
  // The length is 13 + 1 for the label, 6 for *.wav;, 60 * 6 for the others and 2 nulls, 382 in
  // all.
  EXPECT_GT(expected.size(), 264u);
  // The count returned in chars includes both closing nulls. Building the string with it compares
  // the text beyond the first null as well.
  EXPECT_EQ(std::u16string(filter, chars), expected);
  // BuildFilter hands the array over to its caller, who must free it with delete[].
  delete[] filter;
  registry->Release();

  EXPECT_EQ(PlayEventDialog::BuildFilter(nullptr, &chars), nullptr);
}

}  // namespace
