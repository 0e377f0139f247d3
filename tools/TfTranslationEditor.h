#pragma once
// The translation editor: a grid over the translation dictionary, one row per key with the
// English text and the text in a chosen language, so a user can complete or correct the
// language files without editing them by hand. Saved files go to "Languages/" in the
// settings folder, where the dictionary reads them over the shipped ones.
// Not made at start-up: the main window's "Translation Editor" command makes it on first use.
// Convention: platform/FormBase.h.
#include <QWidget>
#include <string>

#include "platform/FormBase.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class TfTranslationEditor : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfTranslationEditor(QWidget* parent = nullptr);
    void FormCreate();

    void FillLanguageList();
    void LoadGrid();
    void cbLanguageChange();
    void btSaveClick();
    void btReloadClick();
    void btAddKeyClick();
    void sgTranslationsSetEditText(int column, int row, const QString& text);

    // The language the third column was loaded for.
    const std::string& GridLanguage() const { return gridLanguage_; }

    bool Modified = false;

    QLabel* LabelLanguage = nullptr;
    QComboBox* cbLanguage = nullptr;
    QPushButton* btReload = nullptr;
    QPushButton* btSave = nullptr;
    QTableWidget* sgTranslations = nullptr;
    QLineEdit* edNewKey = nullptr;
    QPushButton* btAddKey = nullptr;
    QLabel* LabelStatus = nullptr;

protected:
    void FormShow() override;

private:
    void SetRowCount(int dataRows);
    bool loading_ = false;
    std::string gridLanguage_;
};

extern TfTranslationEditor* fTranslationEditor;
