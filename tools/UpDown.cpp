#include "tools/UpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "foundation/NumberField.h"
#include "tools/ToolWindowRules.h"

UpDown::UpDown(QLineEdit* associate, int minimum, int maximum, int step, QWidget* parent)
    : QWidget(parent), associate_(associate), minimum_(minimum), maximum_(maximum), step_(step) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    connect(up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void UpDown::Step(int direction) {
    // A number field steps from its value in force, whatever is half typed in it.
    const nvs::NumberField* field = nvs::NumberField::Of(associate_);
    const auto current = field ? std::optional<long>(static_cast<long>(field->Value()))
                               : nvs::WholeNumber(associate_->text().toStdString());
    const long base = current ? *current : minimum_;
    const long next = std::clamp<long>(base + direction * step_, minimum_, maximum_);
    // A step is a finished value: a number field judges and applies it at once.
    if (nvs::NumberField* number = nvs::NumberField::Of(associate_))
        number->Put(QString::number(next));
    else
        associate_->setText(QString::number(next));
}
