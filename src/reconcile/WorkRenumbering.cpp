// Translation of a DTG work key to the key that work gets in the KSV database. readDtgWorks builds
// the index while it numbers the works, so a lookup costs the same for one work or thousands.
#include "shell/TfrmMain.h"

namespace dtg {

int32_t TfrmMain::findNewWorkSeq(int32_t dtgWorkSeq) {
    const auto found = workSeqIndex.find(dtgWorkSeq);
    return found != workSeqIndex.end() ? found->second : -1;
}

}  // namespace dtg
