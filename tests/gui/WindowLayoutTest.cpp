// The window as the user sees it: its controls, their places, texts, colours and fonts, and how
// they follow a resized window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "GuiDoubles.h"

namespace dtg::test {
namespace {

// findChild searches all descendants recursively by object name and returns null when none
// matches.
QWidget* child(MainWindow& window, const char* name) {
    return window.findChild<QWidget*>(QString::fromLatin1(name));
}

// Formats a rectangle as x,y,width,height for failure output.
std::string describe(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) +
           "," + std::to_string(r.height());
}

TEST(WindowLayout, WindowHasItsCaptionSizeAndCentredPlace) {
    WindowFixture f;
    MainWindow& window = *f.window;
    EXPECT_EQ(window.objectName(), QStringLiteral("frmMain"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("利用者ソフト　データ統合プログラム ver 1.0.1"));
    // The designed 666 x 137 and the status line of 18 under it.
    EXPECT_EQ(window.size(), QSize(666, 155));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A tolerance of 2 in the summed x and y distance absorbs rounding when the free space around
    // the window is odd.
    EXPECT_LE((window.geometry().center() - screen.center()).manhattanLength(), 2)
        << describe(window.geometry()) << " on " << describe(screen);
    EXPECT_EQ(window.palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Button));
}

TEST(WindowLayout, ControlsSitWhereDesignedWithTheirTexts) {
    struct Case {
        const char* name;
        const char* parent;
        QRect rect;
        QString text;
    };
    // Rectangles are relative to the parent; the window's children stack with no gap: 0–26,
    // 26–120, 120–137 and 137–155.
    const Case cases[] = {
        {"Panel4",
         "frmMain",
         {0, 0, 666, 26},
         QStringLiteral("利用者ソフト　データ統合プログラム")},
        {"Panel5", "frmMain", {0, 26, 666, 94}, {}},
        {"edtKsvInstallPath", "Panel5", {150, 15, 368, 20}, {}},
        {"btnKsvInstallFile", "Panel5", {525, 6, 137, 38}, QStringLiteral("フォルダ選択")},
        {"btnSearchStart", "Panel5", {203, 50, 206, 38}, QStringLiteral("スタート")},
        {"ProgressBar1", "frmMain", {0, 120, 666, 17}, {}},
        {"lblStatus", "frmMain", {0, 137, 666, 18}, {}},
    };
    WindowFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget = child(*f.window, c.name);
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(widget->geometry(), c.rect) << describe(widget->geometry());
        // Texts are checked only on labels and push buttons; for other widgets the case's text
        // goes unused.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.text);
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.text);
        }
    }
}

TEST(WindowLayout, LabelIsRightJustifiedAndShowsAllOfItsText) {
    WindowFixture f;
    auto* label = f.window->findChild<QLabel*>(QStringLiteral("Label2"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget()->objectName(), QStringLiteral("Panel5"));
    EXPECT_EQ(label->text(), QStringLiteral("インストールフォルダ : "));
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    // Designed at 31,16,113,14: the right edge stays, the width grows with the rendered text.
    EXPECT_EQ(label->geometry().right() + 1, 31 + 113);
    EXPECT_EQ(label->y(), 16);
    EXPECT_EQ(label->height(), 14);
    EXPECT_GE(label->width(), 113);
    // The label is at least as wide as its rendered text, so none of it is cut off.
    EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()));
    // The edit begins at x 150, so the label ends before it.
    EXPECT_LE(label->geometry().right(), f.window->findChild<QWidget*>("edtKsvInstallPath")->x());
}

TEST(WindowLayout, ColoursFollowTheDesign) {
    struct Case {
        const char* name;
        QPalette::ColorRole role;
        QColor color;
    };
    const Case cases[] = {
        {"Panel4", QPalette::Window, QColor(0x00, 0x27, 0x4F)},
        {"Panel4", QPalette::WindowText, Qt::white},
        {"Panel5", QPalette::Window, QColor(0x00, 0x80, 0xC0)},
        {"Label2", QPalette::WindowText, Qt::white},
        {"edtKsvInstallPath", QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase)},
        {"edtKsvInstallPath", QPalette::Text, QColor(0x80, 0x80, 0x80)},
        {"btnKsvInstallFile", QPalette::ButtonText, QColor(0x00, 0x00, 0x80)},
        {"btnSearchStart", QPalette::ButtonText, QColor(0x00, 0x00, 0x80)},
    };
    WindowFixture f;
    for (const Case& c : cases) {
        // The role is printed by its numeric value.
        SCOPED_TRACE(std::string(c.name) + " role " + std::to_string(c.role));
        QWidget* widget = child(*f.window, c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->palette().color(c.role), c.color)
            << widget->palette().color(c.role).name().toStdString();
    }
    // Without autoFillBackground a widget does not paint its palette's Window colour.
    for (const char* name : {"frmMain", "Panel4", "Panel5"}) {
        SCOPED_TRACE(name);
        QWidget* widget = std::string(name) == "frmMain" ? f.window.get() : child(*f.window, name);
        EXPECT_TRUE(widget->autoFillBackground());
    }
}

TEST(WindowLayout, FontsHaveTheirSizeWeightAndAnInstalledFace) {
    struct Case {
        const char* name;
        int pixelSize;
        bool bold;
    };
    const Case cases[] = {
        {"frmMain", 11, false},
        {"Panel4", 12, true},
        {"Label2", 12, true},
        {"edtKsvInstallPath", 12, true},
        {"btnKsvInstallFile", 12, true},
        {"btnSearchStart", 12, true},
        {"lblStatus", 12, false},
    };
    WindowFixture f;
    const QString sample = QStringLiteral("利用者ソフト インストールフォルダ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget =
            std::string(c.name) == "frmMain" ? f.window.get() : child(*f.window, c.name);
        ASSERT_NE(widget, nullptr);
        const QFont font = widget->font();
        // pixelSize is -1 for a font sized in points, so these fonts must be sized in pixels.
        EXPECT_EQ(font.pixelSize(), c.pixelSize);
        EXPECT_EQ(font.bold(), c.bold);
        bool installed = false;
        // The test passes when any face in the font's family list is installed, not just the
        // first.
        for (const QString& family : font.families()) {
            installed = installed || QFontDatabase::hasFamily(family);
        }
        EXPECT_TRUE(installed) << font.families().join(u',').toStdString();
        // Every character of the Japanese text has a glyph in one of the installed faces.
        for (const QChar ch : sample) {
            bool drawn = false;
            for (const QString& family : font.families()) {
                drawn = drawn || (QFontDatabase::hasFamily(family) &&
                                  QFontMetrics(QFont(family)).inFont(ch));
            }
            EXPECT_TRUE(drawn) << "no glyph for U+" << std::hex << static_cast<int>(ch.unicode());
        }
    }
}

TEST(WindowLayout, ControlsBehaveAsDesigned) {
    WindowFixture f;
    auto* edit = f.window->findChild<QLineEdit*>(QStringLiteral("edtKsvInstallPath"));
    auto* folderButton = f.window->findChild<QPushButton*>(QStringLiteral("btnKsvInstallFile"));
    auto* startButton = f.window->findChild<QPushButton*>(QStringLiteral("btnSearchStart"));
    auto* bar = f.window->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    ASSERT_TRUE(edit && folderButton && startButton && bar);

    EXPECT_TRUE(edit->isReadOnly());
    // Right after construction, before any activation, the edit already shows the default folder,
    // even though the fixture has not created it.
    EXPECT_EQ(edit->text().toStdString(), f.defaultFolder.string());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_GT(bar->maximum(), bar->minimum());  // 0..0 would animate as busy

    struct Glyph {
        QPushButton* button;
        int size;
    };
    // The folder button's icon is 32 pixels and Start's 24; a null pixmap at that size would mean
    // the icon image did not load.
    for (const Glyph& g : {Glyph{folderButton, 32}, Glyph{startButton, 24}}) {
        SCOPED_TRACE(g.button->objectName().toStdString());
        EXPECT_EQ(g.button->iconSize(), QSize(g.size, g.size));
        ASSERT_FALSE(g.button->icon().isNull());
        EXPECT_FALSE(g.button->icon().pixmap(g.size, g.size).isNull());
    }
    // Tab order: folder button, Start, edit, then round again.
    std::vector<QString> order;
    QWidget* widget = folderButton;
    // Walks the focus chain from the folder button, keeping widgets that take Tab focus, until
    // four names are seen (one round and back to the start) or 20 steps, which ends the loop on a
    // chain that never comes back.
    for (int step = 0; step < 20 && order.size() < 4; ++step) {
        if (widget->focusPolicy() & Qt::TabFocus) {
            order.push_back(widget->objectName());
        }
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(order,
              (std::vector<QString>{
                  QStringLiteral("btnKsvInstallFile"), QStringLiteral("btnSearchStart"),
                  QStringLiteral("edtKsvInstallPath"), QStringLiteral("btnKsvInstallFile")}));
}

TEST(WindowLayout, ResizedWindowMovesAndStretchesTheAnchoredControls) {
    struct Case {
        const char* name;
        QSize size;
    };
    const Case cases[] = {
        {"wider", {866, 155}},
        {"taller", {666, 220}},
        {"wider and taller", {1000, 180}},
        {"back to designed", {666, 155}},
    };
    WindowFixture f;
    MainWindow& window = *f.window;
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.resize(c.size);
        // Handles the resize events before any geometry is read.
        QCoreApplication::processEvents();
        ASSERT_EQ(window.size(), c.size);
        const int w = c.size.width();
        const int h = c.size.height();
        // grow is how far the width exceeds the designed 666; the heights grow only Panel5.
        const int grow = w - 666;
        struct Expect {
            const char* name;
            QRect rect;
        };
        // Worked for 866 x 155: grow 200, Panel5 height 155 - 61 = 94, bar at y 120, status at y
        // 137, edit 568 wide, folder button at x 725, Start 406 wide. For 666 x 220: grow 0,
        // Panel5 159 high, bar at y 185, status at y 202.
        const Expect expected[] = {
            {"Panel4", {0, 0, w, 26}},
            {"Panel5", {0, 26, w, h - 26 - 17 - 18}},
            {"ProgressBar1", {0, h - 18 - 17, w, 17}},
            {"lblStatus", {0, h - 18, w, 18}},
            {"edtKsvInstallPath", {150, 15, 368 + grow, 20}},
            {"btnKsvInstallFile", {525 + grow, 6, 137, 38}},
            {"btnSearchStart", {203, 50, 206 + grow, 38}},
        };
        for (const Expect& e : expected) {
            SCOPED_TRACE(e.name);
            EXPECT_EQ(child(window, e.name)->geometry(), e.rect)
                << describe(child(window, e.name)->geometry());
        }
        // The label keeps its right edge at 144 at every size.
        EXPECT_EQ(child(window, "Label2")->geometry().right() + 1, 144);
    }
    window.hide();
}

TEST(WindowLayout, WindowDoesNotShrinkBelowItsDesignedSize) {
    WindowFixture f;
    f.window->show();
    // Asks for less than the designed size; the window is held at 666 x 155 and the anchored
    // button stays where designed.
    f.window->resize(400, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.window->size(), QSize(666, 155));
    EXPECT_EQ(child(*f.window, "btnKsvInstallFile")->geometry(), QRect(525, 6, 137, 38));
    f.window->hide();
}

}  // namespace
}  // namespace dtg::test
