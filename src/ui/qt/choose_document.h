#pragma once
// The file chooser a run started from the desktop without a document shows when no word
// processor answers.

#include <optional>
#include <string>

namespace ui::qt {

// Asks for the document to work on (.docx, .docm, .dotx, .dotm, .odt, .fodt), starting in
// `folder`; its path, or nothing when the user cancels. The dialog's object name is
// "chooseDocument".
std::optional<std::string> ChooseDocument(const std::string& folder);

}  // namespace ui::qt
