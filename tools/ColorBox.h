#pragma once
// A drop-down of named colours with a custom entry, holding Windows colour values
// 0x00BBGGRR as the settings file stores them. Choosing an entry (or a custom colour) by the
// user emits Changed; setting the selection from code emits nothing, so restoring stored
// colours never runs a handler that is meant for the user's choice. A custom colour dialog
// that is cancelled changes nothing: the entry shown before stays, and nothing is emitted.
#include <QComboBox>

class ColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent = nullptr);

    unsigned Selected() const;
    // Selects the entry of that colour; a colour not in the list becomes the custom entry.
    void SetSelected(unsigned color);
    // As if the user picked the colour: selects it and emits Changed.
    void Choose(unsigned color);

    static QColor ToQColor(unsigned color);
    static unsigned FromQColor(const QColor& color);

signals:
    void Changed();

private:
    void OnActivated(int index);
    int customIndex_ = -1;
    // The entry shown before the user's present choice: a custom colour dialog that is
    // cancelled goes back to it. -1 when the choice did not change the entry.
    int current_ = -1, changedFrom_ = -1;
};
