#pragma once

#include "errors/Exceptions.h"

#include <QString>

#include <exception>
#include <optional>

namespace trevian {

// The error box's text: the message, with a full stop when its last character sorts after "."
// (compared by code unit, so "," "-" " " and "." itself get none and Cyrillic letters get one).
QString ErrorBoxText(const QString& message);

// The exception an error box shows for a failure: ours as it is, anything else as an internal
// error, with its text when it has one; nothing for no failure or for the silent abort.
std::optional<Exception> ExceptionToShow(std::exception_ptr error);
inline constexpr char InternalErrorText[] = "Внутренняя ошибка программы";

// An application-modal box with the error icon and a single OK button; returns when it is closed.
void ShowErrorBox(const QString& title, const QString& text);

// The run-time's own report of a math error ("pow: DOMAIN error"): titled with the executable's
// file name, shown as it is, and the computation goes on.
void ShowMathError(const QString& message);

} // namespace trevian
