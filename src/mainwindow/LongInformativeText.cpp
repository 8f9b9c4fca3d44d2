/*
 * Measures the informative text with a throwaway word-wrapping label at WrappingWidth. If the text
 * reaches HeightThreshold, it goes into a fixed-size scroll area placed in the message box's grid
 * layout, just above the button box. Shorter text gets plain setInformativeText, and so does a box
 * whose layout is not a grid or has no button box.
 */
#include "LongInformativeText.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>

namespace corvane::LongInformativeText {
namespace {

QLabel *makeWrappingLabel(const QString &text) {
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("LongInformativeTextLabel"));
    label->setWordWrap(true);
    // Plain text, so markup-like characters are shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

int fittedHeight(const QString &text) {
    QLabel label;
    label.setWordWrap(true);
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
    return label.heightForWidth(WrappingWidth);
}

// Text that fits in 399 pixels stays in the alert; 400 or more goes into the scroll area.
bool needsScrollView(const QString &text) { return fittedHeight(text) >= HeightThreshold; }

void setPotentiallyLongInformativeText(QMessageBox &alert, const QString &text) {
    if (!needsScrollView(text)) {
        alert.setInformativeText(text);
        return;
    }
    QLabel *label = makeWrappingLabel(text);
    label->setFixedWidth(WrappingWidth - 20); // leaves room for the vertical scroll bar
    auto *scrollArea = new QScrollArea(&alert);
    scrollArea->setObjectName(QStringLiteral("LongInformativeTextScrollArea"));
    scrollArea->setFixedSize(WrappingWidth, HeightThreshold);
    scrollArea->setWidget(label);
    // The label keeps the size adjustSize gives it, so text taller than the area scrolls instead
    // of being squeezed.
    scrollArea->setWidgetResizable(false);
    label->adjustSize();

    // QMessageBox has no accessory view: the scroll area goes into its grid layout,
    // between the message and the buttons.
    auto *grid = qobject_cast<QGridLayout *>(alert.layout());
    auto *buttons = alert.findChild<QDialogButtonBox *>();
    // Without a grid or a button box, falls back to plain informative text and deletes the unused
    // scroll area.
    if (!grid || !buttons) {
        alert.setInformativeText(text);
        delete scrollArea;
        return;
    }
    int buttonsRow = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // Reads the buttons' cell; if the buttons sit on row 2, the scroll area takes row 2 and the
    // buttons move to row 3.
    grid->getItemPosition(grid->indexOf(buttons), &buttonsRow, &column, &rowSpan, &columnSpan);
    grid->removeWidget(buttons);
    // The scroll area spans from column 1 to the last column.
    grid->addWidget(scrollArea, buttonsRow, 1, 1, grid->columnCount() - 1);
    grid->addWidget(buttons, buttonsRow + 1, column, rowSpan, columnSpan);
}

} // namespace corvane::LongInformativeText
