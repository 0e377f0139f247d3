/*
 * Colours a group by how each tick time reported through ShowTickTime compares with a tolerance.
 * Writing the time into its read-only field triggers the colouring: the field's textChanged signal
 * runs eCurrentLatencyChange, which reads the number back from the text. The tolerance reaches
 * tolerance_ from the settings in FormCreate or from an accepted edit, and the next colouring uses
 * it.
 */
#include "foundation/NumberField.h"
#include "tools/TfLatency.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include "foundation/DecimalText.h"
#include "foundation/FormPlacement.h"
#include "foundation/SettingsFile.h"
#include "tools/ColorBox.h"
#include "tools/ToolWindowRules.h"

TfLatency* fLatency = nullptr;

namespace {
constexpr const char* kSection = "LATENCY";
constexpr const char* kKey = "eLatencyTol";
// A latency past a minute is no latency a survey can work with.
constexpr double kLongestTolerance = 60000;
}  // namespace

TfLatency::TfLatency(QWidget* parent)
    : nvs::FormBase<QWidget>(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fLatency"));
    setWindowTitle(QStringLiteral("Latency"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    gLatency = new QGroupBox(QStringLiteral("Latency (milisecond)"), this);
    gLatency->setObjectName(QStringLiteral("gLatency"));
    // Without this the palette's Window colour set in eCurrentLatencyChange would not be painted.
    gLatency->setAutoFillBackground(true);
    auto* grid = new QGridLayout(gLatency);
    eCurrentLatency = new QLineEdit(gLatency);
    eCurrentLatency->setObjectName(QStringLiteral("eCurrentLatency"));
    eCurrentLatency->setReadOnly(true);
    eLatencyAveraged = new QLineEdit(gLatency);
    eLatencyAveraged->setObjectName(QStringLiteral("eLatencyAveraged"));
    eLatencyAveraged->setReadOnly(true);
    eLatencyTol = new QLineEdit(QStringLiteral("500"), gLatency);
    eLatencyTol->setObjectName(QStringLiteral("eLatencyTol"));
    grid->addWidget(new QLabel(QStringLiteral("Current"), gLatency), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Averaged"), gLatency), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Tolerence"), gLatency), 0, 2);
    grid->addWidget(eCurrentLatency, 1, 0);
    grid->addWidget(eLatencyAveraged, 1, 1);
    grid->addWidget(eLatencyTol, 1, 2);
    layout->addWidget(gLatency);
    resize(205, 63);
    // Escape closes it, as it closes the other tool windows.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    // The tolerance in milliseconds, applied and stored when its field is finished and accepted.
    auto* tolerance = (new nvs::NumberField(eLatencyTol, QStringLiteral("Latency tolerance"), QStringLiteral("ms"),
                                            500, 0, kLongestTolerance, this))
                          ->WholeNumbers()
                          ->FinishedByItsEdit();
    connect(tolerance, &nvs::NumberField::Accepted, this, &TfLatency::eLatencyTolChange);
    // textChanged comes only when the text differs, so a tick as long as the one before costs no
    // recolouring.
    connect(eCurrentLatency, &QLineEdit::textChanged, this, &TfLatency::eCurrentLatencyChange);
}

// It keeps no placement: first shown clear of the main window's bars, then where it was left.
void TfLatency::FormShow() { nvs::RestorePlaceAndSize(this); }

void TfLatency::FormCreate() {
    // Showing the stored value is not a change to store again.
    nvs::NumberField* field = nvs::NumberField::Of(eLatencyTol);
    field->LoadStored(QString::number(nvs::SettingsFile::Main().Ini().ReadInteger(kSection, kKey, 500)));
    // Copied here because, apart from this, only eLatencyTolChange sets tolerance_. With no stored
    // key, the 500 passed to ReadInteger agrees with the field's first text and the member's first
    // value.
    tolerance_ = field->IntValue();
}

void TfLatency::eLatencyTolChange() {
    tolerance_ = nvs::NumberField::Of(eLatencyTol)->IntValue();
    nvs::SettingsBatch batch;
    batch.Ini().WriteString(kSection, kKey, eLatencyTol->text().toStdString());
}

void TfLatency::eCurrentLatencyChange() {
    const auto current = nvs::WholeNumber(eCurrentLatency->text().toStdString());
    // An empty or non-numeric text leaves the last time and colour in place.
    if (!current) return;
    current_ = *current;
    groupColor_ = nvs::LatencyColor(current_, tolerance_);
    QPalette pal = gLatency->palette();
    pal.setColor(QPalette::Window, ColorBox::ToQColor(groupColor_));
    gLatency->setPalette(pal);
}

// The sum and count grow before the visibility test, so the mean also covers ticks reported while
// the window is hidden. Ticks of 100 and 200 while hidden, then 330 while visible, show 330 and
// 630 / 3 = 210.0.
void TfLatency::ShowTickTime(long milliseconds) {
    sum_ += static_cast<double>(milliseconds);
    ++samples_;
    if (!isVisible()) return;
    // The group is recoloured inside this call, before the mean is written.
    eCurrentLatency->setText(QString::number(milliseconds));
    eLatencyAveraged->setText(QString::fromStdString(nvs::FixedText(Average(), 1)));
}
