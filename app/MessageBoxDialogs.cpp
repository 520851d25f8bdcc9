/*
 * Implements the program's dialogs with QMessageBox and QFileDialog. Each dialog is parented to
 * the active window and is application-modal. showBox turns CR line breaks into newlines, labels
 * the standard buttons in Chinese and returns the button pressed. The Ask methods convert that
 * button into a bool or a TAnswer.
 */
#include "app/MessageBoxDialogs.h"

#include "GHelper/TextHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {
QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString &title,
                                    const QString &text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    // The texts separate lines with CR (and CR LF inside database messages).
    QString shown = text;
    // CR LF is replaced first; otherwise "a\r\nb" would become "a\n\nb" instead of "a\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(icon, title, shown, buttons, QApplication::activeWindow());
    box.setDefaultButton(defaultButton);
    // Chinese whether or not Qt's own translations could be loaded.
    for (auto [button, caption] : {std::pair{QMessageBox::Yes, u"是"},
                                   {QMessageBox::No, u"否"},
                                   {QMessageBox::Cancel, u"取消"},
                                   {QMessageBox::Ok, u"确定"}})
        if (QAbstractButton *b = box.button(button))
            b->setText(QString::fromUtf16(caption));
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
} // namespace

void TMessageBoxDialogs::ShowMessage(const QString &text)
{
    showBox(QMessageBox::NoIcon, ProgramCaption(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void TMessageBoxDialogs::ShowInfo(const QString &text)
{
    showBox(QMessageBox::Information, QStringLiteral("完成"), text, QMessageBox::Ok,
            QMessageBox::Ok);
}

void TMessageBoxDialogs::ShowError(const QString &text)
{
    showBox(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool TMessageBoxDialogs::AskYesNo(const QString &text)
{
    // Yes is the default button, so Enter confirms.
    return showBox(QMessageBox::Question, QStringLiteral("确认"), text,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

TAnswer TMessageBoxDialogs::AskYesNoCancel(const QString &text)
{
    // Esc and the window's close button answer 取消.
    switch (showBox(QMessageBox::Question, QStringLiteral("确认"), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return TAnswer::Yes;
    case QMessageBox::No:
        return TAnswer::No;
    // Any result other than Yes or No, including Escape, counts as Cancel.
    default:
        return TAnswer::Cancel;
    }
}

QString TMessageBoxDialogs::ChooseOpenFile(const QString &title, const QString &filter)
{
    // An empty string means the user chose no file.
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), filter);
}

QString TMessageBoxDialogs::ChooseSaveFile(const QString &title, const QString &filter,
                                           const QString &suggestedName)
{
    QFileDialog dialog(QApplication::activeWindow(), title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // With a suggested name such as Week.csv, a name typed without a suffix gets .csv appended.
    dialog.setDefaultSuffix(QFileInfo(suggestedName).suffix());
    dialog.selectFile(suggestedName);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Returns an empty string on cancel or when no file was selected.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
