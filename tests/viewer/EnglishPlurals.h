// The English plural forms the application installs ("1 item", "3 items"),
// for tests that read texts with counts.
#pragma once

#include <QCoreApplication>
#include <QTranslator>

inline bool installEnglishPlurals() {
    static QTranslator translator;
    return translator.load(QStringLiteral(CORVANE_ENGLISH_QM)) && QCoreApplication::installTranslator(&translator);
}
