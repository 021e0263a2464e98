// The real MessageBoxW, folder dialog and list of backups behind the window's services, driven as a
// user would: a timer of the test's thread finds the open dialog inside its modal loop, reads it
// and answers it. And the guard that keeps exceptions out of the message loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "WinDoubles.h"
#include "db/Database.h"

namespace dtg::win::test {
namespace {

using dtg::test::CaseName;
using test::PrintTo;

// The message text's control in a message box, and its icon's.
constexpr int kBoxTextId = 0xFFFF;
constexpr int kBoxIconId = 0x0440;
// The folder dialog's file name edit.
constexpr int kFileNameEditId = 0x0480;

BOOL CALLBACK findDialog(HWND hwnd, LPARAM found) {
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, 16);
    if (::IsWindowVisible(hwnd) && std::wstring(name) == L"#32770") {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Runs `act` on the next dialog the test's thread opens, from a timer that fires inside the
// dialog's modal loop, once the dialog has the keyboard focus (a dialog is visible a moment
// before it is activated, and on a slow machine a timer can fire in between). A dialog that never
// takes the focus is acted on after two seconds, so that the test fails rather than hangs. `act`
// must end the dialog. After five seconds without a dialog it gives up and the test fails.
class WhenDialogOpens {
  public:
    explicit WhenDialogOpens(std::function<void(HWND)> act) : action(std::move(act)) {
        current = this;
        timer = ::SetTimer(nullptr, 0, 20, &WhenDialogOpens::tick);
    }
    ~WhenDialogOpens() {
        ::KillTimer(nullptr, timer);
        current = nullptr;
        EXPECT_TRUE(opened) << "no dialog opened";
    }
    WhenDialogOpens(const WhenDialogOpens&) = delete;
    WhenDialogOpens& operator=(const WhenDialogOpens&) = delete;

  private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
        WhenDialogOpens* self = current;
        if (self == nullptr || self->opened) {
            return;
        }
        HWND dialog = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog != nullptr &&
            (::IsChild(dialog, ::GetFocus()) || ++self->unfocusedTicks > 100)) {
            self->opened = true;
            self->action(dialog);
        } else if (dialog == nullptr && ++self->ticks > 250) {
            self->opened = false;
            ::KillTimer(nullptr, self->timer);
        }
    }

    static inline WhenDialogOpens* current = nullptr;
    std::function<void(HWND)> action;
    UINT_PTR timer = 0;
    int ticks = 0;
    int unfocusedTicks = 0;
    bool opened = false;
};

enum class BoxKind { Message, Error, Question };

struct BoxCase {
    std::string name;
    BoxKind kind;
    std::vector<int> buttons;  // in order, by identifier
    bool icon;
    int pressed;
};

class RealMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(RealMessageBox, ShowsTitleTextAndItsButtonsOverTheWindow) {
    const BoxCase& c = GetParam();
    WindowFixture f;
    const std::u16string title = u"quilm アラーム";
    const std::u16string text = u"一行目\r\n二行目 &そのまま";
    std::u16string shownTitle;
    std::u16string shownText;
    std::vector<int> buttons;
    std::vector<std::u16string> buttonTexts;
    HWND owner = nullptr;
    bool icon = false;
    int focused = 0;
    {
        WhenDialogOpens answer([&](HWND box) {
            shownTitle = textOf(box);
            shownText = textOf(::GetDlgItem(box, kBoxTextId));
            owner = ::GetWindow(box, GW_OWNER);
            icon = ::SendMessageW(::GetDlgItem(box, kBoxIconId), STM_GETICON, 0, 0) != 0;
            for (const int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
                const HWND button = ::GetDlgItem(box, id);
                if (button != nullptr && ::IsWindowVisible(button)) {
                    buttons.push_back(id);
                    buttonTexts.push_back(textOf(button));
                }
            }
            focused = ::GetDlgCtrlID(::GetFocus());
            click(::GetDlgItem(box, c.pressed));
        });
        Win32MessageBoxes boxes;
        switch (c.kind) {
            case BoxKind::Message:
                boxes.showMessage(f.hwnd(), title, text);
                break;
            case BoxKind::Error:
                boxes.showError(f.hwnd(), title, text);
                break;
            case BoxKind::Question:
                EXPECT_EQ(boxes.askYesNo(f.hwnd(), title, text), c.pressed == IDYES);
                break;
        }
    }
    EXPECT_EQ(shownTitle, title);
    EXPECT_EQ(shownText, text);
    EXPECT_EQ(owner, f.hwnd());
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(buttons, c.buttons);
    if (c.kind == BoxKind::Question) {
        // はい and いいえ, いいえ the default.
        ASSERT_EQ(buttonTexts.size(), 2u);
        EXPECT_EQ(buttonTexts[0].rfind(u"はい", 0), 0u) << utf8(buttonTexts[0]);
        EXPECT_EQ(buttonTexts[1].rfind(u"いいえ", 0), 0u) << utf8(buttonTexts[1]);
        EXPECT_EQ(focused, IDNO);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RealMessageBox,
    ::testing::Values(BoxCase{"message", BoxKind::Message, {IDOK}, false, IDOK},
                      BoxCase{"error", BoxKind::Error, {IDOK}, true, IDOK},
                      BoxCase{"question_yes", BoxKind::Question, {IDYES, IDNO}, false, IDYES},
                      BoxCase{"question_no", BoxKind::Question, {IDYES, IDNO}, false, IDNO}),
    CaseName());

// The duplicate question, a task dialog: its three answers in this order, the first the default
// (Enter), and Escape the same as キャンセル.
enum class Press { OnlyNew, All, Cancel, Enter, Escape };

struct DuplicateQuestionCase {
    std::string name;
    Press press;
    DuplicateAnswer answer;
};

BOOL CALLBACK collectText(HWND child, LPARAM texts) {
    reinterpret_cast<std::vector<std::u16string>*>(texts)->push_back(textOf(child));
    return TRUE;
}

class RealDuplicateQuestion : public ::testing::TestWithParam<DuplicateQuestionCase> {};

TEST_P(RealDuplicateQuestion, OffersThreeAnswersTheFirstTheDefault) {
    const DuplicateQuestionCase& c = GetParam();
    WindowFixture f;
    const std::u16string title = u"quilm アラーム";
    const std::u16string text = u"一行目\r\n二行目";
    std::u16string shownTitle;
    std::vector<std::u16string> texts;
    std::vector<std::u16string> buttons;
    std::vector<int> lefts;
    HWND owner = nullptr;
    int focused = 0;
    DuplicateAnswer answer = DuplicateAnswer::OnlyNew;
    {
        WhenDialogOpens act([&](HWND box) {
            shownTitle = textOf(box);
            owner = ::GetWindow(box, GW_OWNER);
            ::EnumChildWindows(box, collectText, reinterpret_cast<LPARAM>(&texts));
            for (const int id : {kOnlyNewButton, kAllButton, IDCANCEL}) {
                const HWND button = ::GetDlgItem(box, id);
                buttons.push_back(button != nullptr ? textOf(button) : u"");
                RECT place{};
                ::GetWindowRect(button, &place);
                lefts.push_back(place.left);
            }
            focused = ::GetDlgCtrlID(::GetFocus());
            switch (c.press) {
                case Press::OnlyNew:
                    click(::GetDlgItem(box, kOnlyNewButton));
                    break;
                case Press::All:
                    click(::GetDlgItem(box, kAllButton));
                    break;
                case Press::Cancel:
                    click(::GetDlgItem(box, IDCANCEL));
                    break;
                case Press::Enter:
                case Press::Escape: {
                    const WPARAM key = c.press == Press::Enter ? VK_RETURN : VK_ESCAPE;
                    const HWND target = ::GetFocus() != nullptr ? ::GetFocus() : box;
                    ::PostMessageW(target, WM_KEYDOWN, key, 0);
                    ::PostMessageW(target, WM_KEYUP, key, 0);
                    break;
                }
            }
        });
        answer = Win32MessageBoxes().askDuplicates(f.hwnd(), title, text);
    }
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(shownTitle, title);
    EXPECT_EQ(owner, f.hwnd());
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::u16string& shown) {
                               return shown.find(u"一行目") != std::u16string::npos &&
                                      shown.find(u"二行目") != std::u16string::npos;
                           }),
              texts.end());
    EXPECT_EQ(buttons,
              (std::vector<std::u16string>{u"新しい作業だけ統合", u"すべて統合", u"キャンセル"}));
    ASSERT_EQ(lefts.size(), 3u);
    EXPECT_LT(lefts[0], lefts[1]);
    EXPECT_LT(lefts[1], lefts[2]);
    EXPECT_EQ(focused, kOnlyNewButton);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RealDuplicateQuestion,
    ::testing::Values(DuplicateQuestionCase{"only_new", Press::OnlyNew, DuplicateAnswer::OnlyNew},
                      DuplicateQuestionCase{"all", Press::All, DuplicateAnswer::All},
                      DuplicateQuestionCase{"cancel", Press::Cancel, DuplicateAnswer::Cancel},
                      DuplicateQuestionCase{"enter_the_default", Press::Enter,
                                            DuplicateAnswer::OnlyNew},
                      DuplicateQuestionCase{"escape", Press::Escape, DuplicateAnswer::Cancel}),
    CaseName());

struct FolderCase {
    std::string name;
    bool choose;
};

class RealFolderDialog : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RealFolderDialog, AnswersTheChosenFolderOrNothingOnCancel) {
    const bool choose = GetParam().choose;
    WindowFixture f;
    const std::filesystem::path start = f.temp.path() / "start";
    const std::filesystem::path chosen = f.temp.path() / u"選んだ folder";
    std::filesystem::create_directory(start);
    std::filesystem::create_directory(chosen);
    HWND owner = nullptr;
    std::optional<std::u16string> answer;
    {
        WhenDialogOpens act([&](HWND dialog) {
            owner = ::GetWindow(dialog, GW_OWNER);
            if (choose) {
                ::SetWindowTextW(::GetDlgItem(dialog, kFileNameEditId), chosen.c_str());
                click(::GetDlgItem(dialog, IDOK));
            } else {
                click(::GetDlgItem(dialog, IDCANCEL));
            }
        });
        answer = Win32FolderDialog().chooseFolder(f.hwnd(), start.u16string());
    }
    EXPECT_EQ(owner, f.hwnd());
    if (choose) {
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, chosen.u16string());
    } else {
        EXPECT_FALSE(answer.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, RealFolderDialog,
                         ::testing::Values(FolderCase{"chosen", true},
                                           FolderCase{"cancelled", false}),
                         CaseName());

TEST(RealFolderDialog, PickSurvivesTheActivationThatFollowsTheDialog) {
    WindowFixture f({.shown = false, .realFolderDialog = true});
    std::filesystem::create_directory(f.defaultFolder);
    const std::filesystem::path chosen = f.temp.path() / "chosen";
    std::filesystem::create_directory(chosen);
    f.show();
    // Showing activated the window, and the activation filled in the default folder.
    ASSERT_EQ(f.window->folderText(), f.defaultFolder.u16string());
    {
        WhenDialogOpens act([&](HWND dialog) {
            ::SetWindowTextW(::GetDlgItem(dialog, kFileNameEditId), chosen.c_str());
            click(::GetDlgItem(dialog, IDOK));
        });
        click(control(*f.window, kBtnKsvInstallFile));
    }
    processEvents();
    activate(*f.window);
    EXPECT_EQ(f.window->folderText(), chosen.u16string());
}

// The text of a cell of a list view of this process.
std::u16string cellOf(HWND list, int row, int column) {
    wchar_t text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    return fromWide(text);
}

std::u16string columnTitleOf(HWND list, int column) {
    wchar_t text[256] = {};
    LVCOLUMNW header{};
    header.mask = LVCF_TEXT;
    header.pszText = text;
    header.cchTextMax = 256;
    ::SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
                   reinterpret_cast<LPARAM>(&header));
    return fromWide(text);
}

TEST(RealBackupDialog, ShowsTheRowsAndAnswersTheChosenOneOrNothing) {
    WindowFixture f;
    const std::vector<BackupRow> rows = sampleBackupRows(u"C:\\site");
    std::u16string title;
    std::vector<std::u16string> headers;
    std::vector<std::u16string> firstRow;
    int count = 0;
    int selected = -1;
    HWND owner = nullptr;
    std::optional<std::size_t> answer;
    {
        WhenDialogOpens act([&](HWND dialog) {
            title = textOf(dialog);
            owner = ::GetWindow(dialog, GW_OWNER);
            const HWND list = ::GetDlgItem(dialog, Win32BackupDialog::kBackupList);
            count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
            selected = static_cast<int>(
                ::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
            for (int column = 0; column < 3; ++column) {
                headers.push_back(columnTitleOf(list, column));
                firstRow.push_back(cellOf(list, 0, column));
            }
            LVITEMW choose{};
            choose.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            choose.state = LVIS_SELECTED | LVIS_FOCUSED;
            ::SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&choose));
            EXPECT_EQ(textOf(::GetDlgItem(dialog, IDOK)), u"戻す");
            EXPECT_EQ(textOf(::GetDlgItem(dialog, IDCANCEL)), u"キャンセル");
            click(::GetDlgItem(dialog, IDOK));
        });
        answer = Win32BackupDialog().chooseBackup(f.hwnd(), rows);
    }
    EXPECT_EQ(answer, std::optional<std::size_t>(2));
    EXPECT_EQ(title, u"バックアップから戻す");
    EXPECT_EQ(owner, f.hwnd());
    EXPECT_EQ(count, static_cast<int>(rows.size()));
    EXPECT_EQ(selected, 0) << "the newest is chosen";
    EXPECT_EQ(headers,
              (std::vector<std::u16string>{u"作成日時", u"サイズ", u"その統合で書き込んだデータ"}));
    EXPECT_EQ(firstRow,
              (std::vector<std::u16string>{u"2026/12/13 14:05:09", u"1.6 GB",
                                           u"作業 24件、位置情報 1,000,000行、合計 1,297,385行"}));
    {
        WhenDialogOpens act([](HWND dialog) { click(::GetDlgItem(dialog, IDCANCEL)); });
        answer = Win32BackupDialog().chooseBackup(f.hwnd(), rows);
    }
    EXPECT_EQ(answer, std::nullopt);
}

TEST(RunGuarded, ShowsAnEscapedExceptionAsAnError) {
    struct Case {
        const char* name;
        std::function<void()> handler;
        bool error;
        std::u16string text;
    };
    const SqliteException database(1, "no such table: TBL_X");
    const Case cases[] = {
        {"returns normally", [] {}, false, {}},
        {"standard exception", [] { throw std::runtime_error("disk I/O error"); }, true,
         u"disk I/O error"},
        {"database exception", [&] { throw database; }, true, utf16(database.errorMessage())},
        {"anything else: empty text", [] { throw 42; }, true, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMessageBoxes boxes;
        EXPECT_NO_THROW(runGuarded(boxes, nullptr, c.handler));
        if (!c.error) {
            EXPECT_TRUE(boxes.boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_TRUE(boxes.boxes[0].error);
        EXPECT_EQ(boxes.boxes[0].title, u"quilm アラーム");
        EXPECT_EQ(boxes.boxes[0].text, c.text);
    }
    EXPECT_NE(utf16(database.errorMessage()).find(u"no such table"), std::u16string::npos);
}

}  // namespace
}  // namespace dtg::win::test
