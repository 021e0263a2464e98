// The main form's state and handlers, independent of any window toolkit: the folder text at
// each activation, the folder button, and the Start button's run with its frame of checks,
// backup, connections and the message that tells the user how it ended. The window (or the
// console program, or a test) reaches the user through a FormView. Everything runs on the
// caller's thread; a run is synchronous.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "run/FormView.h"
#include "run/RunReport.h"

namespace dtg {

// Installation folder used when the settings file names none.
#ifdef _WIN32
inline constexpr char16_t kDefaultInstallFolder[] = u"C:\\QUILM_VORANDE Analysis";
#else
inline constexpr char16_t kDefaultInstallFolder[] = u"/opt/QUILM_VORANDE Analysis";
#endif

// What the form needs from its surroundings; injected so that tests control it.
struct FormEnvironment {
    std::string settingsPath;  // the settings (.INI) file, UTF-8
    std::u16string defaultInstallFolder = kDefaultInstallFolder;
    std::function<std::tm()> localTime;  // the clock of the backup stamp; null: system
    // How long Start waits for another program to let go of the KSV database.
    int32_t busyTimeoutMs = 60000;
};

class MainForm {
  public:
    MainForm(FormView& view, FormEnvironment environment);

    // Activation: the folder text from the settings file (or the default folder), emptied when
    // that folder does not exist.
    void activated();
    // The folder button: the chosen folder, or an empty text when the dialog was cancelled.
    void folderButtonClicked();
    // The Start button: one whole run. What it did is in lastReport() afterwards.
    void startClicked();

    const RunReport& lastReport() const { return report; }
    FormView& formView() { return view; }

  private:
    std::u16string readSetting(const std::u16string& section, const std::u16string& key,
                               const std::u16string& defaultValue) const;
    void integrate(const std::u16string& folder, const std::u16string& dtgPath,
                   const std::u16string& ksvPath);

    FormView& view;
    FormEnvironment env;
    RunReport report;
};

}  // namespace dtg
