/*
 * Fills, selects and reads a combo box of export formats. Each item's data holds the format code
 * as a qint64, so findData and currentData match on it.
 */
#include "ExportFormatPopUp.h"

#include <QComboBox>

namespace corvane::ExportFormatPopUp {

void addExportFormatItems(QComboBox *popUpButton) {
    for (const PlistFormatType format : {PlistFormatTypeXML, PlistFormatTypeBinary, PlistFormatTypeJSON})
        popUpButton->addItem(userDisplayStringForPlistFormat(format), QVariant::fromValue<qint64>(format));
}

void selectItemWithTag(QComboBox *popUpButton, PlistFormatType format) {
    // A format that matches no item leaves the current choice as it is.
    const int index = popUpButton->findData(QVariant::fromValue<qint64>(format));
    if (index >= 0)
        popUpButton->setCurrentIndex(index);
}

PlistFormatType selectedTag(const QComboBox *popUpButton) {
    // The stored qint64 is cast back to the format type.
    return static_cast<PlistFormatType>(popUpButton->currentData().toLongLong());
}

} // namespace corvane::ExportFormatPopUp
