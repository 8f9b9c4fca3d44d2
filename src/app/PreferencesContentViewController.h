#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace corvane {

// The preferences pane: two check boxes and the XML extension pop-up, each
// written to the store (and flushed) the moment the user changes it. The pane
// reads the store once, when it is made; it is the only writer of these keys,
// so controls and store agree from then on.
class PreferencesContentViewController : public QWidget {
    Q_OBJECT
public:
    explicit PreferencesContentViewController(QWidget *parent = nullptr);

    QCheckBox *automaticallyClearConvertedItemsAfterExportCheckbox() const {
        return _automaticallyClearConvertedItemsAfterExportCheckbox;
    }
    QCheckBox *whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox() const {
        return _whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox;
    }
    QComboBox *preferredFileExtensionForXMLExportPopUpButton() const {
        return _preferredFileExtensionForXMLExportPopUpButton;
    }

    // The actions read the control that sent them.
    void automaticallyClearConvertedItemsCheckboxAction(QCheckBox *sender);
    void whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckboxAction(QCheckBox *sender);
    void prefFilenameExtensionForXMLExportPopUpButtonAction(QComboBox *sender);

private:
    void viewDidLoad();

    QCheckBox *_automaticallyClearConvertedItemsAfterExportCheckbox;
    QCheckBox *_whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox;
    QComboBox *_preferredFileExtensionForXMLExportPopUpButton;
};

} // namespace corvane
