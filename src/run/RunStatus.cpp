#include "run/RunStatus.h"

#include <cstdio>

#include "model/Text.h"
#include "run/Messages.h"

namespace dtg {

RunStatus::RunStatus(FormView& view_, const std::atomic<bool>& stop_)
    : view(view_), stop(stop_), start(std::chrono::steady_clock::now()) {}

void RunStatus::checkStop() const {
    if (stopAsked()) {
        throw RunStopped();
    }
}

std::u16string RunStatus::grouped(int64_t number) {
    const std::string digits = std::to_string(number < 0 ? -number : number);
    std::u16string text = number < 0 ? u"-" : u"";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += u',';
        }
        text += static_cast<char16_t>(digits[i]);
    }
    return text;
}

void RunStatus::backup() {
    const bool changed = hasRows || stage != msg::kStageBackup;
    stage = msg::kStageBackup;
    hasRows = false;
    show(changed);
}

void RunStatus::table(TableId id, int64_t rows) {
    const auto index = static_cast<std::size_t>(id);
    stage = std::u16string(msg::kStageTables[index]) + u" (" + fromUtf8(std::to_string(index + 1)) +
            u"/" + fromUtf8(std::to_string(kTableCount)) + u")";
    hasRows = true;
    done = 0;
    total = rows;
    show(true);
}

void RunStatus::rows(int64_t rowsDone) {
    done = rowsDone;
    show(rowsDone == total);
}

void RunStatus::clear() {
    stage.clear();
    view.setStatusText(u"");
}

void RunStatus::show(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastShown < std::chrono::milliseconds(100)) {
        return;
    }
    lastShown = now;
    std::u16string text = stage;
    if (hasRows) {
        text += msg::kStatusSeparator + grouped(done) + u" / " + grouped(total) + msg::kRowsUnit;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    text += msg::kStatusSeparator + (msg::kElapsed + fromUtf8(elapsed));
    view.setStatusText(text);
}

}  // namespace dtg
