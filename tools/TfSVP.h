#pragma once
// Sound-velocity profiles: a cast file is loaded, turned into the SV column in three stages
// (tools/SoundVelocityProfile.h), saved as stage files (tools/SoundVelocityFiles.h), and the
// depth correction is switched between the offsets window's single sound velocity and the
// profile.
//
// The profile in use is the velocity list of the last column that was built or read and
// checked (ProfileInUse()), not the column list's text as it stands: the lists stay editable
// by hand, and a half-edited list never reaches a depth. A stage or file that fails keeps the
// lists and the profile as they were. Whenever the column is emptied while the profile is
// switched on, the profile is switched off with the empty-column message, so no depth is
// ever corrected from an empty column.
// Hidden until a menu, tool button or another window shows it. Convention: platform/FormBase.h.
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/FormBase.h"

class QAction;
class QCheckBox;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class TfSVP : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    using Lines = std::vector<std::string>;

    explicit TfSVP(QWidget* parent = nullptr);
    void FormCreate();

    // For the depth correction: the per-metre velocities (line 0 = surface) while the profile
    // is switched on, else nullptr.
    const std::vector<double>* ProfileInUse() const;
    bool ProfileSwitchedOn() const;
    // The four lists as lines (raw data, extracted, averaged, column), for the project save.
    std::array<Lines, 4> Lists() const;
    void SetList(int index, const Lines& lines);

    // Where the program-folder copies of the stage files live; the program's own folder
    // unless set before FormCreate.
    std::string ProgramFolderPath;
    // The open dialog of "SVP": returns the chosen file, or an empty text on Cancel.
    // Set by tests; on screen it runs oSVP.
    std::function<QString()> ChooseSourceFile;
    // The profile graph editor: edits the averaged rows and returns them when the user
    // accepted a change, nothing on Cancel or no change. Filled by the graph window.
    std::function<std::optional<Lines>(const Lines&)> EditAveragedRows;
    // Sets the graph editor; "Graph" can act, and is enabled, only while there is one.
    void SetGraphEditor(std::function<std::optional<Lines>(const Lines&)> editor);

    // Loads a cast file into the source list (what "SVP" does after the dialog). False and
    // nothing changed when the file cannot be read.
    bool LoadSourceFile(const QString& path);

    // Handlers.
    void BitBtn1Click();  // "SVP"
    void bRawToSVVClick();
    void bSVVtoAveragedSVClick();
    void bAveragedSVtoSVPClick();
    void BitBtn2Click();  // "Save && Close"
    void cUseSVPClick();
    void eSearchStringDblClick();
    void Defaults1Click();
    void AutoDedetct1Click();
    void bGraphClick();

    // Controls.
    QPushButton* BitBtn1 = nullptr;
    QPushButton* bGraph = nullptr;
    QGroupBox* gParameters = nullptr;
    QLineEdit* eSearchString = nullptr;
    QLineEdit* eMaxDepth = nullptr;
    QRadioButton* rSVFirst = nullptr;
    QRadioButton* rDFirst = nullptr;
    QPlainTextEdit* mRawSVData = nullptr;
    QPlainTextEdit* mRawSVExtracted = nullptr;
    QPlainTextEdit* mSortedAveragedSV = nullptr;
    QPlainTextEdit* mSVPColumn = nullptr;
    QToolButton* bRawToSVV = nullptr;
    QToolButton* bSVVtoAveragedSV = nullptr;
    QToolButton* bAveragedSVtoSVP = nullptr;
    QCheckBox* cUseSVP = nullptr;
    QPushButton* bSaveClose = nullptr;
    QMenu* mDefault = nullptr;
    QAction* Defaults1 = nullptr;
    QAction* AutoDedetct1 = nullptr;
    QFileDialog* oSVP = nullptr;

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static Lines LinesOf(const QPlainTextEdit* list);
    static void SetLines(QPlainTextEdit* list, const Lines& lines);
    QPlainTextEdit* ListAt(int index) const;
    std::optional<int> MaxDepth();
    void Show(const std::string& english, const std::string& turkish);
    // The column list was emptied: drop the profile and, when it was switched on, switch it off.
    void ColumnEmptied();
    void LayOut();

    std::vector<double> profile_;
};

extern TfSVP* fSVP;
