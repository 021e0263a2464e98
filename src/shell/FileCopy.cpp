#include "shell/FileCopy.h"

namespace dtg {

FileCopy copyWholeFile(CopyProgress& progress, const std::string& source,
                       const std::string& destination, bool overwrite, bool keepOpen,
                       int64_t step) {
    FileCopy copy;
    copy.result =
        copyOpenFiles(progress, source, destination, overwrite, step > 0 ? step : kCopyStep, copy);
    if (!keepOpen) {
        copy.destination.close();
        copy.source.close();
    }
    return copy;
}

}  // namespace dtg
