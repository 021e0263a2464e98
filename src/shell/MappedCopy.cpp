#include "shell/MappedCopy.h"

namespace dtg {

MappedCopy copyFileMapped(CopyProgress& progress, const std::string& source,
                          const std::string& destination, bool overwrite, bool keepOpen) {
    MappedCopy copy;
    copy.result = copyOpenFiles(progress, source, destination, overwrite, copy);
    if (!keepOpen) {
        copy.destination.close();
        copy.source.close();
    }
    return copy;
}

}  // namespace dtg
