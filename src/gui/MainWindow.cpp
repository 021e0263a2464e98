#include "gui/MainWindow.h"
#include "db/Messages.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QThread>

// The glyphs live in a static library; its resources register only when asked for by name.
static void initGuiResources() {
    Q_INIT_RESOURCE(gui);
}

namespace dtg {

namespace {

// Designed positions, relative to the parent's client area at the designed window size.
constexpr QRect kPanel4Rect{0, 0, 666, 26};
constexpr int kProgressHeight = 17;
constexpr int kStatusHeight = MainWindow::kStatusLineHeight;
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
                       std::unique_ptr<FolderDialogService> folders_,
                       std::unique_ptr<BackupDialogService> backups_, QWidget* parent)
    : QWidget(parent),
      messages(messages_ ? std::move(messages_) : std::make_unique<QtMessageBoxService>()),
      folders(folders_ ? std::move(folders_) : std::make_unique<QtFolderDialogService>()),
      backups(backups_ ? std::move(backups_) : std::make_unique<QtBackupDialog>()),
      core(*this, environment, RunThread::Worker) {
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

MainWindow::~MainWindow() {
    // The run must not outlive the window it reports to. A call it is waiting on in this thread
    // is carried out here, so that it can reach its end.
    core.shutDown([this] { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); });
}

void MainWindow::createControls() {
    Panel4 = new QLabel(QString::fromStdU16String(msg::kBanner), this);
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

    Label2 = new QLabel(QString::fromStdU16String(msg::kFolderLabel), Panel5);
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

    btnKsvInstallFile =
        makeButton(Panel5, "btnKsvInstallFile", QString::fromStdU16String(msg::kFolderButton),
                   QStringLiteral(":/icons/folder.png"), 32);
    btnSearchStart =
        makeButton(Panel5, "btnSearchStart", QString::fromStdU16String(msg::kStartButton),
                   QStringLiteral(":/icons/start.png"), 24);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    // A range of 0..0 would animate as "busy" while nothing runs.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    // One line under the bar: what the run is doing, as the core words it.
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblStatus->setIndent(4);
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setFont(gothic(12, false));

    setTabOrder(btnKsvInstallFile, btnSearchStart);
    setTabOrder(btnSearchStart, edtKsvInstallPath);
    btnKsvInstallFile->setFocus();

    connect(btnKsvInstallFile, &QPushButton::clicked, this, &MainWindow::onFolderButton);
    connect(btnSearchStart, &QPushButton::clicked, this, &MainWindow::onStartButton);
}

// Panel4 keeps to the top, the status line to the bottom with ProgressBar1 right above it,
// Panel5 fills what is left. Inside Panel5 the edit and Start stretch with the width; the folder
// button keeps its distance to the right.
void MainWindow::layoutControls() {
    const int w = width();
    const int h = height();
    Panel4->setGeometry(0, 0, w, kPanel4Rect.height());
    lblStatus->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
    ProgressBar1->setGeometry(0, h - kStatusHeight - kProgressHeight, w, kProgressHeight);
    Panel5->setGeometry(0, kPanel4Rect.height(), w,
                        std::max(0, h - kPanel4Rect.height() - kProgressHeight - kStatusHeight));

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

// Idle: the window closes. During a run: only when the user agrees to stop it, and then once the
// run has rolled back and ended (the controller then calls closeWindow). While a handler of the
// window's own thread (the folder dialog) runs, not at all (the controller tells).
void MainWindow::closeEvent(QCloseEvent* e) {
    if (!core.closeRequested()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("mnuWindow"));
    QAction* restore = menu.addAction(QString::fromStdU16String(msg::kRestoreMenu));
    restore->setObjectName(QStringLiteral("actRestore"));
    restore->setEnabled(!core.running());
    if (menu.exec(e->globalPos()) == restore) {
        onRestoreMenu();
    }
}

void MainWindow::onRestoreMenu() {
    runGuarded(*messages, this, [this] { core.restoreMenuChosen(); });
}

void MainWindow::onActivated() {
    runGuarded(*messages, this, [this] { core.activated(); });
}

void MainWindow::onFolderButton() {
    runGuarded(*messages, this, [this] { core.folderButtonClicked(); });
}

void MainWindow::onStartButton() {
    runGuarded(*messages, this, [this] { core.startClicked(); });
}

bool MainWindow::onWindowThread() const {
    return QThread::currentThread() == thread();
}

// ---- FrontEnd. From the run's thread each call is handed to the window's thread: the boxes,
// the questions and the running state wait for it, the bar and the status line are posted in
// order.

void MainWindow::showMessage(const std::u16string& text) {
    if (!onWindowThread()) {
        QMetaObject::invokeMethod(
            this, [this, text] { showMessage(text); }, Qt::BlockingQueuedConnection);
        return;
    }
    messages->showMessage(this, QString::fromStdU16String(msg::kMessageTitle),
                          QString::fromStdU16String(text));
}

bool MainWindow::askStop(const std::u16string& text) {
    if (!onWindowThread()) {
        bool yes = false;
        QMetaObject::invokeMethod(
            this, [this, text] { return askStop(text); }, Qt::BlockingQueuedConnection, &yes);
        return yes;
    }
    return messages->askYesNo(this, QString::fromStdU16String(msg::kMessageTitle),
                              QString::fromStdU16String(text));
}

DuplicateAnswer MainWindow::askDuplicates(const std::u16string& text) {
    if (!onWindowThread()) {
        DuplicateAnswer answer = DuplicateAnswer::Cancel;
        QMetaObject::invokeMethod(
            this, [this, text, &answer] { answer = askDuplicates(text); },
            Qt::BlockingQueuedConnection);
        return answer;
    }
    return messages->askDuplicates(this, QString::fromStdU16String(msg::kMessageTitle),
                                   QString::fromStdU16String(text));
}

void MainWindow::showProgress(const ProgressLine& line) {
    if (!onWindowThread()) {
        QMetaObject::invokeMethod(
            this, [this, line] { showProgress(line); }, Qt::QueuedConnection);
        return;
    }
    ProgressBar1->setRange(0, std::max(line.barMaximum, 1));
    ProgressBar1->setValue(std::clamp(line.barPosition, 0, ProgressBar1->maximum()));
    lblStatus->setText(QString::fromStdU16String(line.text));
}

void MainWindow::runningChanged(bool running) {
    if (!onWindowThread()) {
        QMetaObject::invokeMethod(
            this, [this, running] { runningChanged(running); }, Qt::BlockingQueuedConnection);
        return;
    }
    // Whatever the run posted before this shows now, not after it.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    btnSearchStart->setText(
        QString::fromStdU16String(running ? msg::kStopButton : msg::kStartButton));
    if (running) {
        focusBeforeRun = QApplication::focusWidget();
        btnKsvInstallFile->setEnabled(false);
        return;
    }
    btnKsvInstallFile->setEnabled(true);
    // Disabling the folder button moved the focus away from it; it goes back.
    if (focusBeforeRun) {
        focusBeforeRun->setFocus();
    }
    focusBeforeRun = nullptr;
}

void MainWindow::closeWindow() {
    if (!onWindowThread()) {
        QMetaObject::invokeMethod(
            this, [this] { closeWindow(); }, Qt::BlockingQueuedConnection);
        return;
    }
    close();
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
    if (!chosen) {
        return std::nullopt;
    }
    return chosen->toStdU16String();
}

std::optional<std::size_t> MainWindow::chooseBackup(const std::vector<BackupRow>& rows) {
    return backups->chooseBackup(this, rows);
}

}  // namespace dtg
