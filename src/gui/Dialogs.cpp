/*
 * Qt implementations of the modal message, folder and backup services, together with a guard that
 * turns a handler's exception into an error box. Each service builds its dialog for one call, runs
 * it with exec() and maps the clicked button or selection to a plain answer. The backup dialog is
 * built by makeBackupDialog; chooseBackup later finds its list again by the object name
 * "lstBackups", so that name ties the two functions together. runGuarded relies on
 * dialogTextOfCurrentException, which must run inside a catch handler.
 */
#include "gui/Dialogs.h"

#include <exception>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "db/Database.h"
#include "db/Messages.h"

namespace dtg {

namespace {

// Shared by showMessage and showError, which differ only in the icon. Plain-text format makes any
// markup-like text show literally. OK is both the default and the Escape button, so Enter, Escape
// and closing the box all end on OK.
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

// Escape and closing the box answer the "no" button, so the result is true only when "yes" was
// actually clicked.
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
    // Any button other than onlyNew and all, including a missing click, answers Cancel.
    return box.clickedButton() == all ? DuplicateAnswer::All : DuplicateAnswer::Cancel;
}

std::optional<QString> QtFolderDialogService::chooseFolder(QWidget* parent,
                                                           const QString& startFolder) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgSelectFolder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A start folder that is empty or is not an existing directory is skipped, and QFileDialog
    // opens at its own default.
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir()) {
        dialog.setDirectory(startFolder);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // An accepted dialog without a selection is still treated as cancelled. In directory mode only
    // the first entry is used.
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    // A relative selection is made absolute. On Windows, for example, "C:/data" is returned as
    // "C:\data".
    return QDir::toNativeSeparators(QFileInfo(chosen.front()).absoluteFilePath());
}

// The layout, the list and the buttons are parented to the dialog and freed with it. The caller
// owns the returned dialog.
std::unique_ptr<QDialog> makeBackupDialog(QWidget* parent, const std::vector<BackupRow>& rows) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(QStringLiteral("dlgRestore"));
    dialog->setWindowTitle(QString::fromStdU16String(msg::kRestoreTitle));
    auto* layout = new QVBoxLayout(dialog.get());

    QString intro = QString::fromStdU16String(msg::kRestoreListIntro);
    intro.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* label = new QLabel(intro, dialog.get());
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);

    auto* list = new QTreeWidget(dialog.get());
    list->setObjectName(QStringLiteral("lstBackups"));
    list->setColumnCount(3);
    list->setHeaderLabels({QString::fromStdU16String(msg::kRestoreColumnTime),
                           QString::fromStdU16String(msg::kRestoreColumnSize),
                           QString::fromStdU16String(msg::kRestoreColumnWritten)});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    // Items are added in the order of `rows`, so a top-level item's index equals its row index,
    // and that index is what chooseBackup returns.
    for (const BackupRow& row : rows) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, QString::fromStdU16String(row.time));
        item->setText(1, QString::fromStdU16String(row.size));
        item->setText(2, QString::fromStdU16String(row.written));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // The file name, as the messages name the backup.
        for (int column = 0; column < 3; ++column) {
            item->setToolTip(column, QString::fromStdU16String(row.name));
        }
    }
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
    // Preselecting the first row enables Restore at once. With no rows, nothing is current and
    // Restore stays disabled.
    if (list->topLevelItemCount() > 0) {
        list->setCurrentItem(list->topLevelItem(0));
    }
    layout->addWidget(list);

    auto* buttons = new QDialogButtonBox(dialog.get());
    QPushButton* restore = buttons->addButton(QString::fromStdU16String(msg::kRestoreButton),
                                              QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("btnRestore"));
    QPushButton* cancel = buttons->addButton(QString::fromStdU16String(msg::kCancelButton),
                                             QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    restore->setEnabled(list->currentItem() != nullptr);
    // Keeps Restore enabled exactly while a row is current, for example when the selection is
    // cleared.
    QObject::connect(
        list, &QTreeWidget::currentItemChanged, restore,
        [restore](QTreeWidgetItem* current) { restore->setEnabled(current != nullptr); });
    // A double click accepts the dialog, and chooseBackup then reads the list's current item.
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(640, 240);
    return dialog;
}

std::optional<std::size_t> QtBackupDialog::chooseBackup(QWidget* parent,
                                                        const std::vector<BackupRow>& rows) {
    const std::unique_ptr<QDialog> dialog = makeBackupDialog(parent, rows);
    if (dialog->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Found by object name, so renaming "lstBackups" in makeBackupDialog would make this lookup
    // return null.
    const auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("lstBackups"));
    // indexOfTopLevelItem gives -1 when there is no current item, and that case answers nothing.
    const int index = list->indexOfTopLevelItem(list->currentItem());
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(index);
}

QString dialogTextOfCurrentException() {
    try {
        // Rethrows the exception being handled so it can be classified. Calling this outside a
        // handler makes the bare throw call std::terminate.
        throw;
    } catch (const std::exception&) {
        // currentExceptionText supplies the standard exception's what(), read as UTF-8. Anything
        // not derived from std::exception yields an empty text below.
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
        // Every exception is caught here, so a failing handler returns normally after the error
        // box has been closed.
        handler();
    } catch (...) {
        messages.showError(parent, QString::fromStdU16String(msg::kMessageTitle),
                           dialogTextOfCurrentException());
    }
}

}  // namespace dtg
