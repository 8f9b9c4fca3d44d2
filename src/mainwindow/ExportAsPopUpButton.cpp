/*
 * Emits popupHidden after the base class closes the menu, whether or not an item was chosen.
 */
#include "ExportAsPopUpButton.h"

namespace corvane {

void ExportAsPopUpButton::hidePopup() {
    QComboBox::hidePopup();
    emit popupHidden();
}

} // namespace corvane
