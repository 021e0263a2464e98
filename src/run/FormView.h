// The window services that the core uses: modal message boxes, the progress indicator and the
// folder text. The Qt window, the console program and the tests each implement it; the core
// never knows which front end it serves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dtg {

class FormView {
  public:
    virtual ~FormView() = default;

    // A modal message box titled "quilm アラーム" with an OK button only and no icon; returns
    // when the user has closed it.
    virtual void showMessage(const std::u16string& text) = 0;
    // The progress indicator (ProgressBar1); its minimum is 0.
    virtual void setProgressMax(int32_t maximum) = 0;
    virtual void setProgressPosition(int32_t position) = 0;
    // One line about what the run is doing beyond the bar, such as waiting for another program
    // to let go of the KSV database; the empty text clears it.
    virtual void setStatusText(const std::u16string& text) = 0;
    // The text of the installation folder edit (edtKsvInstallPath).
    virtual std::u16string folderText() const = 0;
    virtual void setFolderText(const std::u16string& text) = 0;
    // The folder selection dialog (dlgSelectFolder): the chosen folder's full path, or nothing
    // when the user cancelled.
    virtual std::optional<std::u16string> selectFolder() = 0;
};

}  // namespace dtg
