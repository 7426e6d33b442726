#include "designwindows/valuefield.h"

#include "design/prototype.h"
#include "design/values.h"
#include "designwindows/stdtext.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace quillane {

QLineEdit *makeValueField(const char *name, const QString &accessibleName,
                          const QString &placeholder, const QString &hintText, char separator) {
    auto *field = new QLineEdit;
    field->setObjectName(QLatin1String(name));
    field->setAccessibleName(accessibleName);
    field->setPlaceholderText(placeholder);
    field->setMaxLength(64);
    const QString hint = QString(hintText).replace(QLatin1Char('.'), QLatin1Char(separator));
    field->setProperty("hint", hint);
    field->setToolTip(hint);
    field->setAccessibleDescription(hint);
    return field;
}

QComboBox *makeChoice(const char *name, const QString &caption, const QString &description) {
    auto *box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(caption);
    box->setAccessibleDescription(description);
    box->setProperty("description", description);
    return box;
}

void addResponses(QComboBox *box) {
    box->addItem(QStringLiteral("Butterworth"), int(design::Response::Butterworth));
    box->addItem(QStringLiteral("Chebyshev"), int(design::Response::Chebyshev));
    box->addItem(QStringLiteral("Bessel"), int(design::Response::Bessel));
}

void markField(QWidget *field, const QString &problem) {
    // A default palette resolves nothing of its own: the field inherits again.
    QPalette palette;
    if (!problem.isEmpty()) {
        palette = field->palette();
        const QColor tint(0xFF, 0xE4, 0xE1), text(0x80, 0x00, 0x00);
        palette.setColor(QPalette::Base, tint);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Button, tint);
        palette.setColor(QPalette::ButtonText, text);
    }
    field->setPalette(palette);
    // The problem in place of the hint while there is one.
    field->setToolTip(problem.isEmpty() ? field->property("hint").toString() : problem);
    // A screen reader hears the same: the problem, or else the field's own
    // description, or its hint where it has none.
    QString description = problem;
    if (description.isEmpty())
        description = field->property("description").toString();
    if (description.isEmpty())
        description = field->property("hint").toString();
    field->setAccessibleDescription(description);
}

QFormLayout *addInputGroup(QBoxLayout *column, const QString &title) {
    auto *box = new QGroupBox(title);
    auto *form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    column->addWidget(box);
    return form;
}

void useField(QLineEdit *field, bool used, const QString &inUse) {
    const QSignalBlocker blocker(field);
    const QVariant typed = field->property("typed");
    // The placeholder goes too: grey in a grey field, it would read as a value.
    if (used) {
        if (typed.isValid()) {
            field->setText(typed.toString());
            field->setPlaceholderText(field->property("placeholder").toString());
        }
        field->setProperty("typed", QVariant());
    } else {
        if (!typed.isValid()) {
            field->setProperty("typed", field->text());
            field->setProperty("placeholder", field->placeholderText());
        }
        field->setText(inUse);
        field->setPlaceholderText({});
    }
    field->setEnabled(used);
}

QString typedText(const QLineEdit *field) {
    const QVariant typed = field->property("typed");
    return typed.isValid() ? typed.toString() : field->text();
}

void forgetTyped(QLineEdit *field) {
    const QSignalBlocker blocker(field);
    if (field->property("typed").isValid())
        field->setPlaceholderText(field->property("placeholder").toString());
    field->setProperty("typed", QVariant());
    field->setEnabled(true);
}

void alignFormLabels(QWidget *root) {
    int labelWidth = 0;
    const auto forms = root->findChildren<QFormLayout *>();
    for (QFormLayout *form : forms)
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole))
                if (label->widget())
                    labelWidth = std::max(labelWidth, label->widget()->sizeHint().width());
    for (QFormLayout *form : forms)
        for (int row = 0; row < form->rowCount(); ++row)
            if (QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole))
                if (label->widget())
                    label->widget()->setMinimumWidth(labelWidth);
}

double FieldReader::read(QLineEdit *field, const QString &what, double min, double max,
                         bool zeroAllowed) {
    return read(field, what, min, max, zeroAllowed ? Sign::NotNegative : Sign::Positive);
}

double FieldReader::readLevel(QLineEdit *field, const QString &what, double min, double max) {
    return read(field, what, min, max, Sign::Any);
}

double FieldReader::read(QLineEdit *field, const QString &what, double min, double max, Sign sign) {
    const auto limit = [this, sign](double value) {
        return sign == Sign::Any ? QString::fromStdString(design::figureText(value, m_separator, 6))
                                 : fromStd(design::valueText(value, m_separator));
    };
    QString problem;
    const QByteArray text = typedText(field).trimmed().toUtf8();
    const auto value =
        design::readValue(std::string_view(text.constData(), text.size()), m_separator);
    if (!field->isEnabled()) {
        markField(field, {});
        // Unused, it is still saved: the nearest value a file may hold, so
        // that what is written opens again.
        return value && !std::isnan(*value) ? std::clamp(*value, min, max) : min;
    }
    if (text.isEmpty())
        problem = QStringLiteral("%1: enter a value.").arg(what);
    else if (!value)
        problem =
            QStringLiteral("%1: \u201C%2\u201D is not a value; write e.g. 4k7, 100n, "
                           "%3 or 1e3.")
                .arg(what, field->text().left(20), fromStd(design::valueText(2.2, m_separator)));
    else if (sign == Sign::Positive && !(*value > 0))
        problem =
            QStringLiteral("%1 must be above 0, from %2 to %3.").arg(what, limit(min), limit(max));
    // The one limit the value is beyond: "above 0" would say nothing of 2G.
    else if (!(*value >= min))
        problem = QStringLiteral("%1 must be at least %2.").arg(what, limit(min));
    else if (!(*value <= max))
        problem = QStringLiteral("%1 must be at most %2.").arg(what, limit(max));
    markField(field, problem);
    if (!problem.isEmpty() && m_first.isEmpty())
        m_first = problem;
    return value.value_or(min);
}

void FieldReader::fail(QWidget *field, const QString &problem) {
    if (!m_first.isEmpty())
        return;
    m_first = problem;
    markField(field, problem);
}

} // namespace quillane
