#pragma once

#include <QString>

namespace trevian {

// Object names of the prompt's parts, for the tests that drive it.
namespace prompt_parts {
inline constexpr char kDialog[] = "PromptDialog";
inline constexpr char kLabel[] = "PromptLabel";
inline constexpr char kEdit[] = "PromptEdit";
inline constexpr char kOk[] = "PromptOk";
inline constexpr char kCancel[] = "PromptCancel";
} // namespace prompt_parts

// The longest text the prompt's edit field takes.
inline constexpr int kPromptMaxLength = 255;

// A modal text prompt centred on the screen: the caption as its title, the prompt above an edit
// field that holds the default text fully selected, and the buttons "OK" (Enter) and "Cancel"
// (Escape). Returns the edited text when confirmed, the default unchanged when cancelled or closed.
QString PromptText(const QString& caption, const QString& prompt, const QString& defaultText);

} // namespace trevian
