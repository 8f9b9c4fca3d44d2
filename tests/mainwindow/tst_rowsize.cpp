#include "MainWindowFixture.h"

#include "engine/PlistFormatType.h"

#include <QComboBox>
#include <QStyleOptionComboBox>

using namespace corvane;

// The list's row at twice the screen scale (QT_SCALE_FACTOR=2, set in main)
// and at larger text: its controls take their sizes from the font and their
// size hints, so nothing is cut, and they follow a change of font.
class tst_rowsize : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(_preferences.isValid());
        MainWindowFixture::isolatePreferences(_preferences.path());
    }

    void rowFitsItsControls_data() {
        QTest::addColumn<qreal>("textScale");
        QTest::newRow("normal text") << 1.0;
        QTest::newRow("1.5x text") << 1.5;
        QTest::newRow("2x text") << 2.0;
    }

    void rowFitsItsControls() {
        QFETCH(qreal, textScale);
        MainWindowFixture fixture;
        QVERIFY(fixture.open());
        QCOMPARE(fixture.window->devicePixelRatio(), 2.0);
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * textScale);
        fixture.window->setFont(font);
        fixture.write(QStringLiteral("Info.plist"));
        fixture.controller()->addPlistFilesForURLs({fixture.url(QStringLiteral("Info.plist"))});
        PlistConversionTableView *table = fixture.table();
        const ExportCellMetrics &metrics = table->exportCellMetrics();
        const QRect cell = fixture.cellRect(0, PlistConversionTableModel::ExportFormatColumn);
        const QRect popUp = CorvaneExportAsTableCellView::popUpButtonRect(cell, metrics);
        const QRect field = CorvaneExportAsTableCellView::textFieldRect(cell, metrics);
        QVERIFY(cell.contains(popUp));
        QVERIFY(cell.contains(field));
        QVERIFY(!popUp.intersects(field));
        // The file cell's two lines fit too.
        QVERIFY(cell.height() >= 2 * table->fontMetrics().height());

        // The painted pop-up's label has room for every format's name.
        QStyleOptionComboBox option;
        option.initFrom(table);
        option.rect = popUp;
        const QRect label = table->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, table);
        for (const PlistFormatType format : {PlistFormatTypeXML, PlistFormatTypeBinary, PlistFormatTypeJSON}) {
            const QString name = userDisplayStringForPlistFormat(format);
            QVERIFY2(table->fontMetrics().horizontalAdvance(name) <= label.width(), qPrintable(name));
        }

        // The real editors are given at least what they ask for.
        QVERIFY(table->openExportFormatPopUp(0));
        auto *popUpEditor = table->viewport()->findChild<QComboBox *>(QStringLiteral("exportAsPopUpButton"));
        QVERIFY(popUpEditor);
        QVERIFY2(popUpEditor->width() >= popUpEditor->sizeHint().width(),
                 qPrintable(QStringLiteral("%1 < %2").arg(popUpEditor->width()).arg(popUpEditor->sizeHint().width())));
        QVERIFY(popUpEditor->height() >= popUpEditor->sizeHint().height());
        QTRY_VERIFY(popUpEditor->view()->isVisible());
        popUpEditor->hidePopup();
        QTRY_VERIFY(!table->viewport()->findChild<QComboBox *>(QStringLiteral("exportAsPopUpButton")));

        QVERIFY(table->editExportName(0));
        QLineEdit *nameEditor = fixture.nameEditor();
        QVERIFY(nameEditor);
        QVERIFY(nameEditor->height() >= nameEditor->sizeHint().height());
        QVERIFY(nameEditor->width() >= nameEditor->sizeHint().width());
    }

    // A larger font on the shown window makes the row and its pop-up grow.
    void rowFollowsTheFont() {
        MainWindowFixture fixture;
        QVERIFY(fixture.open());
        fixture.write(QStringLiteral("Info.plist"));
        fixture.controller()->addPlistFilesForURLs({fixture.url(QStringLiteral("Info.plist"))});
        PlistConversionTableView *table = fixture.table();
        const int rowHeight = table->rowHeight(0);
        const int popUpWidth = table->exportCellMetrics().popUpWidth;
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * 2);
        fixture.window->setFont(font);
        QVERIFY2(table->rowHeight(0) > rowHeight * 3 / 2, qPrintable(QString::number(table->rowHeight(0))));
        QVERIFY(table->exportCellMetrics().popUpWidth > popUpWidth * 3 / 2);
        fixture.window->setFont(QApplication::font());
        QCOMPARE(table->rowHeight(0), rowHeight);
    }

private:
    QTemporaryDir _preferences;
};

int main(int argc, char *argv[]) {
    // Twice the scale of a normal screen, as on a high-density one.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_rowsize test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rowsize.moc"
