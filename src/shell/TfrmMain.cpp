#include "shell/TfrmMain.h"

#include <utility>

namespace dtg {

TfrmMain::TfrmMain(FormView& view_, FormEnvironment environment)
    : view(view_), env(std::move(environment)) {}

// Members are destroyed in reverse order: vectors, then the queries (finalizing any statement),
// then the connections (closing any handle); none of them throws.
TfrmMain::~TfrmMain() = default;

}  // namespace dtg
