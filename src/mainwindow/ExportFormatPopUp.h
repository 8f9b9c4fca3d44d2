#pragma once

#include "engine/PlistFormatType.h"

class QComboBox;

namespace corvane::ExportFormatPopUp {

// Fills a pop-up with the three export formats; each item's data is its format code
// (its tag), which is what selecting and reading go by.
void addExportFormatItems(QComboBox *popUpButton);
void selectItemWithTag(QComboBox *popUpButton, PlistFormatType format);
PlistFormatType selectedTag(const QComboBox *popUpButton);

} // namespace corvane::ExportFormatPopUp
