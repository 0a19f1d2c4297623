// The Recycle Bin: its contents gathered from the device and the cards, its
// settings, emptying, and its settings page and page provider.

#include "filemanager/items/ShellTestSupport.h"

#include "filemanager/recycle/RecycleBin.h"
#include "filemanager/recycle/RecycleBinDialog.h"
#include "filemanager/recycle/RecycleBinPageProvider.h"
#include "foundation/ResourceStrings.h"
#include "resources/resource.h"

#include <vocel/cards.h>
#include <vocel/filefaults.h>
#include <vocel/testhooks.h>

#include <cstring>
#include <vector>

namespace {

using shell_test::Exists;
using shell_test::ItemPtr;
using shell_test::MakeFile;
using shell_test::MakeFolder;
using Names = std::vector<std::u16string>;

// Exercises the Recycle Bin from four sides: its shell folder, its settings functions, its dialog
// and its page provider, all against files made on the test device. SetUp inserts a second card
// and puts the bin's shell item in m_bin; FillBins adds contents for the tests that need them. The
// settings, dialog and emptying tests act through one entry point and then check the stored
// settings or the files left behind. Message boxes are answered through a device-wide hook, so it
// is cleared on both sides of a test.
class RecycleBinTest : public shell_test::ShellLibraryTest {
 protected:
  void SetUp() override {
    ShellLibraryTest::SetUp();
    // The records add up across calls, and one test below counts them from the start.
    device::ClearMessageBoxes();
    device::SetMessageBoxAnswer(nullptr, nullptr);
    std::string error;
    ASSERT_TRUE(device::InsertCard(u"Card2", 0, &error)) << error;
    ShellItem* bin = nullptr;
    ASSERT_EQ(GetSpecialFolderItem(nullptr, kSpecialFolderRecycleBin, &bin), 0);
    // m_bin takes over the raw item, so the tests need not release it.
    m_bin.reset(bin);
  }
  void TearDown() override {
    // Answer hands the hook the address of a local in the test body, which is gone by now, so the
    // hook must go before the base class tears down.
    device::SetMessageBoxAnswer(nullptr, nullptr);
    ShellLibraryTest::TearDown();
  }

  // A bin with one file and its index on the device and on "Storage Card",
  // and none on Card2.
  void FillBins() {
    ASSERT_TRUE(MakeFolder(u"\\~Recycled", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(MakeFile(u"\\~Recycled\\~Recycle.trb"));
    ASSERT_TRUE(MakeFile(u"\\~Recycled\\a.wav"));
    ASSERT_TRUE(MakeFolder(u"\\Storage Card\\~Recycled", FILE_ATTRIBUTE_HIDDEN));
    // The index is spelled in capitals here and in mixed case on the device: the listing has to
    // leave out both.
    ASSERT_TRUE(MakeFile(u"\\Storage Card\\~Recycled\\~RECYCLE.TRB"));
    ASSERT_TRUE(MakeFile(u"\\Storage Card\\~Recycled\\b.wav"));
    ASSERT_TRUE(MakeFolder(u"\\Storage Card\\~Recycled\\Folder"));
  }

  static int AnswerWith(const device::MessageBoxRecord&, void* answer) { return *static_cast<int*>(answer); }
  // Keeps the pointer, not the value: the int is read when a box appears, so it must outlive every
  // box shown while the hook is set.
  void Answer(int* answer) { device::SetMessageBoxAnswer(&RecycleBinTest::AnswerWith, answer); }

  ItemPtr m_bin;
};

TEST_F(RecycleBinTest, ListsEveryStoragesBinWithoutItsIndex) {
  FillBins();
  std::vector<ItemPtr> items;
  ItemEnumerator* enumerator = nullptr;
  // A recognisable value, which each listed item must carry over from the bin.
  m_bin->imageBase = 4;
  ASSERT_EQ(m_bin->folder->EnumObjects(m_bin.get(), kEnumFolders | kEnumFiles, &enumerator, 0, 0), 0);
  EXPECT_EQ(shell_test::Names(enumerator, &items),
            (Names{u"\\~Recycled\\a.wav", u"\\Storage Card\\~Recycled\\Folder", u"\\Storage Card\\~Recycled\\b.wav"}));
  // Names has read the enumerator to its end, so rewind first. With three items, Skip(3) stops
  // exactly at the end and succeeds, and one more step has nothing to pass and gives -1.
  EXPECT_EQ(enumerator->Reset(), 0);
  EXPECT_EQ(enumerator->Skip(3), 0);
  EXPECT_EQ(enumerator->Skip(1), -1);
  enumerator->Release();
  for (const ItemPtr& item : items) {
    EXPECT_TRUE(item->attributes & kItemRecycled);
    EXPECT_TRUE(item->flags & kItemAbsolute);
    // The parent is the bin itself, not the hidden folder on the device or card where the file
    // lies.
    EXPECT_EQ(item->parent, m_bin.get());
    EXPECT_EQ(item->imageBase, 4);
  }
  // The card's bin does hold a folder, but it is listed only when files are asked for as well.
  EXPECT_EQ(List(m_bin.get(), kEnumFolders), Names{}) << "nothing for folders only";
}

TEST_F(RecycleBinTest, CardBinsAloneAndNoBinsAtAll) {
  // No storage has a bin folder yet, which gives an empty list and not an error.
  EXPECT_EQ(List(m_bin.get(), kEnumFiles), Names{});
  ASSERT_TRUE(MakeFolder(u"\\Card2\\~Recycled", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(MakeFile(u"\\Card2\\~Recycled\\c.wav"));
  EXPECT_EQ(List(m_bin.get(), kEnumFiles), (Names{u"\\Card2\\~Recycled\\c.wav"})) << "the device has no bin";
}

TEST_F(RecycleBinTest, SettingsKeepDefaultsForWhatIsMissingOrUnreadable) {
  RecycleSettings settings = ReadRecycleSettings();
  EXPECT_FALSE(settings.disabled);
  EXPECT_EQ(settings.percent, 10u);
  ASSERT_TRUE(WriteRecycleSettings({TRUE, 25}));
  settings = ReadRecycleSettings();
  EXPECT_TRUE(settings.disabled);
  EXPECT_EQ(settings.percent, 25u);

  HKEY key;
  // Opening does not create the key; it is there because the settings were written just above.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\Shell", 0, KEY_WRITE, &key), 0);
  const WCHAR text[] = u"lots";
  // Replaces the stored 25 with ten bytes of text: four letters and the terminator, two bytes
  // each. The read must fall back to 10 and not take a number from them.
  RegSetValueExW(key, u"RecycleBinPercDrive", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  RegCloseKey(key);
  EXPECT_EQ(ReadRecycleSettings().percent, 10u) << "a value of the wrong size counts as missing";
}

// Emptying deletes every bin with the wait cursor shown meanwhile.
DWORD NoteDeletionCursor(unsigned long, const char* call, void* context) {
  // Matches part of the call's name, so that removing folders is sampled as well as deleting
  // files. Other calls pass unrecorded.
  if (std::strstr(call, "Delete") || std::strstr(call, "Remove"))
    static_cast<std::vector<HCURSOR>*>(context)->push_back(GetCursor());
  // Zero lets the call go ahead; the emptying test relies on the files really going.
  return 0;
}

TEST_F(RecycleBinTest, EmptyingDeletesEveryBin) {
  FillBins();
  ASSERT_TRUE(MakeFile(u"\\Storage Card\\keep.wav"));
  const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  // A known cursor to start from, so that its return after emptying can be checked.
  SetCursor(arrow);
  std::vector<HCURSOR> cursors;
  device::SetFileCallHook(NoteDeletionCursor, &cursors);
  // Success is 1 here, unlike the shell calls above, which return 0. Card2 has no bin, and that
  // does not count as a failure.
  EXPECT_EQ(EmptyRecycleBin(), 1);
  device::SetFileCallHook(nullptr, nullptr);
  // Without this the loop below would pass on an empty list, having checked nothing.
  ASSERT_FALSE(cursors.empty());
  for (HCURSOR cursor : cursors)
    EXPECT_EQ(cursor, LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(GetCursor(), arrow);
  EXPECT_FALSE(Exists(u"\\~Recycled"));
  EXPECT_FALSE(Exists(u"\\Storage Card\\~Recycled"));
  EXPECT_TRUE(Exists(u"\\Storage Card\\keep.wav"));
}

TEST_F(RecycleBinTest, PageShowsAndStoresTheSettings) {
  ASSERT_TRUE(WriteRecycleSettings({FALSE, 15}));
  RecycleBinDialog page(nullptr);
  page.Start();
  EXPECT_FALSE(page.IsBoxTicked());
  EXPECT_EQ(std::u16string(page.PercentText()), u"15");
  EXPECT_TRUE(page.AreLimitControlsEnabled());

  // The box is still clear: the 0 alone makes the stored setting disabled.
  ASSERT_TRUE(page.OnDone(u"0"));
  RecycleSettings stored = ReadRecycleSettings();
  EXPECT_TRUE(stored.disabled) << "0 percent switches the bin off";
  EXPECT_EQ(stored.percent, 0u);

  page.OnDefaults();
  EXPECT_FALSE(page.IsBoxTicked());
  EXPECT_EQ(std::u16string(page.PercentText()), u"10");
  // The text passed in is what gets stored, so 42 wins over the 10 the page showed. The cleared
  // box and a percentage above 0 switch the bin on again.
  ASSERT_TRUE(page.OnDone(u"42"));
  EXPECT_FALSE(ReadRecycleSettings().disabled);
  EXPECT_EQ(ReadRecycleSettings().percent, 42u);
}

// Ticking the box asks about the contents; No keeps them, and Done still
// switches the bin off.
TEST_F(RecycleBinTest, TickingAndAnsweringNoKeepsTheContents) {
  FillBins();
  RecycleBinDialog page(nullptr);
  page.Start();
  int no = IDNO;
  Answer(&no);
  page.OnBoxClicked(TRUE);
  EXPECT_FALSE(page.AreLimitControlsEnabled());
  std::vector<device::MessageBoxRecord> boxes = device::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Recycle Bin");
  EXPECT_EQ(boxes[0].text, u"Do you wish to delete the Recycle Bin content?");
  EXPECT_TRUE(boxes[0].type & MB_YESNO);
  EXPECT_TRUE(Exists(u"\\~Recycled\\a.wav"));
  // The text is still 10, so this time the ticked box disables the bin, and the percentage is kept
  // for when it is switched on again.
  ASSERT_TRUE(page.OnDone(page.PercentText()));
  EXPECT_TRUE(ReadRecycleSettings().disabled);
  EXPECT_EQ(ReadRecycleSettings().percent, 10u);

  page.OnBoxClicked(FALSE);
  EXPECT_EQ(device::MessageBoxes().size(), 1u) << "clearing the box asks nothing";
  int yes = IDYES;
  Answer(&yes);
  page.OnEmptyCommand();
  EXPECT_FALSE(Exists(u"\\~Recycled"));
  EXPECT_FALSE(Exists(u"\\Storage Card\\~Recycled"));
}

TEST_F(RecycleBinTest, ProviderFillsThePageRecord) {
  RecycleBinPageProvider* provider = GetRecycleBinPageProvider();
  PROPSHEETPAGEW page = {};
  // One byte short of the full record is refused with -1, while a page index other than 0 gives
  // E_FAIL below.
  page.dwSize = sizeof page - 1;
  EXPECT_EQ(provider->CreatePage(nullptr, 0, &page), -1);
  page.dwSize = sizeof page;
  EXPECT_EQ(provider->CreatePage(nullptr, 1, &page), E_FAIL);
  // A made-up address that is only compared, never called.
  DLGPROC procedure = reinterpret_cast<DLGPROC>(0x1234);
  page.pfnDlgProc = procedure;
  ASSERT_EQ(provider->CreatePage(nullptr, 0, &page), 0);
  EXPECT_EQ(page.dwFlags, 1024u);
  EXPECT_EQ(page.pszTemplate, MAKEINTRESOURCEW(4111));
  EXPECT_EQ(page.hInstance, ResourceInstance);
  EXPECT_EQ(std::u16string(page.pszTitle), u"Recycle Bin");
  EXPECT_EQ(page.pfnDlgProc, procedure) << "left as the caller set it";
  EXPECT_EQ(reinterpret_cast<RecycleBinDialog*>(page.lParam), provider->LastPage());
  // Even after a release that returns 0, the next request hands out the same provider.
  EXPECT_EQ(provider->Release(), 0);
  EXPECT_EQ(GetRecycleBinPageProvider(), provider);
}

// A colour as the 16-bit screen keeps it.
unsigned As565(COLORREF color) {
  // Keeps the top 5 bits of red, 6 of green and 5 of blue, so near shades compare equal: red 200
  // and red 207 both become 25. Pure green gives 63 << 5, which is 2016.
  return (GetRValue(color) >> 3) << 11 | (GetGValue(color) >> 2) << 5 | GetBValue(color) >> 3;
}

// The page's icon is the seventh picture of the 16-pixel library strip,
// its magenta see-through; it is made once.
TEST_F(RecycleBinTest, PageIconIsTheRecycleBinPictureOfTheStrip) {
  PROPSHEETPAGEW page = {};
  page.dwSize = sizeof page;
  ASSERT_EQ(GetRecycleBinPageProvider()->CreatePage(nullptr, 0, &page), 0);
  ASSERT_NE(page.hIcon, nullptr);
  const HICON icon = page.hIcon;
  ASSERT_EQ(GetRecycleBinPageProvider()->CreatePage(nullptr, 0, &page), 0);
  EXPECT_EQ(page.hIcon, icon);

  HDC screen = GetDC(nullptr);
  HDC stripDc = CreateCompatibleDC(screen);
  HDC iconDc = CreateCompatibleDC(screen);
  HBITMAP strip = LoadBitmapW(ResourceInstance, MAKEINTRESOURCEW(IDB_LIBRARY_IMAGES_16));
  ASSERT_NE(strip, nullptr);
  // Made from the screen and not from iconDc, because a new memory DC holds a monochrome bitmap
  // and a bitmap compatible with it would have no colours.
  HBITMAP drawn = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ oldStrip = SelectObject(stripDc, strip);
  HGDIOBJ oldDrawn = SelectObject(iconDc, drawn);
  const RECT all = {0, 0, 16, 16};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  // A green ground shows through wherever the icon is transparent.
  FillRect(iconDc, &all, green);
  ASSERT_TRUE(DrawIconEx(iconDc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL));
  int opaque = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The seventh picture has index 6 and starts at x = 96, so its column 5 is read at 101.
      const COLORREF source = GetPixel(stripDc, 6 * 16 + x, y);
      const COLORREF expected = source == RGB(255, 0, 255) ? RGB(0, 255, 0) : source;
      opaque += source != RGB(255, 0, 255);
      EXPECT_EQ(As565(GetPixel(iconDc, x, y)), As565(expected)) << x << "," << y;
    }
  }
  // At least one pixel must differ from magenta, or a blank picture would match an icon that draws
  // nothing.
  EXPECT_GT(opaque, 0);
  // The old objects go back first, since a bitmap cannot be deleted while it is selected into a
  // DC.
  SelectObject(stripDc, oldStrip);
  SelectObject(iconDc, oldDrawn);
  DeleteObject(green);
  DeleteObject(drawn);
  DeleteObject(strip);
  DeleteDC(stripDc);
  DeleteDC(iconDc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
