// SPDX-License-Identifier: GPL-3.0-or-later
// The program's three message boxes (error, notice, question) and the seam
// through which tests answer them instead of a user.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

enum class MessageBoxKind {
    Error,    // caption "Talvero", stop symbol, "OK"
    Notice,   // caption the executable's file name, no symbol, "&OK"
    Question, // caption "Information", information symbol, "&Ja" / "&Nein"
    QuestionWithCancel, // as Question, with "Abbrechen" as a third button
};

enum class MessageBoxAnswer {
    Ok,     // the only button of an error box or a notice
    Ja,
    Nein,
    Closed, // the box was closed by its close box, no button was pressed
    Abbrechen,
};

struct MessageBoxRequest {
    MessageBoxKind kind;
    QString caption;
    QString text;
};

using MessageBoxResponder = std::function<MessageBoxAnswer(const MessageBoxRequest &)>;

// The application's title: the caption of the error box.
QString ApplicationTitle();

// Installs a responder that answers every box in place of the user and
// returns the one it replaces. An empty responder shows the real boxes.
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

// Installs a responder for the lifetime of the object (tests).
class ScopedMessageBoxResponder {
public:
    explicit ScopedMessageBoxResponder(MessageBoxResponder responder);
    ~ScopedMessageBoxResponder();
    ScopedMessageBoxResponder(const ScopedMessageBoxResponder &) = delete;
    ScopedMessageBoxResponder &operator=(const ScopedMessageBoxResponder &) = delete;

private:
    MessageBoxResponder m_previous;
};

// The error box: the error's text, caption "Talvero", stop symbol, OK.
void ShowErrorBox(const QString &text);

// The plain notice: the text, caption the executable's file name, "&OK".
void ShowMessage(const QString &text);

// The question: caption "Information", information symbol, "&Ja" (Enter) and
// "&Nein" (Escape). Returns Ja, Nein or Closed (the box's own close box).
MessageBoxAnswer AskQuestion(const QString &text);

// The question with a way back: "&Ja" (Enter), "&Nein" and "Abbrechen"
// (Escape). Returns Ja, Nein or Abbrechen; its close box counts as
// Abbrechen, since nothing may happen that the user did not choose.
MessageBoxAnswer AskQuestionWithCancel(const QString &text);

// Builds the real box for a request, ready for exec(), as the functions above
// show it; AnswerOf() reads the answer after exec().
std::unique_ptr<QMessageBox> CreateMessageBox(const MessageBoxRequest &request, QWidget *parent);
MessageBoxAnswer AnswerOf(const QMessageBox &box);
