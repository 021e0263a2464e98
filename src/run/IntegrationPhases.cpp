// The integration phases: reset, load, key queries and the ten batches.
#include "shell/TfrmMain.h"

namespace dtg {

void TfrmMain::resetRunState() {
    isParentInKsv = true;
    newBlockThread = 0;
    ksvParentThread = 0;
    nextGroupSeq = 0;
    nextDriverSeq = 0;
    nextCarSeq = 0;
    nextGroupThread = 0;
    isGroupThreadUsed = false;
    ksvChildThread = 0;
    ksvBlockLastThread.clear();
}

void TfrmMain::runIntegrationPhases() {
    // The ten phases come with the readers, reconciliation and writers.
}

}  // namespace dtg
