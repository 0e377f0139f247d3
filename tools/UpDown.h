#pragma once
// Two small arrow buttons beside an edit that step the edit's whole number up or down
// within a range; the edit stays the place the value lives (its change handler runs as
// when typing).
#include <QWidget>

class QLineEdit;
class QToolButton;

class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(QLineEdit* associate, int minimum, int maximum, int step = 1, QWidget* parent = nullptr);
    void Step(int direction);  // +1 up, -1 down
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }

private:
    QLineEdit* associate_;
    int minimum_, maximum_, step_;
};
