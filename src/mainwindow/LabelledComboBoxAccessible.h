#pragma once

class QComboBox;
class QWidget;

namespace corvane::LabelledComboBoxAccessible {

// On Linux, Qt's accessible combo box is named by its current value ("XML"),
// and takes a label only from a QLabel whose buddy it is, so a pop-up that a
// check box (or nothing visible) labels is announced as a bare value. After
// this call the pop-up's name is its accessibleName, else the label's text, and
// with a label it is "labelled by" that widget, which screen readers read
// before the value. Call it before the pop-up is first shown.
void install(QComboBox *comboBox, QWidget *label = nullptr);

} // namespace corvane::LabelledComboBoxAccessible
