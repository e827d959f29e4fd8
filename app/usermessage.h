#pragma once

#include <QString>

#include <functional>

// Every modal message of the program: a box with one OK button that returns when closed.
void showMessageBox(const QString &text);

// Replaces the box, for tests that record the texts; an empty handler brings the box back.
// Returns the handler in place before.
using MessageHandler = std::function<void(const QString &text)>;
MessageHandler setMessageHandler(MessageHandler handler);

// Runs a command handler; a UserError it raises is shown in the box and the program keeps
// the state the handler left.
void runCommand(const std::function<void()> &command);
