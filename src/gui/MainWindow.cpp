#include "gui/MainWindow.h"
#include "run/Messages.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>

// The glyphs live in a static library; its resources register only when asked for by name.
static void initGuiResources() {
    Q_INIT_RESOURCE(gui);
}

namespace dtg {

namespace {

// Designed positions, relative to the parent's client area at the designed window size.
constexpr QRect kPanel4Rect{0, 0, 666, 26};
constexpr int kProgressHeight = 17;
constexpr QRect kLabel2Rect{31, 16, 113, 14};
constexpr QRect kEditRect{150, 15, 368, 20};
constexpr QRect kFolderButtonRect{525, 6, 137, 38};
constexpr QRect kStartButtonRect{203, 50, 206, 38};

const QColor kPanel4Color{0x00, 0x27, 0x4F};
const QColor kPanel5Color{0x00, 0x80, 0xC0};
const QColor kNavy{0x00, 0x00, 0x80};
const QColor kGrey{0x80, 0x80, 0x80};

// The designed faces are Windows fonts. The nearest faces here: DejaVu Sans for Verdana (same
// lineage, same wide shapes), IPAGothic for the Japanese text and for the Gothic faces.
QFont makeFont(const QStringList& families, int pixelSize, bool bold) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont verdana(int pixelSize, bool bold) {
    return makeFont(
        {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("IPAGothic")},
        pixelSize, bold);
}

QFont gothic(int pixelSize, bool bold) {
    return makeFont({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                     QStringLiteral("DejaVu Sans")},
                    pixelSize, bold);
}

QFont gulim(int pixelSize, bool bold) {
    return makeFont(
        {QStringLiteral("Gulim"), QStringLiteral("IPAGothic"), QStringLiteral("DejaVu Sans")},
        pixelSize, bold);
}

void paint(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text,
                        const QString& glyph, int glyphSize) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(verdana(12, true));
    paint(button, QPalette::ButtonText, kNavy);
    button->setIcon(QIcon(glyph));
    button->setIconSize(QSize(glyphSize, glyphSize));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

MainWindow::MainWindow(FormEnvironment environment, std::unique_ptr<MessageBoxService> messages_,
                       std::unique_ptr<FolderDialogService> folders_, QWidget* parent)
    : QWidget(parent),
      messages(messages_ ? std::move(messages_) : std::make_unique<QtMessageBoxService>()),
      folders(folders_ ? std::move(folders_) : std::make_unique<QtFolderDialogService>()),
      core(*this, environment) {
    initGuiResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromStdU16String(msg::kWindowCaption));
    setFont(verdana(11, false));
    setAutoFillBackground(true);
    paint(this, QPalette::Window, QApplication::palette().color(QPalette::Button));

    createControls();
    edtKsvInstallPath->setText(QString::fromStdU16String(environment.defaultInstallFolder));
    edtKsvInstallPath->setCursorPosition(0);

    // Narrower than designed, the folder button would cover the edit.
    setMinimumSize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);
    layoutControls();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                        screen->availableGeometry()));
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    Panel4 = new QLabel(QStringLiteral("利用者ソフト　データ統合プログラム"), this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setAlignment(Qt::AlignCenter);
    Panel4->setAutoFillBackground(true);
    Panel4->setFont(verdana(12, true));
    paint(Panel4, QPalette::Window, kPanel4Color);
    paint(Panel4, QPalette::WindowText, Qt::white);

    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setAutoFillBackground(true);
    Panel5->setFont(gulim(11, true));
    paint(Panel5, QPalette::Window, kPanel5Color);
    paint(Panel5, QPalette::WindowText, Qt::white);

    Label2 = new QLabel(QStringLiteral("インストールフォルダ : "), Panel5);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label2->setFont(verdana(12, true));
    paint(Label2, QPalette::WindowText, Qt::white);

    edtKsvInstallPath = new QLineEdit(Panel5);
    edtKsvInstallPath->setObjectName(QStringLiteral("edtKsvInstallPath"));
    edtKsvInstallPath->setReadOnly(true);
    edtKsvInstallPath->setFont(gothic(12, true));
    paint(edtKsvInstallPath, QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
    paint(edtKsvInstallPath, QPalette::Text, kGrey);

    btnKsvInstallFile = makeButton(Panel5, "btnKsvInstallFile", QStringLiteral("フォルダ選択"),
                                   QStringLiteral(":/icons/folder.png"), 32);
    btnSearchStart = makeButton(Panel5, "btnSearchStart", QStringLiteral("スタート"),
                                QStringLiteral(":/icons/start.png"), 24);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    // A range of 0..0 would animate as "busy" while nothing runs.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    setTabOrder(btnKsvInstallFile, btnSearchStart);
    setTabOrder(btnSearchStart, edtKsvInstallPath);
    btnKsvInstallFile->setFocus();

    connect(btnKsvInstallFile, &QPushButton::clicked, this, &MainWindow::onFolderButton);
    connect(btnSearchStart, &QPushButton::clicked, this, &MainWindow::onStartButton);
}

// Panel4 keeps to the top, ProgressBar1 to the bottom, Panel5 fills what is left. Inside Panel5
// the edit and Start stretch with the width; the folder button keeps its distance to the right.
void MainWindow::layoutControls() {
    const int w = width();
    const int h = height();
    Panel4->setGeometry(0, 0, w, kPanel4Rect.height());
    ProgressBar1->setGeometry(0, h - kProgressHeight, w, kProgressHeight);
    Panel5->setGeometry(0, kPanel4Rect.height(), w,
                        std::max(0, h - kPanel4Rect.height() - kProgressHeight));

    const int grow = Panel5->width() - kClientWidth;
    // Label2 keeps its right edge, like a right-justified label that sizes itself to its text.
    const int labelWidth = std::max(kLabel2Rect.width(), Label2->sizeHint().width());
    Label2->setGeometry(kLabel2Rect.right() + 1 - labelWidth, kLabel2Rect.top(), labelWidth,
                        kLabel2Rect.height());
    edtKsvInstallPath->setGeometry(kEditRect.adjusted(0, 0, grow, 0));
    btnKsvInstallFile->setGeometry(kFolderButtonRect.translated(grow, 0));
    btnSearchStart->setGeometry(kStartButtonRect.adjusted(0, 0, grow, 0));
}

bool MainWindow::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) {
        onActivated();
    }
    return handled;
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutControls();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Closing during a run would pull the form away from under its own handler.
    if (busy) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void MainWindow::onActivated() {
    if (busy) {
        return;
    }
    if (skipActivation) {
        skipActivation = false;
        if (dialogReturned.isValid() &&
            dialogReturned.elapsed() <= static_cast<qint64>(dialogGrace.count())) {
            return;
        }
    }
    runHandler(false, [](MainForm& form) { form.activated(); });
}

void MainWindow::onFolderButton() {
    runHandler(false, [](MainForm& form) { form.folderButtonClicked(); });
}

void MainWindow::onStartButton() {
    runHandler(true, [](MainForm& form) { form.startClicked(); });
}

void MainWindow::runHandler(bool lockButtons, void (*handler)(MainForm&)) {
    if (busy) {
        return;
    }
    busy = true;
    const QPointer<QWidget> focused = QApplication::focusWidget();
    if (lockButtons) {
        btnKsvInstallFile->setEnabled(false);
        btnSearchStart->setEnabled(false);
    }
    runGuarded(*messages, this, [this, handler] { handler(core); });
    if (lockButtons) {
        btnKsvInstallFile->setEnabled(true);
        btnSearchStart->setEnabled(true);
        if (focused) {
            focused->setFocus();
        }
    }
    busy = false;
}

void MainWindow::showMessage(const std::u16string& text) {
    messages->showMessage(this, QString::fromStdU16String(msg::kMessageTitle),
                          QString::fromStdU16String(text));
}

void MainWindow::setProgressMax(int32_t maximum) {
    // A maximum of 0 would make the bar animate as "busy"; 0..1 at position 0 shows it empty.
    ProgressBar1->setRange(0, std::max(maximum, 1));
    keepResponsive();
}

void MainWindow::setProgressPosition(int32_t position) {
    ProgressBar1->setValue(std::clamp(position, 0, ProgressBar1->maximum()));
    keepResponsive();
}

// A run holds the event loop until it ends. Letting paint and window-system events through now
// and then keeps the bar moving and the window from looking hung; user input stays queued and
// reaches only disabled buttons or the modal message box that ends the run.
void MainWindow::keepResponsive() {
    constexpr qint64 kRepaintEveryMs = 30;
    if (!busy) {
        return;
    }
    if (lastRepaint.isValid() && lastRepaint.elapsed() < kRepaintEveryMs) {
        return;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    lastRepaint.restart();
}

bool MainWindow::askYesNo(const std::u16string& text) {
    return messages->askYesNo(this, QString::fromStdU16String(msg::kMessageTitle),
                              QString::fromStdU16String(text));
}

// Shown in the caption, after the window's own title, until it is cleared.
void MainWindow::setStatusText(const std::u16string& text) {
    QString caption = QString::fromStdU16String(msg::kWindowCaption);
    if (!text.empty()) {
        caption += QStringLiteral("　") + QString::fromStdU16String(text);
    }
    setWindowTitle(caption);
    keepResponsive();
}

std::u16string MainWindow::folderText() const {
    return edtKsvInstallPath->text().toStdU16String();
}

void MainWindow::setFolderText(const std::u16string& text) {
    edtKsvInstallPath->setText(QString::fromStdU16String(text));
    // Show a long path from its start, as the user reads it.
    edtKsvInstallPath->setCursorPosition(0);
    edtKsvInstallPath->setToolTip(edtKsvInstallPath->text());
}

std::optional<std::u16string> MainWindow::selectFolder() {
    const std::optional<QString> chosen = folders->chooseFolder(this, edtKsvInstallPath->text());
    // The window is activated again once the dialog has gone; that activation must not replace
    // the folder just chosen with the one from the settings file.
    skipActivation = true;
    dialogReturned.restart();
    if (!chosen) {
        return std::nullopt;
    }
    return chosen->toStdU16String();
}

}  // namespace dtg
