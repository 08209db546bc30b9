#pragma once

class QWidget;

namespace kelvane {

// "Empty Recycle Bin": asks, then empties every trash folder of the user and
// tells what was freed and what could not be deleted.
void EmptyTrashWithQuestion(QWidget& parent);

} // namespace kelvane
