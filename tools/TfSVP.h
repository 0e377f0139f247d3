#pragma once
// Sound-velocity profiles: a cast file is loaded, turned into the SV column in three stages
// (tools/SoundVelocityProfile.h), saved as stage files (tools/SoundVelocityFiles.h), and the
// depth correction is switched between the offsets window's single sound velocity and the
// profile.
//
// The profile in use (ProfileInUse()) is the "SV Column" list as it was last accepted. A
// column set by a stage, a file or the graph editor is read at once. A hand edit (typing,
// pasting) is read only when it is finished: Enter, leaving the list, or a pause in typing
// (tColumnEdit); until then the depth correction keeps the last accepted column, so a
// half-typed value is never applied nor judged. While the column reads as a whole column in
// range it is the profile, and "Save && Close" may store it. A finished hand edit that does
// not read is refused with one message: while the profile is in use the list goes back to the
// column in use, which stays switched on. A column emptied by a stage switches the profile
// off with a message that says why. A stage or file that fails keeps the lists as they were.
// Hidden until a menu, tool button or another window shows it. Convention: platform/FormBase.h.
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/FormBase.h"
#include "tools/SoundVelocityProfile.h"

class QAction;
class QCheckBox;
class QFileDialog;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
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

    // Where the carried-over copies of the stage files live: the settings folder unless set
    // before FormCreate. OldProgramFolder is where older versions wrote them (beside the
    // executable); a list with no copy in CarriedOverFolder is read from there.
    std::string CarriedOverFolder;
    std::string OldProgramFolder;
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
    // The pause in typing after which a hand edit of the column counts as finished.
    QTimer* tColumnEdit = nullptr;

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
    // The column list's text changed: it becomes the profile when it reads whole, else the
    // profile is dropped and, when it was switched on, switched off with the reason.
    void ColumnChanged();
    // Judges a hand edit of the column that is waiting to be finished; false when it was
    // refused. forSwitch: judged for the profile switch, which says itself why it refuses.
    bool FinishColumnEdit(bool forSwitch = false);
    // Sets the column's text as the program's own change (read at once, not a hand edit).
    void SetColumn(const Lines& lines);
    bool ColumnKey(QKeyEvent* key);
    // Why the shown column is no profile (empty, or the first line that does not read).
    nvs::SvMessage ColumnRefusal() const;
    void LayOut();

    std::vector<double> profile_;
    Lines acceptedColumn_;        // the column's lines as shown when profile_ was read from it
    bool settingColumn_ = false;  // the program, not the user, is changing the column
    bool columnEditPending_ = false;
};

extern TfSVP* fSVP;
