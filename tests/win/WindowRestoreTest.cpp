// Going back to a backup from the Win32 window: its menu "バックアップから戻す…" opens the list of
// backups, the user is asked, the restore runs on the worker with the status line, and a message
// ends it; during a run the menu item is disabled.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include "Fixtures.h"
#include "WinDoubles.h"
#include "db/Database.h"

namespace dtg::win::test {
namespace {

using dtg::test::InstallFolder;
using dtg::test::makeInstallFolder;
using dtg::test::queryValue;

namespace fs = std::filesystem;

// The menu's window, and the menu it shows.
constexpr UINT kGetMenuOfWindow = 0x01E1;  // MN_GETHMENU

BOOL CALLBACK findMenu(HWND hwnd, LPARAM found) {
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, 16);
    if (::IsWindowVisible(hwnd) && std::wstring(name) == L"#32768") {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Opens the window's menu as the right mouse button does, and runs `act` on it from a timer that
// fires inside the menu's modal loop; `act` must end the menu. Fails after five seconds without
// a menu.
class MenuOpener {
  public:
    static void open(const MainWindow& window, std::function<void(HWND, HMENU)> act) {
        MenuOpener opener(std::move(act));
        POINT at{300, 60};
        ::ClientToScreen(window.handle(), &at);
        ::SendMessageW(window.handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window.handle()),
                       MAKELPARAM(at.x, at.y));
        EXPECT_TRUE(opener.opened) << "no menu opened";
    }

  private:
    explicit MenuOpener(std::function<void(HWND, HMENU)> act) : action(std::move(act)) {
        current = this;
        timer = ::SetTimer(nullptr, 0, 20, &MenuOpener::tick);
    }
    ~MenuOpener() {
        ::KillTimer(nullptr, timer);
        current = nullptr;
    }
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        MenuOpener* self = current;
        if (self == nullptr || self->opened) {
            return;
        }
        HWND menuWindow = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), findMenu,
                            reinterpret_cast<LPARAM>(&menuWindow));
        if (menuWindow != nullptr) {
            self->opened = true;
            self->action(menuWindow, reinterpret_cast<HMENU>(
                                         ::SendMessageW(menuWindow, kGetMenuOfWindow, 0, 0)));
        } else if (++self->ticks > 250) {
            ::KillTimer(nullptr, self->timer);
        }
    }

    static inline MenuOpener* current = nullptr;
    std::function<void(HWND, HMENU)> action;
    UINT_PTR timer = 0;
    int ticks = 0;
    bool opened = false;
};

void pressKey(HWND menuWindow, WPARAM key) {
    ::PostMessageW(menuWindow, WM_KEYDOWN, key, 0);
    ::PostMessageW(menuWindow, WM_KEYUP, key, 0);
}

std::u16string itemText(HMENU menu) {
    wchar_t text[64] = {};
    ::GetMenuStringW(menu, kMenuRestore, text, 64, MF_BYCOMMAND);
    return fromWide(text);
}

// A shown window on a site whose KSV database has had one work written since its backup.
struct RestoreFixture : WindowFixture {
    RestoreFixture()
        : install(makeInstallFolder(temp.path() / "install", "", dtg::test::workRow(1, "old"))) {
        fs::copy_file(install.ksv, install.root / "quilm_sqlite_db" / "KSV_DTG_261213140509.DB");
        dtg::test::execSql(install.ksv, dtg::test::workRow(2, "new"));
        dialog->answers.push_back(install.root.u16string());
        click(control(*window, kBtnKsvInstallFile));
    }
    std::string works() const {
        return queryValue(install.ksv, "SELECT group_concat(WORK_NAME) FROM TBL_WORK_INFO");
    }
    std::u16string statusText() const { return textOf(control(*window, kLblStatus)); }
    InstallFolder install;
};

TEST(WindowRestore, FromTheMenuThroughTheListAndTheQuestionToTheMessage) {
    RestoreFixture f;
    f.backups->answers = {0};
    f.boxes->answers = {true};
    // Another program holds the database a moment: the status line counts the wait down.
    Database other;
    other.open(f.install.ksv.string());
    other.execute("BEGIN IMMEDIATE;");

    std::u16string shownItem;
    bool enabled = false;
    MenuOpener::open(*f.window, [&](HWND menuWindow, HMENU menu) {
        shownItem = itemText(menu);
        enabled = (::GetMenuState(menu, kMenuRestore, MF_BYCOMMAND) & MF_GRAYED) == 0;
        pressKey(menuWindow, VK_DOWN);
        pressKey(menuWindow, VK_RETURN);
    });
    EXPECT_EQ(shownItem, u"バックアップから戻す…");
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(f.window->isRunning());
    EXPECT_EQ(textOf(control(*f.window, kBtnSearchStart)), u"中止");

    std::u16string waiting;
    ASSERT_TRUE(waitForRun(*f.window, [&] {
        const std::u16string line = f.statusText();
        if (waiting.empty() && line.rfind(u"待機中", 0) == 0) {
            waiting = line;
            other.execute("COMMIT;");
        }
    }));
    EXPECT_EQ(waiting.rfind(u"待機中（KSV_DTG.DBを他のプログラムが使用中）残り ", 0), 0u)
        << utf8(waiting);

    ASSERT_EQ(f.backups->shown.size(), 1u);
    ASSERT_EQ(f.backups->shown[0].size(), 1u);
    EXPECT_EQ(f.backups->shown[0][0].name, u"KSV_DTG_261213140509.DB");
    const std::vector<std::u16string> boxes = f.boxes->messages();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind(u"KSV_DTG.DBを次のバックアップの内容に戻します。", 0), 0u);
    EXPECT_EQ(boxes[1].rfind(u"バックアップから戻しました。\r\n"
                             u"戻したバックアップ：KSV_DTG_261213140509.DB",
                             0),
              0u)
        << utf8(boxes[1]);
    EXPECT_EQ(f.works(), "old");
    EXPECT_EQ(f.statusText(), u"");
    EXPECT_EQ(textOf(control(*f.window, kBtnSearchStart)), u"スタート");
}

TEST(WindowRestore, TheMenuItemIsDisabledDuringARun) {
    RestoreFixture f;
    Database other;
    other.open(f.install.ksv.string());
    other.execute("BEGIN IMMEDIATE;");  // the run waits for it
    click(control(*f.window, kBtnSearchStart));
    ASSERT_TRUE(f.window->isRunning());
    bool grayed = false;
    MenuOpener::open(*f.window, [&](HWND menuWindow, HMENU menu) {
        grayed = (::GetMenuState(menu, kMenuRestore, MF_BYCOMMAND) & MF_GRAYED) != 0;
        pressKey(menuWindow, VK_ESCAPE);
    });
    EXPECT_TRUE(grayed);
    other.execute("COMMIT;");
    ASSERT_TRUE(waitForRun(*f.window));
    EXPECT_TRUE(f.backups->shown.empty());
}

}  // namespace
}  // namespace dtg::win::test
