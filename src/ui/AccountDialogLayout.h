#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

class QDialog;
class QLineEdit;
class QPushButton;

// The form of the password dialogs: labelled edits one under another, the submit and cancel buttons below.
void LayOutAccountForm(QDialog& dialog, std::initializer_list<std::pair<QString, QLineEdit*>> rows, QPushButton* submit,
                       QPushButton* cancel);

// A push button with its caption and object name.
QPushButton* NewDialogButton(QDialog& dialog, const QString& caption, const char* objectName);

// "The connection is gone" for a request that could not be sent.
QString RequestNotSentText();
