#include "gui/Dialogs.h"

#include <exception>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "db/Database.h"
#include "db/Messages.h"

namespace dtg {

namespace {

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    // The message texts carry Windows line ends; a lone CR would show as a stray glyph here.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(icon, title, shown, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace

void QtMessageBoxService::showMessage(QWidget* parent, const QString& title, const QString& text) {
    showBox(parent, QMessageBox::NoIcon, title, text);
}

void QtMessageBoxService::showError(QWidget* parent, const QString& title, const QString& text) {
    showBox(parent, QMessageBox::Critical, title, text);
}

bool QtMessageBoxService::askYesNo(QWidget* parent, const QString& title, const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, title, shown, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton* yes = box.addButton(QString::fromStdU16String(msg::kYes), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QString::fromStdU16String(msg::kNo), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

DuplicateAnswer QtMessageBoxService::askDuplicates(QWidget* parent, const QString& title,
                                                   const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::NoIcon, title, shown, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // One role for all three, so that every platform's button order keeps the order added.
    QPushButton* onlyNew =
        box.addButton(QString::fromStdU16String(msg::kAnswerOnlyNew), QMessageBox::ActionRole);
    QPushButton* all =
        box.addButton(QString::fromStdU16String(msg::kAnswerAll), QMessageBox::ActionRole);
    QPushButton* cancel =
        box.addButton(QString::fromStdU16String(msg::kAnswerCancel), QMessageBox::ActionRole);
    box.setDefaultButton(onlyNew);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == onlyNew) {
        return DuplicateAnswer::OnlyNew;
    }
    return box.clickedButton() == all ? DuplicateAnswer::All : DuplicateAnswer::Cancel;
}

std::optional<QString> QtFolderDialogService::chooseFolder(QWidget* parent,
                                                           const QString& startFolder) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgSelectFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir()) {
        dialog.setDirectory(startFolder);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(QFileInfo(chosen.front()).absoluteFilePath());
}

QString dialogTextOfCurrentException() {
    try {
        throw;
    } catch (const std::exception&) {
        return QString::fromStdString(currentExceptionText());
    } catch (...) {
        return QString();
    }
}

void runGuarded(MessageBoxService& messages, QWidget* parent,
                const std::function<void()>& handler) {
    // Qt does not let exceptions cross its event loop; a handler's failure is shown here, and
    // the window stays usable.
    try {
        handler();
    } catch (...) {
        messages.showError(parent, QString::fromStdU16String(msg::kMessageTitle),
                           dialogTextOfCurrentException());
    }
}

}  // namespace dtg
