/*
 * Builds the preferences pane and keeps three settings in step with UserDefaults. The constructor
 * makes the controls, lays them out, and connects each user-only signal to its action. It then
 * calls viewDidLoad to load the stored values. Each action writes the one key that belongs to the
 * control that sent it.
 */
#include "PreferencesContentViewController.h"

#include "mainwindow/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvane {

namespace {
const QString plistExtension = QStringLiteral("plist");
const QString xmlExtension = QStringLiteral("xml");
} // namespace

PreferencesContentViewController::PreferencesContentViewController(QWidget *parent)
    : QWidget(parent),
      _automaticallyClearConvertedItemsAfterExportCheckbox(
          new QCheckBox(tr("Remove converted files from the list after saving them"), this)),
      _whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox(
          new QCheckBox(tr("When converting CSV files, use the first row as dictionary keys if possible"), this)),
      _preferredFileExtensionForXMLExportPopUpButton(new QComboBox(this)) {
    setObjectName(QStringLiteral("PreferencesContentViewController"));
    // Each control gets a fixed object name, so findChild can find it by that name.
    _automaticallyClearConvertedItemsAfterExportCheckbox->setObjectName(
        QStringLiteral("automaticallyClearConvertedItemsAfterExportCheckbox"));
    _whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox->setObjectName(
        QStringLiteral("whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox"));
    _preferredFileExtensionForXMLExportPopUpButton->setObjectName(
        QStringLiteral("preferredFileExtensionForXMLExportPopUpButton"));
    // The titles are the stored values.
    _preferredFileExtensionForXMLExportPopUpButton->addItems({plistExtension, xmlExtension});

    // The pop-up sits in a form row so that it gets a label; the check boxes carry their own text.
    auto *extensionRow = new QFormLayout;
    extensionRow->addRow(tr("File extension for XML property lists:"), _preferredFileExtensionForXMLExportPopUpButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(_automaticallyClearConvertedItemsAfterExportCheckbox);
    layout->addWidget(_whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox);
    layout->addLayout(extensionRow);
    // The stretch keeps the controls at the top when the window is taller than they need.
    layout->addStretch(1);

    // clicked and activated come from the user only, so setting the controls
    // from the store below writes nothing back.
    connect(_automaticallyClearConvertedItemsAfterExportCheckbox, &QCheckBox::clicked, this,
            [this] { automaticallyClearConvertedItemsCheckboxAction(_automaticallyClearConvertedItemsAfterExportCheckbox); });
    connect(_whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox, &QCheckBox::clicked, this, [this] {
        whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckboxAction(
            _whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox);
    });
    connect(_preferredFileExtensionForXMLExportPopUpButton, &QComboBox::activated, this, [this] {
        prefFilenameExtensionForXMLExportPopUpButtonAction(_preferredFileExtensionForXMLExportPopUpButton);
    });

    // Runs once the controls exist and are connected; loading the store goes only through
    // programmatic setters.
    viewDidLoad();
}

void PreferencesContentViewController::viewDidLoad() {
    _automaticallyClearConvertedItemsAfterExportCheckbox->setChecked(
        UserDefaults::boolForKey(UserDefaults::AutomaticallyClearConvertedItemsKey));
    _whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckbox->setChecked(
        UserDefaults::boolForKey(UserDefaults::UseFirstCSVRowAsDictionaryKeysIfPossibleKey));

    // A stored "XML" selects "xml" and stays as stored; a value that names no
    // item (or nothing stored) becomes "plist", in the pane and in the store.
    const QString stored = UserDefaults::stringForKey(UserDefaults::PrefFileExtensionForXMLExportKey).toLower();
    // Exact match against the two lower-case items: a stored "Xml" lowers to "xml" and finds index
    // 1, while "txt" finds -1.
    const int index = _preferredFileExtensionForXMLExportPopUpButton->findText(stored, Qt::MatchExactly);
    if (index >= 0) {
        _preferredFileExtensionForXMLExportPopUpButton->setCurrentIndex(index);
    } else {
        // On the non-editable pop-up, setCurrentText selects the matching item, which is index 0.
        _preferredFileExtensionForXMLExportPopUpButton->setCurrentText(plistExtension);
        UserDefaults::setValueForKey(UserDefaults::PrefFileExtensionForXMLExportKey, plistExtension);
    }
}

void PreferencesContentViewController::automaticallyClearConvertedItemsCheckboxAction(QCheckBox *sender) {
    // Called after the click has toggled the box, so isChecked is already the new state.
    UserDefaults::setValueForKey(UserDefaults::AutomaticallyClearConvertedItemsKey, sender->isChecked());
}

void PreferencesContentViewController::whenConvertingCSVFilesUseFirstRowAsDictionaryKeysIfPossibleCheckboxAction(
    QCheckBox *sender) {
    UserDefaults::setValueForKey(UserDefaults::UseFirstCSVRowAsDictionaryKeysIfPossibleKey, sender->isChecked());
}

void PreferencesContentViewController::prefFilenameExtensionForXMLExportPopUpButtonAction(QComboBox *sender) {
    // An index below zero means no item is selected, so there is no text to store.
    if (sender->currentIndex() < 0)
        return;
    // The item's title is the value written, "plist" or "xml", the same text that viewDidLoad
    // looks up.
    UserDefaults::setValueForKey(UserDefaults::PrefFileExtensionForXMLExportKey, sender->currentText());
}

} // namespace corvane
