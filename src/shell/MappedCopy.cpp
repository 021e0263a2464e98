#include "shell/MappedCopy.h"

namespace dtg {

MappedCopy copyFileMapped(FormView& view, const std::string& source, const std::string& destination,
                          bool overwrite, bool keepOpen) {
    MappedCopy copy;
    copy.result = copyOpenFiles(view, source, destination, overwrite, copy);
    if (!keepOpen) {
        copy.destination.close();
        copy.source.close();
    }
    view.setProgressPosition(0);
    return copy;
}

}  // namespace dtg
