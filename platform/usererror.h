#pragma once

#include <QString>

#include <stdexcept>

// What the user must hear: the text is shown as it stands in a one-button message box.
class UserError : public std::runtime_error
{
public:
    explicit UserError(const QString &text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};
