#pragma once
// A drop-down list that tells its owner just before it opens, so the owner can fill an
// empty list at that moment.
#include <QComboBox>
#include <functional>

namespace nvs {

class DropDownComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;

    void showPopup() override {
        if (OnDropDown) OnDropDown();
        QComboBox::showPopup();
    }
};

}  // namespace nvs
