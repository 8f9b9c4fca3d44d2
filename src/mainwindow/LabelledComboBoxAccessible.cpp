#include "LabelledComboBoxAccessible.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QPointer>

namespace corvane::LabelledComboBoxAccessible {

namespace {

const char *const labelProperty = "corvaneAccessibleLabel";
const char *const installedProperty = "corvaneLabelledComboBox";

QString visibleText(const QWidget *label) {
    QString text;
    if (const auto *button = qobject_cast<const QAbstractButton *>(label))
        text = button->text();
    else if (const auto *plain = qobject_cast<const QLabel *>(label))
        text = plain->text();
    // The mnemonic marker is not read out; "&&" is a real ampersand.
    QString spoken;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && ++i == text.size())
            break;
        spoken += text.at(i);
    }
    return spoken;
}

// Qt's own combo box, as other platforms see it: a name of its own, the current
// text as its value, the list of choices as its one child, and the label relation.
class Interface : public QAccessibleWidget {
public:
    Interface(QComboBox *comboBox, QWidget *label)
        : QAccessibleWidget(comboBox, QAccessible::ComboBox), _label(label) {}

    QComboBox *comboBox() const { return static_cast<QComboBox *>(widget()); }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            if (!comboBox()->accessibleName().isEmpty())
                return comboBox()->accessibleName();
            return _label ? visibleText(_label) : QString();
        case QAccessible::Value:
            return comboBox()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = comboBox()->view() && comboBox()->view()->isVisible();
        return s;
    }

    int childCount() const override { return comboBox()->view() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override {
        return index == 0 && comboBox()->view() ? QAccessible::queryAccessibleInterface(comboBox()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return comboBox()->view() && child && child->object() == comboBox()->view() ? 0 : -1;
    }

    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        auto found = QAccessibleWidget::relations(match);
        if (_label && (match & QAccessible::Label))
            found.append({QAccessible::queryAccessibleInterface(_label), QAccessible::Label});
        return found;
    }

    // Press opens the list, as on Qt's own.
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &name) override {
        if (name == showMenuAction() || name == pressAction())
            comboBox()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QPointer<QWidget> _label;
};

QAccessibleInterface *factory(const QString &, QObject *object) {
    auto *comboBox = qobject_cast<QComboBox *>(object);
    if (!comboBox || !comboBox->property(installedProperty).toBool())
        return nullptr;
    return new Interface(comboBox, qobject_cast<QWidget *>(comboBox->property(labelProperty).value<QObject *>()));
}

} // namespace

void install(QComboBox *comboBox, QWidget *label) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    comboBox->setProperty(installedProperty, true);
    comboBox->setProperty(labelProperty, QVariant::fromValue<QObject *>(label));
    // Setting a widget's name or items may already have made Qt's own interface
    // for it (with accessibility on); it makes way for this one.
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(comboBox);
    if (existing && !dynamic_cast<Interface *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

} // namespace corvane::LabelledComboBoxAccessible
