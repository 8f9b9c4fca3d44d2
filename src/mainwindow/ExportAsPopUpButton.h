#pragma once

#include <QComboBox>

namespace corvane {

// A row's export-format pop-up while it is being used; it says when its menu closes,
// chosen or not, so the cell can commit and return to its painted form.
class ExportAsPopUpButton : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;

signals:
    void popupHidden();
};

} // namespace corvane
