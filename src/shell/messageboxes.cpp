// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes of the program and their test seam.
#include "shell/messageboxes.h"

#include "shell/settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Shows the program's message boxes, or lets an installed responder answer in their place. The
// public functions turn a text into a request and pass it to Show(), which asks the responder
// first and otherwise builds the box, runs it and translates the pressed button into an answer.
// The responder is one state shared by the whole process, so whoever replaces it has to put the
// previous one back; ScopedMessageBoxResponder does so on destruction.
MessageBoxResponder &Responder()
{
    static MessageBoxResponder responder;
    return responder;
}

// A question box that tells a close by its own close box apart from "&Nein":
// Qt's box would count the close box as its escape button.
class TalveroMessageBox : public QMessageBox {
public:
    TalveroMessageBox(MessageBoxKind kind, QWidget *parent) : QMessageBox(parent), m_kind(kind) {}

    MessageBoxKind kind() const { return m_kind; }
    bool closedByCloseBox() const { return m_closedByCloseBox; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (m_kind != MessageBoxKind::Question) {
            QMessageBox::closeEvent(event);
            return;
        }
        // QMessageBox's handler would record the escape button "&Nein" as clicked. Going straight
        // to QDialog's leaves no button clicked, and the flag lets AnswerOf() report Closed. The
        // Escape key does not come this way: it clicks "&Nein".
        m_closedByCloseBox = true;
        QDialog::closeEvent(event);
    }

private:
    MessageBoxKind m_kind;
    bool m_closedByCloseBox = false;
};

QString ExecutableFileName()
{
    const QString path = ExecutablePath();
    return path.isEmpty() ? ApplicationTitle() : QFileInfo(path).fileName();
}

MessageBoxAnswer Show(MessageBoxKind kind, const QString &caption, const QString &text)
{
    const MessageBoxRequest request{kind, caption, text};
    // A copy runs: a responder that puts another one in its place must not
    // destroy itself while it runs.
    if (const MessageBoxResponder responder = Responder())
        return responder(request);
    // An open modal dialog comes before the active window, so that the box lies above the dialog
    // the user is working in. With neither, the box has no parent.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    std::unique_ptr<QMessageBox> box = CreateMessageBox(request, parent);
    box->exec();
    // The answer is read while the box still exists; it is destroyed on return.
    return AnswerOf(*box);
}

} // namespace

QString ApplicationTitle()
{
    return QStringLiteral("Talvero");
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder)
{
    // The old responder is moved out before the new one takes its place, so the caller can restore
    // it.
    MessageBoxResponder previous = std::move(Responder());
    Responder() = std::move(responder);
    return previous;
}

ScopedMessageBoxResponder::ScopedMessageBoxResponder(MessageBoxResponder responder)
    : m_previous(SetMessageBoxResponder(std::move(responder)))
{
}

ScopedMessageBoxResponder::~ScopedMessageBoxResponder()
{
    // Nested objects must end in reverse order: if B was installed over A, the end of B brings A
    // back, and the end of A what was there before.
    SetMessageBoxResponder(std::move(m_previous));
}

std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest &request, QWidget *parent)
{
    auto box = std::make_unique<TalveroMessageBox>(request.kind, parent);
    box->setWindowTitle(request.caption);
    box->setText(request.text);
    // Plain text keeps Qt from reading "<" or "&" in a message, such as one with a file name, as
    // markup.
    box->setTextFormat(Qt::PlainText);
    switch (request.kind) {
    case MessageBoxKind::Error: {
        box->setIcon(QMessageBox::Critical);
        QPushButton *ok = box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        break;
    }
    case MessageBoxKind::Notice: {
        box->setIcon(QMessageBox::NoIcon);
        QPushButton *ok = box->addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        break;
    }
    case MessageBoxKind::Question: {
        box->setIcon(QMessageBox::Information);
        QPushButton *ja = box->addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        QPushButton *nein = box->addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        box->setDefaultButton(ja);
        box->setEscapeButton(nein);
        break;
    }
    case MessageBoxKind::QuestionWithCancel: {
        box->setIcon(QMessageBox::Information);
        QPushButton *ja = box->addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        box->addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        QPushButton *abbrechen = box->addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box->setDefaultButton(ja);
        // This kind keeps QMessageBox's own close handling, so the close box counts as a click on
        // "Abbrechen".
        box->setEscapeButton(abbrechen);
        break;
    }
    }
    return box;
}

MessageBoxAnswer AnswerOf(const QMessageBox &box)
{
    // A box that CreateMessageBox() did not build gives null here and ends at Ok below.
    const auto *own = dynamic_cast<const TalveroMessageBox *>(&box);
    QAbstractButton *clicked = box.clickedButton();
    if (own && own->kind() == MessageBoxKind::Question) {
        if (own->closedByCloseBox() || !clicked)
            return MessageBoxAnswer::Closed;
        // The button's role decides, not its caption, so the texts can change without touching
        // this.
        return box.buttonRole(clicked) == QMessageBox::YesRole
            ? MessageBoxAnswer::Ja
            : MessageBoxAnswer::Nein;
    }
    if (own && own->kind() == MessageBoxKind::QuestionWithCancel) {
        if (!clicked)
            return MessageBoxAnswer::Abbrechen;
        switch (box.buttonRole(clicked)) {
        case QMessageBox::YesRole:
            return MessageBoxAnswer::Ja;
        case QMessageBox::NoRole:
            return MessageBoxAnswer::Nein;
        default:
            return MessageBoxAnswer::Abbrechen;
        }
    }
    return MessageBoxAnswer::Ok;
}

void ShowErrorBox(const QString &text)
{
    Show(MessageBoxKind::Error, ApplicationTitle(), text);
}

void ShowMessage(const QString &text)
{
    Show(MessageBoxKind::Notice, ExecutableFileName(), text);
}

MessageBoxAnswer AskQuestion(const QString &text)
{
    return Show(MessageBoxKind::Question, QStringLiteral("Information"), text);
}

MessageBoxAnswer AskQuestionWithCancel(const QString &text)
{
    const MessageBoxAnswer answer = Show(MessageBoxKind::QuestionWithCancel, QStringLiteral("Information"), text);
    // The real box does not give Closed for this kind, but a responder may; callers then still see
    // only the way back.
    return answer == MessageBoxAnswer::Closed ? MessageBoxAnswer::Abbrechen : answer;
}
