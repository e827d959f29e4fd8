#pragma once

#include <QString>

#include <exception>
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

// The text an error shows the user: a UserError's own, else what the exception says.
inline QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UserError &userError) {
        return userError.text();
    } catch (const std::exception &other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
