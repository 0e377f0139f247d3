#pragma once
// The convention every window of the program follows.
//
//   class TX : public nvs::FormBase<QWidget> {       // or QMainWindow, QDialog
//       Q_OBJECT
//   public:
//       explicit TX(QWidget* parent = nullptr);  // builds the controls only
//       void FormCreate();                        // creation handler: reads its settings
//   protected:
//       void FormShow() override;                 // hooked to showEvent
//       void FormClose() override;                // hooked to closeEvent
//   };
//   extern TX* X;   // the one instance pointer, declared here, defined in the .cpp
//
// Start-up constructs the bare form, stores it in its pointer, gives it its component
// (object) name, which equals the pointer's name, and only then runs FormCreate, so
// creation code sees its own pointer and those of the windows made before it. Windows made
// again on demand follow the same three steps.
//
// FormCloseQuery may refuse the close; FormClose runs for an accepted close; FormHide runs
// whenever the window is hidden (closing included).
#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>

namespace nvs {

// Grows a tool window to what its controls need: never smaller than its layout's size hint
// at the size it is shown with, never resizable below its controls' minimum sizes, and wide
// enough for its title. A designed fixed size stays fixed, grown where it was too small.
void FitToContents(QWidget* window);

template <class Base>
class FormBase : public Base {
public:
    using Base::Base;

protected:
    virtual void FormShow() {}
    virtual void FormCloseQuery(bool& canClose) { (void)canClose; }
    virtual void FormClose() {}
    virtual void FormHide() {}

    void showEvent(QShowEvent* event) override {
        Base::showEvent(event);
        if (!event->spontaneous()) {
            FitToContents(this);
            FormShow();
        }
    }
    void closeEvent(QCloseEvent* event) override {
        bool canClose = true;
        FormCloseQuery(canClose);
        if (!canClose) {
            event->ignore();
            return;
        }
        FormClose();
        Base::closeEvent(event);
    }
    void hideEvent(QHideEvent* event) override {
        Base::hideEvent(event);
        if (!event->spontaneous()) FormHide();
    }
};

}  // namespace nvs
